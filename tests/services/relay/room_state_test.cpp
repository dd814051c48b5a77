/*
 * These tests follow the state a room shares with its players and the lobby: who is master, its
 * properties, and its open and visible flags. One player acts, then the inboxes of the others show
 * who was told and what. Reading an inbox empties it, so the tests drain them between steps to
 * make exact message counts mean one step only.
 */
#include <gtest/gtest.h>

#include "tests/services/relay/relay_fixture.h"

namespace dustup::services::relay::testing {
namespace {

using MasterClientTest = RelayFixture;

// Actor numbers follow the order of joining and the lowest one left is master: with 1, 2 and 3
// inside, the role goes to 2 when 1 leaves, and to 3 when 2 drops out.
TEST_F(MasterClientTest, TheEarliestRemainingPlayerIsMasterAndEveryoneHearsTheSwitch) {
  Peer& first = Player("device-1");
  Peer& second = Player("device-2");
  Peer& third = Player("device-3");
  EXPECT_EQ(Create(first, "saloon", 4)["master"], 1);
  EXPECT_EQ(Join(second, "saloon")["master"], 1);
  EXPECT_EQ(Join(third, "saloon")["actor"], 3);
  // Clears the notices about later arrivals. The third player needs no such call, because Join
  // already took its messages and nobody came after it.
  first.Take();
  second.Take();

  Send(first, {{"type", "leave_room"}});
  EXPECT_EQ(first.Take("left_room").size(), 1u);
  for (Peer* p : {&second, &third}) {
    auto messages = p->Take();
    // Exactly two messages, in this order: the departure comes before the new master is named.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0]["type"], "player_left");
    EXPECT_EQ(messages[0]["player"]["actor"], 1);
    EXPECT_EQ(messages[1]["type"], "master_changed");
    EXPECT_EQ(messages[1]["master"], 2);
  }

  // A newcomer joins behind the players already there, and a lost connection counts as
  // leaving: the master passes to the next in line.
  Peer& fourth = Player("device-4");
  EXPECT_EQ(Join(fourth, "saloon")["master"], 2);
  third.Take();
  relay_->Close(second.id);
  for (Peer* p : {&third, &fourth}) {
    // Taking by type throws away the other messages as well, so the third player's inbox is empty
    // for the last check of this test.
    auto switched = p->Take("master_changed");
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0]["master"], 3);
  }
  // Only the master may ask the room to load a scene.
  Send(fourth, {{"type", "load_scene"}, {"scene", 1}});
  auto refused = fourth.Take();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["code"], static_cast<int>(ErrorCode::NotMasterClient));
  EXPECT_TRUE(third.Take().empty());
}

TEST_F(MasterClientTest, TheLastPlayerOutTakesTheRoomWithIt) {
  Peer& a = Player("device-a");
  Create(a, "saloon");
  EXPECT_EQ(relay_->RoomCount(), 1u);
  Send(a, {{"type", "leave_room"}});
  // The room is gone as soon as the leave message has been handled, with no clock advance in
  // between.
  EXPECT_EQ(relay_->RoomCount(), 0u);
  Peer& b = Player("device-b");
  Send(b, {{"type", "join_room"}, {"name", "saloon"}});
  EXPECT_EQ(b.Take()[0]["code"], static_cast<int>(ErrorCode::GameDoesNotExist));
}

// Two players in a room that shows "n" and "f" to the lobby, and a third player browsing.
class RoomPropertiesTest : public RelayFixture {
 protected:
  void SetUp() override {
    RelayFixture::SetUp();
    master_ = &Player("device-master");
    guest_ = &Player("device-guest");
    browser_ = &Player("device-browser");
    // The lobby keys are one flat list. "100" names no property and adds nothing to the listing,
    // while "secret" is not in the list and stays hidden.
    Create(*master_, "saloon", 2, kTable, {"n", "n", "f", "100"});
    Join(*guest_, "saloon");
    // Entering the lobby last puts the room and its guest into the first listing, so no room_list
    // update is waiting when a test starts to count them.
    Send(*browser_, {{"type", "join_lobby"}});
    auto lobby = browser_->Take("joined_lobby");
    EXPECT_EQ(lobby.size(), 1u);
    EXPECT_EQ(lobby[0]["rooms"][0]["properties"], json({{"f", "100"}, {"n", "n"}}));
    master_->Take();
  }

  // Expects exactly one lobby update since the last read and returns its first room, or null if
  // there was none. It empties the browsing player's inbox, so call it once for each change.
  json LastListing() {
    auto updates = browser_->Take("room_list");
    EXPECT_EQ(updates.size(), 1u);
    return updates.empty() ? json() : updates.back()["rooms"][0];
  }

  const json kTable = {{"n", "n"}, {"f", "100"}, {"secret", "x"}};
  // These point into the fixture's deque of peers, so they stay valid when a test adds more
  // players.
  Peer* master_ = nullptr;
  Peer* guest_ = nullptr;
  Peer* browser_ = nullptr;
};

// The notice leaves out "n", "f" and "secret", so a receiver has to merge it into the table it
// already holds.
TEST_F(RoomPropertiesTest, AChangeReachesEveryPlayerTheSetterIncludedWithOnlyTheChangedKeys) {
  Send(*master_, {{"type", "set_room"}, {"properties", {{"P1", "2"}, {"P2", "1"}}}});
  for (Peer* p : {master_, guest_}) {
    auto changed = p->Take();
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0]["type"], "room_changed");
    EXPECT_EQ(changed[0]["properties"], json({{"P1", "2"}, {"P2", "1"}}));
  }
  // Neither key is lobby-visible, so the browsing player hears nothing.
  EXPECT_TRUE(browser_->Take().empty());
  // The lobby hears the one shown key that changed, not the room again.
  Send(*master_, {{"type", "set_room"}, {"properties", {{"f", "250"}, {"P1", "3"}}}});
  EXPECT_EQ(LastListing(), json({{"name", "saloon"}, {"changed", true}, {"properties", {{"f", "250"}}}}));
}

TEST_F(RoomPropertiesTest, TheLobbySeesAClosedRoomAsClosedAndLosesAnInvisibleOne) {
  Send(*master_, {{"type", "set_room"}, {"open", false}});
  json closed = LastListing();
  EXPECT_EQ(closed["name"], "saloon");
  EXPECT_EQ(closed["open"], false);
  auto flags = guest_->Take();
  ASSERT_EQ(flags.size(), 1u);
  EXPECT_EQ(flags[0]["open"], false);

  Send(*master_, {{"type", "set_room"}, {"visible", false}});
  // A room turned invisible reaches the lobby as a removal with its name alone, though its players
  // are still inside.
  EXPECT_EQ(LastListing(), json({{"name", "saloon"}, {"removed", true}}));
  Peer& late = Player("device-late");
  Send(late, {{"type", "join_lobby"}});
  EXPECT_TRUE(late.Take("joined_lobby")[0]["rooms"].empty());
}

TEST_F(RoomPropertiesTest, ABadChangeIsRefusedWholeAndTheRoomStaysAsItWas) {
  // The first and third changes pair a valid "ok" with a bad part, so a relay that applied entries
  // as it read them would leave "ok" in the room.
  const json bad_changes[] = {
      {{"type", "set_room"}, {"properties", {{"ok", "1"}, {"bad", 7}}}},
      {{"type", "set_room"}, {"properties", {{"k", std::string(600, 'v')}}}},
      {{"type", "set_room"}, {"properties", {{"ok", "1"}}}, {"open", "no"}},
      {{"type", "set_room"}, {"properties", "P1=2"}},
  };
  for (const json& change : bad_changes) {
    Send(*master_, change);
    auto replies = master_->Take();
    ASSERT_EQ(replies.size(), 1u) << change;
    EXPECT_EQ(replies[0]["type"], "error") << change;
  }
  // Silence here shows that no part of a refused change was passed on.
  EXPECT_TRUE(guest_->Take().empty());
  EXPECT_TRUE(browser_->Take().empty());
  // A player who comes in now finds the original table and an open room.
  Send(*guest_, {{"type", "leave_room"}});
  // The room seats two, so the late player can enter only because the guest has left.
  json joined = Join(Player("device-late"), "saloon");
  EXPECT_EQ(joined["room"]["properties"], kTable);
  EXPECT_EQ(joined["room"]["open"], true);
}

}  // namespace
}  // namespace dustup::services::relay::testing
