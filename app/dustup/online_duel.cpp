#include "app/dustup/online_duel.h"

#include <CLI/CLI.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>

#include "app/dustup/data_folder.h"
#include "app/dustup/remote_services.h"
#include "backend/device_identity.h"
#include "platform/engine/frame_clock.h"
#include "replay/embedded_economy.h"
#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"
#include "wiring/embedded_social.h"
#include "wiring/in_process_backend_client.h"
#include "wiring/in_process_relay_transport.h"
#include "wiring/match_reports.h"
#include "wiring/relay_admission.h"

namespace dustup::app {

namespace {

using Mode = MatchMakingManager::MatchMode;
namespace fs = std::filesystem;

std::unique_ptr<services::backend::BackendCore> OpenBackend(const std::string& database, std::ostream& out) {
  services::backend::BackendOptions options;
  options.database_path = database.empty() ? ":memory:" : database;
  options.content_dir = services::backend::BackendOptions::DefaultContentDirectory();
  options.log = [](const std::string&) {};
  auto opened = services::backend::BackendCore::Open(std::move(options));
  if (!opened.ok()) {
    out << opened.error().message << "\n";
    return nullptr;
  }
  std::unique_ptr<services::backend::BackendCore> core = std::move(opened).value();
  replay::EquipEmbeddedEconomy(*core);
  return core;
}

engine::WorldOptions PhoneOptions(const std::string& device, std::uint64_t seed) {
  engine::WorldOptions options;
  options.deviceId = device;
  options.seed = seed;
  return options;
}

// Writes one line for each phone. An undecided result ends early, because `won` and `vsComputer`
// tell nothing before there is a decision.
void Report(const bot::OnlinePhoneResult& r, const std::string& name, std::ostream& out) {
  out << name << " (" << r.device << ", player " << r.playerId << "): ";
  if (!r.decided) {
    out << "no result\n";
    return;
  }
  out << (r.won ? "won" : "lost") << (r.vsComputer ? " against the computer" : " against the other phone")
      << (r.backAtMenu ? ", back at the menu" : "") << "\n";
}

bool Finished(const bot::OnlinePhone& phone) { return phone.stage() == bot::OnlinePhone::Stage::Done; }

// Both phones in this process, on one relay core whose clock follows the frames.
std::unique_ptr<engine::World> EmbeddedPhone(const std::string& device, std::uint64_t seed,
                                             services::backend::BackendCore& backend,
                                             services::relay::RelayCore& relay, const wiring::EmbeddedSocial& social) {
  // The World comes first because the backend client is built on its inbox and the realtime client
  // on the World itself.
  auto world = std::make_unique<engine::World>(PhoneOptions(device, seed));
  world->SetService<platform::BackendClient>(
      std::make_shared<wiring::InProcessBackendClient>(backend, world->inbox(), "dustup"));
  world->SetService<platform::RealtimeClient>(wiring::MakeInProcessRealtimeClient(relay, *world));
  social.Equip(*world);
  return world;
}

// A custom room or a friend challenge between two bot phones, played through the menu's
// buttons.
std::vector<bot::OnlinePhoneResult> PlayRoomFlow(const OnlineDuelOptions& options,
                                                 services::backend::BackendCore& backend,
                                                 services::relay::RelayCore& relay,
                                                 services::relay::ManualTimeSource& clock, std::ostream& out) {
  // Device ids follow from the seed: seed 7 gives bot-phone-7-1 and bot-phone-7-2. With a store
  // file, the same seed therefore presents the same two devices again.
  const std::string prefix = "bot-phone-" + std::to_string(options.seed) + "-";
  const wiring::EmbeddedSocial social(backend);
  auto first = EmbeddedPhone(prefix + "1", options.seed, backend, relay, social);
  auto second = EmbeddedPhone(prefix + "2", options.seed + 1, backend, relay, social);
  // The callback moves the relay's clock by 16667 microseconds, one sixtieth of a second rounded,
  // so the relay's time-outs keep step with the phones' frames.
  auto results = bot::PlayRoomDuel(*options.roomFlow, *first, *second, options.skill, options.seed,
                                   options.printLog ? &out : nullptr, options.maxSeconds,
                                   [&clock] { clock.Advance(std::chrono::microseconds(16667)); });
  const bool room = *options.roomFlow == bot::RoomFlow::CustomRoom;
  out << (room ? "A custom room" : "A friend challenge") << " between two bot phones:\n";
  // Results come in the order the worlds were passed, so index 0 is the phone that opened the room
  // or sent the challenge.
  for (std::size_t i = 0; i < results.size(); ++i) {
    Report(results[i], (room ? (i == 0 ? "the room's creator" : "the joiner") : (i == 0 ? "the challenger" : "the challenged")),
           out);
  }
  return results;
}

std::vector<bot::OnlinePhoneResult> PlayEmbedded(const OnlineDuelOptions& options, std::ostream& out) {
  auto backend = OpenBackend(options.database, out);
  if (!backend) return {};
  auto clock = std::make_shared<services::relay::ManualTimeSource>();
  services::relay::RelayCore relay(wiring::RelayOptionsFor(*backend), wiring::RealtimeTokenVerifier(*backend), clock);
  wiring::ForwardBans(*backend, relay);
  if (options.roomFlow) {
    auto results = PlayRoomFlow(options, *backend, relay, *clock, out);
    wiring::StopForwardingBans(*backend);
    return results;
  }
  const int count = options.oneBot ? 1 : 2;
  const wiring::EmbeddedSocial social(*backend);
  std::vector<std::unique_ptr<engine::World>> worlds;
  std::vector<std::unique_ptr<bot::OnlinePhone>> phones;
  // Each phone tells its duel into a page of its own, printed after the match, so the two
  // accounts read one after the other instead of interleaved.
  std::vector<std::unique_ptr<std::ostringstream>> tellings;
  for (int i = 0; i < count; ++i) {
    const std::string device = "bot-phone-" + std::to_string(options.seed) + "-" + std::to_string(i + 1);
    worlds.push_back(std::make_unique<engine::World>(PhoneOptions(device, options.seed + static_cast<std::uint64_t>(i))));
    engine::World& world = *worlds.back();
    world.SetService<platform::BackendClient>(
        std::make_shared<wiring::InProcessBackendClient>(*backend, world.inbox(), "dustup"));
    world.SetService<platform::RealtimeClient>(wiring::MakeInProcessRealtimeClient(relay, world));
    social.Equip(world);
    phones.push_back(std::make_unique<bot::OnlinePhone>(world, "phone " + std::to_string(i + 1), Mode::Newbie,
                                                        options.skill, options.seed * 31 + static_cast<std::uint64_t>(i),
                                                        options.printLog ? &out : nullptr, 1.5 * i));
    tellings.push_back(std::make_unique<std::ostringstream>());
    phones.back()->TellDuel(*tellings.back());
  }
  constexpr float kFrame = 1.0f / 60.0f;
  const int frames = static_cast<int>(options.maxSeconds / kFrame);
  for (int f = 0; f < frames; ++f) {
    bool all = true;
    for (auto& phone : phones) all = all && Finished(*phone);
    if (all) break;
    clock->Advance(std::chrono::microseconds(16667));
    for (std::size_t i = 0; i < phones.size(); ++i) {
      phones[i]->BeforeFrame();
      worlds[i]->Tick(kFrame);
    }
  }
  wiring::StopForwardingBans(*backend);
  std::vector<bot::OnlinePhoneResult> results;
  for (std::size_t i = 0; i < phones.size(); ++i) {
    if (!options.quiet) out << tellings[i]->str();
    results.push_back(phones[i]->result());
    Report(phones[i]->result(), phones[i]->name(), out);
  }
  return results;
}

// How long a cause stands before the run gives up: the game's own reaction (its popup
// and log line) comes first.
constexpr std::chrono::milliseconds kProblemGrace{1000};

// The id kept for the named device in the data folder, made there on its first run.
std::optional<std::string> KeptDeviceId(const OnlineDuelOptions& options, std::ostream& out) {
  const std::optional<fs::path> data = options.dataFolder ? fs::path(*options.dataFolder) : DefaultDataFolder();
  if (!data) {
    out << "--device needs a data folder to keep the phone's id: set HOME or XDG_DATA_HOME, or give --data\n";
    return std::nullopt;
  }
  std::string problem;
  const auto folder = device_identity::DeviceFolder(DevicesFolder(*data), options.device, &problem);
  if (!folder) {
    out << "--device: " << problem << '\n';
    return std::nullopt;
  }
  std::string note;
  auto id = device_identity::LoadOrCreate(*folder, &note);
  if (!note.empty()) out << note << '\n';
  return id;
}

// This process's one phone, reaching a dustup-server through the network only, at
// wall-clock speed.
std::vector<bot::OnlinePhoneResult> PlayOnServer(const OnlineDuelOptions& options, std::ostream& out) {
  std::optional<ServerAddress> address = ParseServerAddress(options.server);
  if (!address) {
    out << "--server wants HOST:PORT, not \"" << options.server << "\"\n";
    return {};
  }
  if (!options.database.empty()) {
    out << "--db is for the embedded services; with --server the server keeps the store\n";
    return {};
  }
  address->chat_port = options.chatPort;
  auto problems = std::make_shared<ServiceProblems>(*address);
  std::string device = options.device;
  std::string id;
  if (device.empty()) {
    device = "bot-phone-" + std::to_string(std::random_device{}());
    id = device;
  } else if (auto kept = KeptDeviceId(options, out)) {
    id = *kept;
  } else {
    return {};
  }
  engine::World world(PhoneOptions(id, options.seed));
  platform::HttpBackendOptions backend;
  backend.tls = !options.serverCa.empty();
  backend.ca_file = options.serverCa;
  backend.insecure = options.insecure;
  UseRemoteServices(world, *address, problems, backend);
  bot::OnlinePhone phone(world, "phone", Mode::Newbie, options.skill, options.seed * 31,
                         options.printLog ? &out : nullptr, options.searchAfter);
  // The phone's log lines also tell of a game too old for the server; the duel's
  // transcript hears them first and hands them on.
  std::ostringstream unheard;
  phone.TellDuel(options.quiet ? unheard : out, [&out, &phone, problems, print = options.printLog](const std::string& line) {
    problems->OnLogLine(line);
    // Line by line, so whoever watches the output sees the phone as it plays.
    if (print) out << "[" << phone.name() << "] " << line << std::endl;
  });
  engine::RealTimeClock clock(60.0f);
  while (!Finished(phone) && world.Time() < static_cast<double>(options.maxSeconds)) {
    if (auto cause = problems->Settled(kProblemGrace)) {
      out << phone.name() << " (" << device << "): " << *cause << "\n";
      return {phone.result()};
    }
    for (const std::string& notice : problems->TakeNotices()) {
      if (options.quiet) continue;
      out << phone.name() << " (" << device << "): " << notice << std::endl;
    }
    phone.BeforeFrame();
    world.Tick(clock.NextDelta());
  }
  Report(phone.result(), phone.name(), out);
  return {phone.result()};
}

}  // namespace

std::vector<bot::OnlinePhoneResult> PlayOnlineDuel(const OnlineDuelOptions& options, std::ostream& out) {
  return options.server.empty() ? PlayEmbedded(options, out) : PlayOnServer(options, out);
}

int RunOnlineDuel(const OnlineDuelOptions& options, std::ostream& out) {
  const auto results = PlayOnlineDuel(options, out);
  // Starting from \"not empty\" matters: the loop would otherwise leave `done` true for a match
  // that was never set up.
  bool done = !results.empty();
  for (const auto& r : results) done = done && r.decided && r.backAtMenu;
  return done ? 0 : 1;
}

std::shared_ptr<OnlineDuelCommand> AddOnlineDuelOptions(CLI::App& duel_command) {
  auto command = std::make_shared<OnlineDuelCommand>();
  CLI::App* duel = &duel_command;
  duel->add_flag("--online", command->online, "Bot phones play a random Newbie match through the relay");
  CLI::Option* oneBot =
      duel->add_flag("--one-bot", command->options.oneBot, "With --online: one phone only, the computer stands in");
  CLI::Option* customRoom = duel->add_flag_callback(
      "--custom-room", [command] { command->options.roomFlow = bot::RoomFlow::CustomRoom; },
      "With --online: one phone opens a custom room from the creation popup, the other joins it from the list");
  CLI::Option* challenge = duel->add_flag_callback(
      "--challenge", [command] { command->options.roomFlow = bot::RoomFlow::FriendChallenge; },
      "With --online: one phone challenges the other by name, the other accepts a friendly match");
  customRoom->excludes(challenge)->excludes(oneBot);
  challenge->excludes(oneBot);
  CLI::Option* server = duel->add_option(
      "--server", command->options.server,
      "With --online: HOST:PORT of a dustup-server (its backend and relay share the port)");
  duel->add_option("--chat-port", command->options.chatPort,
                   "With --online --server: the server's public chat port (UDP), when not the one after PORT")
      ->check(CLI::Range(1, 65535))
      ->default_str("PORT+1")
      ->needs(server);
  duel->add_option("--db", command->options.database,
                   "With --online and no --server: the embedded backend's store file");
  CheckDeviceName(*duel->add_option("--device", command->options.device,
                                    "With --online --server: this phone's device name; the same name is the same "
                                    "account as on play and demo with the same --data"));
  CheckDataFolder(*duel->add_option_function<std::string>(
                       "--data", [command](const std::string& d) { command->options.dataFolder = d; },
                       "With --online --server --device: where the phone keeps its device id")
                       ->default_str(DefaultDataFolderText()));
  duel->add_option("--server-ca", command->options.serverCa,
                   "With --online --server: reach the backend over HTTPS, trusting this CA file");
  duel->add_flag("--insecure", command->options.insecure, "With --online --server: send the login to a server off this machine over plain http, its tokens in clear");
  duel->add_option("--search-after", command->options.searchAfter,
                   "With --online --server: seconds in the lobby before searching")
      ->check(CLI::Range(0.0, 600.0));
  duel->add_option("--max-seconds", command->options.maxSeconds, "With --online: give up after this long")
      ->check(CLI::Range(1.0f, 3600.0f));
  return command;
}

}  // namespace dustup::app
