/*
 * Plays one Newbie match between two bot phones in a single process and checks the duel that each
 * phone wrote down. Both phones have a World of their own but share one backend and one relay, so
 * hits travel between them as relay messages. A hand-driven loop steps the relay's clock, the
 * phones and their Worlds together until both phones are done. Afterwards each text is compared
 * with the counters kept beside it, and then the two phones' counters with each other.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "bot/online_phone.h"
#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"
#include "wiring/in_process_backend_client.h"
#include "wiring/in_process_relay_transport.h"
#include "wiring/match_reports.h"

namespace dustup {
namespace {

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search resumes one character after the last match, not after its end, so overlapping
  // matches count too: "aa" is found twice in "aaa".
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Two bot phones in one random Newbie match, each telling its own duel: the account of a
// duel against another phone, whose hits arrive as messages.
TEST(OnlineTranscript, EachPhoneTellsTheDuelItSaw) {
  services::backend::BackendOptions options;
  options.content_dir = services::backend::BackendOptions::DefaultContentDirectory();
  options.log = [](const std::string&) {};
  auto opened = services::backend::BackendCore::Open(std::move(options));
  ASSERT_TRUE(opened.ok());
  services::backend::BackendCore& backend = *opened.value();
  auto clock = std::make_shared<services::relay::ManualTimeSource>();
  services::relay::RelayCore relay(
      wiring::RelayOptionsFor(backend),
      [&backend](const std::string& user, const std::string& token) { return backend.VerifyRealtimeToken(user, token); },
      clock);
  // Declared before the phones so that it is destroyed after them: each phone is built on a
  // reference to one of these Worlds.
  std::vector<std::unique_ptr<engine::World>> worlds;
  std::vector<std::unique_ptr<bot::OnlinePhone>> phones;
  std::ostringstream told[2];
  for (int i = 0; i < 2; ++i) {
    engine::WorldOptions world;
    world.deviceId = "transcript-phone-" + std::to_string(i);
    world.seed = 11 + static_cast<std::uint64_t>(i);
    worlds.push_back(std::make_unique<engine::World>(world));
    engine::World& w = *worlds.back();
    w.SetService<platform::BackendClient>(std::make_shared<wiring::InProcessBackendClient>(backend, w.inbox(), "dustup"));
    w.SetService<platform::RealtimeClient>(wiring::MakeInProcessRealtimeClient(relay, w));
    phones.push_back(std::make_unique<bot::OnlinePhone>(w, "phone " + std::to_string(i + 1),
                                                        MatchMakingManager::MatchMode::Newbie, bot::BotSkill{},
                                                        31 + static_cast<std::uint64_t>(i), nullptr, 1.5 * i));
    phones.back()->TellDuel(told[i]);
  }
  // At most 60 * 120 = 7200 frames, which is 120 virtual seconds. Running out of frames is not
  // reported here; the check of the result's decided flag below catches it.
  for (int f = 0; f < 60 * 120; ++f) {
    if (phones[0]->stage() == bot::OnlinePhone::Stage::Done && phones[1]->stage() == bot::OnlinePhone::Stage::Done) break;
    // The relay's manual clock must move by the same sixtieth of a second as the Worlds, or the
    // relay and the phones would disagree on how much time has passed.
    clock->Advance(std::chrono::microseconds(16667));
    for (std::size_t i = 0; i < phones.size(); ++i) {
      phones[i]->BeforeFrame();
      worlds[i]->Tick(1.0f / 60.0f);
    }
  }
  for (int i = 0; i < 2; ++i) {
    const bot::OnlinePhoneResult& r = phones[static_cast<std::size_t>(i)]->result();
    ASSERT_TRUE(r.decided && !r.vsComputer) << told[i].str();
    const std::string text = told[i].str();
    const bot::DuelTranscript& t = *phones[static_cast<std::size_t>(i)]->transcript();
    EXPECT_NE(text.find("(phone " + std::to_string(i + 1) + ") faces "), std::string::npos) << text;
    EXPECT_NE(text.find("Countdown \"GO!\""), std::string::npos) << text;
    EXPECT_NE(text.find("The bell rings"), std::string::npos) << text;
    EXPECT_EQ(t.LocalWon(), r.won);
    // Ties the prose to the counter: each hit must have been told exactly once, so a line missing
    // or repeated fails here.
    EXPECT_EQ(Count(text, t.Local().name + " fires and hits"), static_cast<std::size_t>(t.Local().hits)) << text;
    EXPECT_EQ(Count(text, t.Opponent().name + " fires and hits"), static_cast<std::size_t>(t.Opponent().hits)) << text;
    EXPECT_NE(text.find((r.won ? t.Local().name : t.Opponent().name) + " wins"), std::string::npos) << text;
    EXPECT_NE(text.find("Back at the menu"), std::string::npos) << text;
  }
  // What one phone dealt, the other took.
  const bot::DuelTranscript& one = *phones[0]->transcript();
  const bot::DuelTranscript& two = *phones[1]->transcript();
  EXPECT_EQ(one.Local().hits, two.Opponent().hits);
  EXPECT_EQ(two.Local().hits, one.Opponent().hits);
  // Without at least one hit, the two crosswise comparisons above would pass as 0 == 0.
  EXPECT_GT(one.Local().hits + two.Local().hits, 0);
}

}  // namespace
}  // namespace dustup
