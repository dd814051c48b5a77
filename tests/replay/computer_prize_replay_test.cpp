#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "bot/bots_tally.h"
#include "bot/match_loop_phone.h"
#include "duel/computer_duel_record.h"
#include "platform/text/arabic_text_shaper.h"
#include "replay/embedded_economy.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"
#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"
#include "tests/support/recording_backend_client.h"
#include "wiring/in_process_backend_client.h"
#include "wiring/in_process_relay_transport.h"
#include "wiring/match_reports.h"
#include "wiring/relay_admission.h"

namespace dustup::testing {
namespace {

namespace core = services::backend;
using Claim = platform::AddUserVirtualCurrencyRequest;

constexpr float kFrame = 1.0f / 60.0f;
constexpr const char* kDevice = "replay-phone";

// A new player's phone alone on the embedded backend, with the economy a server has:
// it plays Newbie matches through the menu until the computer stands in and the bot beats
// it, and keeps what the phone sent for the prize. Then hostile claims are made with that
// duel, the way a hostile client would, straight at the backend.
class ComputerPrizeReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    core::BackendOptions options;
    options.content_dir = core::BackendOptions::DefaultContentDirectory();
    options.log = [this](const std::string& line) { backendLines_.push_back(line); };
    auto opened = core::BackendCore::Open(std::move(options));
    ASSERT_TRUE(opened.ok());
    backend_ = std::move(opened).value();
    replay::EquipEmbeddedEconomy(*backend_);
    relay_ = std::make_unique<services::relay::RelayCore>(wiring::RelayOptionsFor(*backend_),
                                                          wiring::RealtimeTokenVerifier(*backend_), clock_);
    engine::WorldOptions worldOptions;
    worldOptions.deviceId = kDevice;
    worldOptions.seed = 21;
    world_ = std::make_unique<engine::World>(worldOptions);
    world_->SetShaper(std::make_shared<platform::ArabicTextShaper>());
    world_->log().SetKeepLines(false);
    client_ = std::make_shared<RecordingBackendClient>(
        std::make_shared<wiring::InProcessBackendClient>(*backend_, world_->inbox(), "dustup"), world_->inbox());
    world_->SetService<platform::BackendClient>(client_);
    realtime_ = wiring::MakeInProcessRealtimeClient(*relay_, *world_);
    world_->SetService<platform::RealtimeClient>(realtime_);
    scenes::RegisterScenes(*world_);
    scenes::StartAtMenu(*world_);
  }

  void TearDown() override {
    loop_.reset();
    world_.reset();
  }

  const Claim* WonClaim() const {
    for (const Claim& claim : client_->additions) {
      if (claim.Reason == "MatchPrize" && !claim.Replay.empty()) return &claim;
    }
    return nullptr;
  }

  // Plays until a computer duel was won and its prize settled, at most a World hour.
  bool PlayUntilAComputerDuelIsWon() {
    bot::MatchLoopOptions options;
    options.seed = 5;
    options.thinkMin = options.thinkMax = 0.5;
    loop_ = std::make_unique<bot::MatchLoopPhone>(*world_, options, tally_, [this] { return WonClaim() == nullptr; });
    for (int frame = 0; frame < 60 * 3600; ++frame) {
      if (loop_->Over()) return WonClaim() != nullptr;
      loop_->BeforeFrame();
      clock_->Advance(std::chrono::microseconds(16667));
      world_->Tick(kFrame);
    }
    return false;
  }

  core::Balances Balances() { return backend_->GetInventory(ticket_)->balances; }
  std::size_t LedgerSize() { return backend_->RecentLedger("", 10000)->size(); }

  std::shared_ptr<services::relay::ManualTimeSource> clock_ = std::make_shared<services::relay::ManualTimeSource>();
  std::unique_ptr<core::BackendCore> backend_;
  std::unique_ptr<services::relay::RelayCore> relay_;
  std::unique_ptr<engine::World> world_;
  std::shared_ptr<RecordingBackendClient> client_;
  std::shared_ptr<platform::RelayRealtimeClient> realtime_;
  std::unique_ptr<bot::MatchLoopPhone> loop_;
  bot::BotsTally tally_;
  std::vector<std::string> backendLines_;
  std::string ticket_;
};

// The duel with every tap taken out and the phone then held still for 40 s: the
// computer shoots the player down.
std::string LosingVersionOf(const std::string& recording) {
  std::optional<ComputerDuelRecord> record = ComputerDuelRecord::Decode(recording, engine::World::kMaxRecordedFrames);
  if (!record) return {};
  for (auto& frame : record->input.frames) {
    frame.input.pointerDown = frame.input.pointerHeld = frame.input.pointerUp = false;
    frame.input.pointerReleaseAfterFrame = false;
  }
  engine::InputRecording::Frame still = record->input.frames.back();
  still.clicks.clear();
  still.deltaTime = kFrame;
  record->input.frames.insert(record->input.frames.end(), 40 * 60, still);
  return record->Encode();
}

// The same duel with something of its record changed.
template <class Change>
std::string Changed(const std::string& recording, Change change) {
  std::optional<ComputerDuelRecord> record = ComputerDuelRecord::Decode(recording, engine::World::kMaxRecordedFrames);
  if (!record) return {};
  change(*record);
  return record->Encode();
}

std::string AnotherSeedOf(const std::string& recording) {
  std::optional<ComputerDuelRecord> record = ComputerDuelRecord::Decode(recording, engine::World::kMaxRecordedFrames);
  if (!record) return {};
  record->input.seed += 1;
  return record->Encode();
}

TEST_F(ComputerPrizeReplay, AnHonestDuelIsPaidAndEveryOtherClaimOfItIsRefused) {
  ASSERT_TRUE(PlayUntilAComputerDuelIsWon()) << "the bot never beat the computer";
  const Claim honest = *WonClaim();
  // The honest duel was replayed, paid as the mode pays, and the phone's balance says so.
  EXPECT_GE(tally_.VsComputer(), 1);
  EXPECT_EQ(tally_.PrizesPaid(), 1);
  auto login = backend_->LoginWithDevice({kDevice, false});
  ASSERT_TRUE(login.ok());
  ticket_ = login->session_ticket;
  auto ledger = backend_->RecentLedger(login->player_id, 100);
  ASSERT_TRUE(ledger.ok());
  int prizes = 0;
  for (const core::LedgerEntry& entry : *ledger) {
    if (entry.reason != "ComputerMatchPrize") continue;
    ++prizes;
    EXPECT_EQ(entry.amount, honest.Amount);
    EXPECT_EQ(entry.reference.rfind("computer/Newbie/", 0), 0u) << entry.reference;
  }
  EXPECT_EQ(prizes, 1);

  // A fee of its own for the next claim, so no refusal below is about the fee.
  ASSERT_TRUE(backend_->SubtractVirtualCurrency(ticket_, {"CH", 50, "EntryFee", "Newbie", ""}).ok());
  struct Case {
    const char* name;
    std::string replay;
    const char* because;
  };
  const Case cases[] = {
      {"no duel played", "", "needs the duel's seed and input"},
      {"the same duel twice", honest.Replay, "paid already"},
      {"a duel that loses", LosingVersionOf(honest.Replay), "was lost"},
      {"the duel's input under another seed", AnotherSeedOf(honest.Replay), "replay"},
      {"a record that is no record", "{\"Player\":{}}", "cannot be played"},
      {"a fighter stronger than the player's gun",
       Changed(honest.Replay, [](ComputerDuelRecord& r) { r.player.damage = 100000; }), "not the player's own"},
      {"a fighter tougher than the player's clothing",
       Changed(honest.Replay, [](ComputerDuelRecord& r) { r.player.health = 100000; }), "clothing"},
      {"an opponent the title never offered",
       Changed(honest.Replay, [](ComputerDuelRecord& r) { r.computerID = r.player.playfabID; }), "no such computer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_FALSE(c.replay.empty() && std::string(c.name) != "no duel played");
    const core::Balances before = Balances();
    const std::size_t entries = LedgerSize();
    auto claimed = backend_->AddVirtualCurrency(
        ticket_, {honest.VirtualCurrency, honest.Amount, "MatchPrize", "Newbie", ""}, {"", c.replay});
    ASSERT_FALSE(claimed.ok());
    EXPECT_NE(claimed.error().message.find(c.because), std::string::npos) << claimed.error().message;
    EXPECT_EQ(claimed.error().message.find("paid already") != std::string::npos,
              std::string(c.name) == "the same duel twice")
        << claimed.error().message;
    EXPECT_EQ(Balances(), before);
    EXPECT_EQ(LedgerSize(), entries);
  }
}

TEST(InputRecording, ComesBackFromItsTextFrameForFrameAndRefusesWhatIsNotOne) {
  engine::InputRecording recording;
  recording.seed = 0xFEEDFACEu;
  recording.startTime = 12.25;
  engine::InputRecording::Frame frame;
  frame.deltaTime = kFrame;
  for (int i = 0; i < 200; ++i) {
    if (i % 50 == 0) frame.input.gyro.attitude = engine::Quaternion(0.5f, 0.5f, 0.5f, static_cast<float>(i) / 200.0f);
    frame.input.pointerDown = i == 120;
    frame.clicks = i == 3 ? std::vector<std::string>{"ReadyButton"} : std::vector<std::string>{};
    // A hand's small tremor on the rate of turn, as a phone's sensor gives it every frame.
    frame.input.gyro.rotationRateUnbiased.x = 0.01f * static_cast<float>(i % 7);
    engine::InputRecording::OnGrid(frame.input);
    recording.frames.push_back(frame);
  }
  const std::string text = recording.Encode();
  std::optional<engine::InputRecording> back = engine::InputRecording::Decode(text, 1000);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->seed, recording.seed);
  EXPECT_EQ(back->startTime, recording.startTime);
  ASSERT_EQ(back->frames.size(), recording.frames.size());
  for (std::size_t i = 0; i < recording.frames.size(); ++i) {
    EXPECT_EQ(back->frames[i].deltaTime, recording.frames[i].deltaTime) << i;
    EXPECT_TRUE(back->frames[i].input == recording.frames[i].input) << i;
    EXPECT_EQ(back->frames[i].clicks, recording.frames[i].clicks) << i;
  }
  // A frame whose sensors moved a little costs a few bytes; 200 of them fit in well under 2 KiB.
  EXPECT_LT(text.size(), 2048u);
  EXPECT_FALSE(engine::InputRecording::Decode(text, 199).has_value()) << "more frames than allowed";
  EXPECT_FALSE(engine::InputRecording::Decode(text.substr(0, text.size() - 8), 1000).has_value()) << "cut short";
  EXPECT_FALSE(engine::InputRecording::Decode("not a recording", 1000).has_value());
  EXPECT_FALSE(engine::InputRecording::Decode("", 1000).has_value());
}

}  // namespace
}  // namespace dustup::testing
