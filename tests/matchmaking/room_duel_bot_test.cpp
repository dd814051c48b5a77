/*
 * Lets two bot-driven phones play a whole duel against each other, from the menu through a custom
 * room or a friend challenge and back to the menu. The results tell how far each bot came, and the
 * shared log shows which of the two flows was really taken.
 */
#include "bot/room_duel_phone.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "tests/support/online_phones.h"

namespace dustup::testing {
namespace {

struct FlowCase {
  const char* name;
  bot::RoomFlow flow;
};

class RoomDuelBots : public OnlinePhones, public ::testing::WithParamInterface<FlowCase> {
 protected:
  // Builds a world with the backend and realtime services set and no steps towards the lobby
  // taken, since the bots find their own way through the menu. Both worlds use the fixture's
  // backend and relay, which is how they can meet.
  std::unique_ptr<engine::World> BarePhone(const std::string& device, std::uint64_t seed) {
    auto world = std::make_unique<engine::World>(OnlinePhone::Options(device, seed));
    world->SetService<platform::BackendClient>(
        std::make_shared<wiring::InProcessBackendClient>(*backend_, world->inbox(), "dustup"));
    world->SetService<platform::RealtimeClient>(wiring::MakeInProcessRealtimeClient(*relay_, *world));
    return world;
  }
};

TEST_P(RoomDuelBots, TwoBotPhonesMeetThroughTheMenuDuelEachOtherAndComeBack) {
  auto first = BarePhone("first", 3);
  auto second = BarePhone("second", 4);
  std::ostringstream log;
  const auto results = bot::PlayRoomDuel(GetParam().flow, *first, *second, bot::BotSkill{}, 7, &log, 240.0f,
                                         [this] { clock_->Advance(std::chrono::microseconds(16667)); });
  ASSERT_EQ(results.size(), 2u);
  for (const auto& r : results) {
    EXPECT_TRUE(r.searched) << log.str();
    EXPECT_FALSE(r.vsComputer);
    EXPECT_TRUE(r.decided);
    EXPECT_TRUE(r.backAtMenu);
  }
  // One won and one lost, or the same outcome seen from both sides of a draw.
  EXPECT_FALSE(results[0].won && results[1].won);
  const std::string text = log.str();
  const bool room = GetParam().flow == bot::RoomFlow::CustomRoom;
  // Each flow leaves a line of its own, and it must be missing from the other flow's log.
  EXPECT_EQ(text.find("Joining - deduct") != std::string::npos, room);
  EXPECT_EQ(text.find("CustomDataChallenges: 1") != std::string::npos, !room);
}

INSTANTIATE_TEST_SUITE_P(Flows, RoomDuelBots,
                         ::testing::Values(FlowCase{"CustomRoom", bot::RoomFlow::CustomRoom},
                                           FlowCase{"FriendChallenge", bot::RoomFlow::FriendChallenge}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace dustup::testing
