#include "app/dustup/bot_fleet.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "app/dustup/timed_relay_transport.h"
#include "bot/bots_tally.h"
#include "bot/match_loop_phone.h"
#include "bot/paced_clock.h"
#include "bot/timed_backend_client.h"
#include "bot/vs_computer_duel.h"
#include "platform/backend_client/http_backend_client.h"
#include "platform/engine/world.h"
#include "platform/realtime/enet_relay_transport.h"
#include "platform/realtime/relay_realtime_client.h"
#include "platform/text/arabic_text_shaper.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"

namespace dustup::app {

namespace {

using Clock = std::chrono::steady_clock;
using bot::BotsTally;
using bot::MatchLoopPhone;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// What the whole run shares: the tally, the output and whether new matches may start.
struct FleetShared {
  FleetShared(const BotFleetOptions& o, std::ostream& stream) : options(o), out(stream) {}

  const BotFleetOptions& options;
  std::ostream& out;
  BotsTally tally;
  std::mutex out_mutex;
  // Two separate switches: clearing may_start lets matches under way finish, while stop ends the
  // stepping loops at their next turn.
  std::atomic<bool> may_start{true};
  std::atomic<bool> stop{false};
  std::atomic<int> renewed{0};
  std::atomic<int> relaunched{0};

  void Say(const std::string& line) {
    std::lock_guard<std::mutex> lock(out_mutex);
    out << line << std::endl;
  }
};

// One bot phone: a World of its own with its own device id, backend client and relay
// client, remade when the phone stalls, runs out of money or is due to relaunch.
class BotSlot {
 public:
  BotSlot(FleetShared& shared, int index) : shared_(shared), index_(index) {}
  ~BotSlot() { Close(); }
  BotSlot(const BotSlot&) = delete;
  BotSlot& operator=(const BotSlot&) = delete;

  void Open() {
    const BotFleetOptions& o = shared_.options;
    const std::uint64_t seed = o.seed * 1000003u + static_cast<std::uint64_t>(index_) * 7919u +
                               static_cast<std::uint64_t>(account_) * 104729u + static_cast<std::uint64_t>(launches_);
    engine::WorldOptions world_options;
    world_options.deviceId = Device();
    world_options.seed = seed;
    world_ = std::make_unique<engine::World>(world_options);
    if (o.verbose) {
      world_->log().SetSink([this](const std::string& line) {
        std::ostringstream text;
        text << "[bot " << index_ + 1 << "] " << line;
        shared_.Say(text.str());
      });
    }
    platform::HttpBackendOptions backend;
    backend.host = o.server.host;
    backend.port = o.server.port;
    backend.tls = !o.serverCa.empty();
    backend.ca_file = o.serverCa;
    backend.insecure = o.insecure;
    http_ = std::make_shared<platform::HttpBackendClient>(backend, world_->inbox(), "dustup");
    world_->SetService<platform::BackendClient>(std::make_shared<bot::TimedBackendClient>(http_, shared_.tally));
    platform::EnetTransportOptions link;
    link.service_timeout_ms = o.netWaitMs;
    auto transport = std::make_unique<TimedRelayTransport>(
        std::make_unique<platform::EnetRelayTransport>(o.server.host, o.server.port, link), shared_.tally);
    realtime_ = std::make_shared<platform::RelayRealtimeClient>(world_->inbox(), world_->log(), std::move(transport));
    world_->SetService<platform::RealtimeClient>(realtime_);
    world_->SetShaper(std::make_shared<platform::ArabicTextShaper>());
    // A phone that plays for hours keeps none of its lines: the sink, if any, has them.
    world_->log().SetKeepLines(false);
    scenes::RegisterScenes(*world_);
    scenes::StartAtMenu(*world_);
    bot::MatchLoopOptions loop;
    loop.mode = o.mode;
    loop.skill = o.skill;
    loop.seed = seed;
    loop.firstSearchAfter = FirstSearchAfter();
    FleetShared* shared = &shared_;
    phone_ = std::make_unique<MatchLoopPhone>(*world_, loop, shared_.tally,
                                              [shared] { return shared->may_start.load(); });
    ++launches_;
  }

  // The backend client stops before the World, since its thread posts into the World's
  // inbox; the relay client outlives it, since the scene's components hold on to it (its
  // thread is stopped by the disconnect).
  void Close() {
    // An empty slot returns here, so the destructor can call Close again after Run or Step already
    // has.
    if (!world_) return;
    // The phone was built on a reference to the World, so it goes first.
    phone_.reset();
    if (realtime_) realtime_->Disconnect();
    world_->SetService<platform::BackendClient>(nullptr);
    http_.reset();
    world_.reset();
    realtime_.reset();
  }

  // One frame: the bot's move, then the World's frame; a phone that can do no more is
  // remade as the run needs it.
  void Step(float delta) {
    if (!phone_) return;
    phone_->BeforeFrame();
    world_->Tick(delta);
    const MatchLoopPhone::Stage stage = phone_->stage();
    if (stage == MatchLoopPhone::Stage::Broke) {
      // The phone's account spent its money: a new player takes the phone. A new player
      // who cannot pay even the first fee means the mode is out of reach for every bot.
      if (account_ > 0 && phone_->MatchesPlayed() == 0) {
        shared_.tally.AddError("a new player cannot pay the " + bot::ModeName(shared_.options.mode) + " entry fee");
        Close();
        return;
      }
      // A higher account_ changes the device id, and so the player; a stall or a relaunch leaves
      // it alone and comes back under the same id.
      ++account_;
      ++shared_.renewed;
      Reopen();
    } else if (stage == MatchLoopPhone::Stage::Stalled && shared_.may_start) {
      Reopen();
    } else if (stage == MatchLoopPhone::Stage::InMenu && shared_.options.relaunchAfter > 0 &&
               phone_->MatchesPlayed() >= shared_.options.relaunchAfter && shared_.may_start) {
      ++shared_.relaunched;
      Reopen();
    }
  }

  // RunBotFleet waits for this to turn false on the whole fleet once the time is up, so the
  // Pressing and Tutorial stages count as well as a match.
  bool Busy() const {
    if (!phone_) return false;
    const MatchLoopPhone::Stage stage = phone_->stage();
    return phone_->InMatch() || stage == MatchLoopPhone::Stage::Pressing || stage == MatchLoopPhone::Stage::Tutorial;
  }

 private:
  std::string Device() const {
    std::ostringstream device;
    // With seed 7, index 0 is bot-7-1 at first and bot-7-1-1 after one change of account.
    device << "bot-" << shared_.options.seed << "-" << index_ + 1;
    if (account_ > 0) device << "-" << account_;
    return device.str();
  }

  // Phone i of n searches first at i/n of the ramp.
  double FirstSearchAfter() const {
    const BotFleetOptions& o = shared_.options;
    // A negative rampSeconds asks for the default, 20 phones a second but at least 2 s: 100 phones
    // spread over 5 s, and index 50 searches at 5 * 50 / 100 = 2.5 s.
    const double ramp = o.rampSeconds >= 0.0 ? o.rampSeconds : std::max(2.0, o.count / 20.0);
    return ramp * index_ / std::max(1, o.count);
  }

  void Reopen() {
    Close();
    Open();
  }

  FleetShared& shared_;
  int index_;
  int account_ = 0;
  int launches_ = 0;
  std::unique_ptr<engine::World> world_;
  std::shared_ptr<platform::HttpBackendClient> http_;
  std::shared_ptr<platform::RelayRealtimeClient> realtime_;
  std::unique_ptr<MatchLoopPhone> phone_;
};

// One stepping thread: its phones, each frame one after the other, on one paced clock.
class BotGroup {
 public:
  BotGroup(FleetShared& shared, std::vector<int> indices) : shared_(shared) {
    for (int index : indices) slots_.push_back(std::make_unique<BotSlot>(shared_, index));
  }

  void Start() {
    thread_ = std::thread([this] { Run(); });
  }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  int Busy() const { return busy_.load(); }
  bool Opened() const { return opened_.load(); }
  long long Frames() const { return frames_.load(); }

 private:
  void Run() {
    // Opened on the stepping thread and closed on it below, so a World is built, stepped and torn
    // down by one thread.
    for (auto& slot : slots_) slot->Open();
    opened_ = true;
    // At 30 frames a second the step is about 0.0333 s. One clock paces the whole group, so a slow
    // phone lowers the frame rate of the others beside it.
    bot::PacedClock clock(1.0f / shared_.options.framesPerSecond);
    while (!shared_.stop) {
      const float delta = clock.NextDelta();
      int busy = 0;
      for (auto& slot : slots_) {
        slot->Step(delta);
        if (slot->Busy()) ++busy;
      }
      busy_ = busy;
      ++frames_;
    }
    for (auto& slot : slots_) slot->Close();
  }

  FleetShared& shared_;
  std::vector<std::unique_ptr<BotSlot>> slots_;
  std::thread thread_;
  std::atomic<int> busy_{0};
  std::atomic<bool> opened_{false};
  std::atomic<long long> frames_{0};
};

int ThreadCount(const BotFleetOptions& o) {
  // A number asked for is capped at one thread per phone, since more would have nothing to step.
  if (o.threads > 0) return std::min(o.threads, o.count);
  const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  // One thread per 64 phones, rounded up: 100 phones give (100 + 63) / 64 = 2. The clamp lifts 0
  // phones to 1 thread and stops at the core count, held to at least 1 above because
  // hardware_concurrency may answer 0.
  return std::clamp((o.count + 63) / 64, 1, cores);
}

std::string Fixed(double value, int decimals = 1) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Adds up the counts of the kinds that contain the text, so a longer text narrows the match:
// "LoginWithDeviceId:" takes in the ServiceUnavailable logins and the other login errors too.
int ErrorsLike(const std::map<std::string, int>& errors, const std::string& part) {
  int count = 0;
  for (const auto& [kind, n] : errors) {
    if (kind.find(part) != std::string::npos) count += n;
  }
  return count;
}

// The first seconds tell whether the server is there at all: every phone's login
// unanswered and none logged in, or every phone's relay link failing and none in the
// lobby, ends the run at once. A server merely slow lets some phones through.
std::optional<std::string> OutOfReach(const BotsTally& tally, const BotFleetOptions& o) {
  const std::string where = o.server.host + ":" + std::to_string(o.server.port);
  const auto errors = tally.Errors();
  if (tally.Logins() == 0 && ErrorsLike(errors, "LoginWithDeviceId: ServiceUnavailable") >= o.count) {
    return "cannot reach the server at " + where + ": its backend does not answer (TCP)";
  }
  // Reached only when unanswered logins alone fell short of the phone count, so a server that
  // answers and refuses gets its own message, quoting the first login error in the map's order.
  if (tally.Logins() == 0 && ErrorsLike(errors, "LoginWithDeviceId:") >= o.count) {
    for (const auto& [kind, n] : errors) {
      if (kind.find("LoginWithDeviceId:") != std::string::npos) {
        return "the server at " + where + " refuses every login (" + kind.substr(kind.find(':') + 2) +
               "): is it a dustup-server?";
      }
    }
  }
  if (tally.LobbyArrivals() == 0 && ErrorsLike(errors, "relay unreachable") >= o.count) {
    return "cannot reach the relay at " + where + " (UDP): the backend answered, the relay did not";
  }
  return std::nullopt;
}

std::string ProgressLine(const BotsTally& tally, int busy, double elapsed) {
  const BotsTally::Pairs pairs = tally.PairedMatches();
  std::ostringstream line;
  line << "[" << Fixed(elapsed, 0) << " s] matches done " << tally.MatchesDone() << " (between bots "
       << pairs.complete + pairs.disputed + pairs.one_sided << ", against the computer " << tally.VsComputer()
       << "), phones playing " << busy << ", errors " << tally.ErrorCount();
  return line.str();
}

void ReportLatency(std::ostream& out, const std::string& name, const BotsTally::Spread& s) {
  char line[160];
  if (s.count == 0) {
    // The widths follow the header in Report: 2 + 18 + 1 + 7 = 28 characters, where the word count
    // ends too. With no samples, "none" stands in that column and the percentiles are left out.
    std::snprintf(line, sizeof line, "  %-18s %7s\n", name.c_str(), "none");
  } else {
    std::snprintf(line, sizeof line, "  %-18s %7zu %9.1f %9.1f %9.1f %9.1f\n", name.c_str(), s.count, s.p50, s.p90,
                  s.p99, s.max);
  }
  out << line;
}

void Report(const FleetShared& shared, int threads, double elapsed, Clock::time_point end, int cutShort, double frameRate,
            std::ostream& out) {
  const BotsTally& tally = shared.tally;
  const BotFleetOptions& o = shared.options;
  const BotsTally::Pairs pairs = tally.PairedMatches();
  const int done = tally.MatchesDone();
  const double minutes = elapsed / 60.0;
  out << "Bots: " << o.count << " phones against " << o.server.host << ":" << o.server.port << ", "
      << bot::ModeName(o.mode) << ", " << Fixed(elapsed) << " s on " << threads << " thread(s), "
      << Fixed(frameRate) << " frames/s per phone (asked " << Fixed(static_cast<double>(o.framesPerSecond)) << ")\n";
  // 90 matches in 120 s are 90 / 2 = 45.0 per minute; a run of no length prints 0.0 instead of
  // dividing by zero.
  out << "Matches: " << done << " in " << Fixed(minutes, 2) << " min, " << Fixed(minutes > 0 ? done / minutes : 0.0)
      << " per minute";
  // Start-up and new players' tutorials come before any match: the rate once the phones
  // play is the server's figure.
  if (const auto first = tally.FirstMatchAt()) {
    // If the same 90 matches have their first mark 30 s into those 120 s, 1.5 minutes remain and
    // the rate reads 60.0.
    const double playing = std::chrono::duration<double>(end - *first).count() / 60.0;
    if (playing > 0) out << " (" << Fixed(done / playing) << " per minute from the first search on)";
  }
  out << "\n";
  out << "  between bots: " << pairs.complete << " with one winner, " << pairs.disputed << " disputed, "
      << pairs.one_sided << " told by one phone only\n";
  out << "  against the computer: " << tally.VsComputer() << "\n";
  out << "  prizes paid: " << tally.PrizesPaid() << " of " << tally.Wins() << " wins\n";
  out << "  cut short by the time bound: " << cutShort << "\n";
  out << "Phones: " << tally.Logins() << " logins, " << tally.Tutorials() << " tutorials by new players, " << shared.renewed.load() << " new accounts for bots out of money, "
      << shared.relaunched.load() << " relaunches\n";
  out << "Latency (ms)           count       p50       p90       p99       max\n";
  ReportLatency(out, "login", tally.SpreadOf(BotsTally::Latency::Login));
  ReportLatency(out, "search to match", tally.SpreadOf(BotsTally::Latency::SearchToMatch));
  ReportLatency(out, "relay round trip", tally.SpreadOf(BotsTally::Latency::RelayRoundTrip));
  ReportLatency(out, "backend request", tally.SpreadOf(BotsTally::Latency::BackendRequest));
  const auto errors = tally.Errors();
  if (errors.empty()) {
    out << "Errors: none\n";
    return;
  }
  out << "Errors: " << tally.ErrorCount() << "\n";
  for (const auto& [kind, n] : errors) out << "  " << n << "  " << kind << "\n";
}

}  // namespace

int RunBotFleet(const BotFleetOptions& options, std::ostream& out) {
  FleetShared shared(options, out);
  const int threads = ThreadCount(options);
  std::vector<std::unique_ptr<BotGroup>> groups;
  for (int t = 0; t < threads; ++t) {
    std::vector<int> indices;
    // Deals the phones out in turn: 8 phones on 3 threads give 0 3 6, 1 4 7 and 2 5, so early and
    // late searchers of the ramp are spread over the threads.
    for (int i = t; i < options.count; i += threads) indices.push_back(i);
    groups.push_back(std::make_unique<BotGroup>(shared, std::move(indices)));
  }
  std::ostringstream starting;
  starting << "Starting " << options.count << " bot phones against " << options.server.host << ":"
           << options.server.port << " for " << Fixed(options.seconds, 0) << " s";
  shared.Say(starting.str());
  const Clock::time_point start = Clock::now();
  for (auto& g : groups) g->Start();
  auto busy = [&groups] {
    int n = 0;
    for (const auto& g : groups) n += g->Busy();
    return n;
  };
  double next_progress = options.progressSeconds;
  std::optional<std::string> unreachable;
  int cut_short = 0;
  while (true) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double elapsed = SecondsSince(start);
    // Tested ahead of the time limits, so a server that is not there ends the run without waiting
    // for them.
    if ((unreachable = OutOfReach(shared.tally, options))) break;
    // Two bounds: with 60 seconds and 20 of grace, may_start goes off at 60 s and the loop ends
    // once no phone is busy, or at about 80 s whatever they are doing.
    if (elapsed >= options.seconds) shared.may_start = false;
    if (!shared.may_start && busy() == 0) break;
    if (elapsed >= options.seconds + options.graceSeconds) {
      // Counts phones and not matches, those in a tutorial included.
      cut_short = busy();
      break;
    }
    if (elapsed >= next_progress) {
      next_progress += options.progressSeconds;
      shared.Say(ProgressLine(shared.tally, busy(), elapsed));
    }
  }
  const Clock::time_point ended = Clock::now();
  const double elapsed = std::chrono::duration<double>(ended - start).count();
  // The slowest thread's frames: a machine too small for the fleet shows here first.
  long long frames = groups.empty() ? 0 : groups.front()->Frames();
  // Read before stop is set, so the frame count and the elapsed time cover the same stretch: 1800
  // frames in 60 s print as 30.0.
  for (const auto& g : groups) frames = std::min(frames, g->Frames());
  shared.stop = true;
  // Joining first means the phones are closed and no stepping thread writes to out or the tally
  // while the report reads them.
  for (auto& g : groups) g->Join();
  if (unreachable) {
    out << *unreachable << "\n";
    return 1;
  }
  const double frameRate = elapsed > 0 ? static_cast<double>(frames) / elapsed : 0.0;
  Report(shared, threads, elapsed, ended, cut_short, frameRate, out);
  // A run that finished no match fails even without an error, so a fleet that got no play done is
  // not taken for a success.
  return shared.tally.MatchesDone() > 0 && shared.tally.ErrorCount() == 0 ? 0 : 1;
}

}  // namespace dustup::app
