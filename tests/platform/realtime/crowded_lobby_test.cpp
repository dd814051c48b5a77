#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/wiring/phone.h"

namespace dustup::platform::testing {
namespace {

// A phone browsing the lobby of a relay in this process that holds as many custom rooms
// as a busy evening does.
class CrowdedLobbyPhoneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The check passed in accepts every pair of strings, so any made-up user name and token can
    // connect.
    relay_ = std::make_unique<services::relay::RelayCore>(
        services::relay::RelayOptions{}, [](const std::string&, const std::string&) { return true; }, clock_);
  }

  // Connects a new user and creates one room in its name. Whatever the relay answers is ignored;
  // only the connection id matters to the caller.
  services::relay::ConnectionId Owner(const std::string& room) {
    services::relay::ConnectionId id = relay_->Open({[](const std::string&) {}, {}});
    relay_->Receive(id, Dump({{"type", "connect"}, {"game_version", "1.0"},
                              {"auth", {{"type", 0}, {"username", "owner of " + room}, {"token", "t"}}}}));
    // Bare strings in braces make a JSON array, not an object: the seven property names, each
    // followed by its value.
    json keys = {"cr", "cr", "f", "100", "r", "180", "th", "250", "td", "30", "ro", "4", "s", "true"};
    relay_->Receive(id, Dump({{"type", "create_room"}, {"name", room}, {"max_players", 2},
                              {"properties", {{"cr", "cr"}, {"f", "100"}, {"r", "180"}, {"th", "250"},
                                              {"td", "30"}, {"ro", "4"}, {"s", "true"}}},
                              {"lobby_keys", keys}}));
    return id;
  }
  static std::string Dump(const json& message) { return protocol::relay::Dump(message); }

  std::shared_ptr<services::relay::ManualTimeSource> clock_ =
      std::make_shared<services::relay::ManualTimeSource>();
  std::unique_ptr<services::relay::RelayCore> relay_;
};

TEST_F(CrowdedLobbyPhoneTest, SevenHundredAndFiftyRoomsAllReachTheGameAndTheirChangesToo) {
  std::vector<std::string> made;
  std::vector<services::relay::ConnectionId> owners;
  for (int i = 0; i < 750; ++i) {
    made.push_back("room " + std::to_string(i));
    owners.push_back(Owner(made.back()));
  }
  Phone phone(*relay_, "browser");
  phone.client->SetAuthValues({0, {{"username", "BROWSER"}, {"token", "t"}}, {}});
  ASSERT_TRUE(phone.client->ConnectUsingSettings("1.0"));
  phone.world.Tick(1.0f / 60.0f);
  ASSERT_TRUE(phone.client->JoinLobby());
  phone.world.Tick(1.0f / 60.0f);

  std::vector<std::string> listed;
  for (const RoomInfo& room : phone.recorder.rooms) listed.push_back(room.Name);
  EXPECT_EQ(listed, made);
  EXPECT_EQ(std::count(phone.recorder.seen.begin(), phone.recorder.seen.end(), "RoomListUpdate"), 1);
  ASSERT_TRUE(phone.client->InLobby());

  // The 500th room's fee changes: the game's list has the new fee and the rest as it was.
  relay_->Receive(owners[500], Dump({{"type", "set_room"}, {"properties", {{"f", "250"}}}}));
  phone.world.Tick(1.0f / 60.0f);
  const RoomInfo& changed = phone.recorder.rooms.at(500);
  EXPECT_EQ(changed.Name, "room 500");
  EXPECT_EQ(changed.CustomProperties.at("f"), "250");
  EXPECT_EQ(changed.CustomProperties.at("th"), "250");
  EXPECT_EQ(changed.CustomProperties.size(), 7u);
  EXPECT_EQ(phone.recorder.rooms.size(), 750u);
}

}  // namespace
}  // namespace dustup::platform::testing
