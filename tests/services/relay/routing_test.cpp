/*
 * Sends JSON messages into a relay as one player and checks which other players receive them, in
 * what order, and what a player who joins later is replayed. Send submits a message for a peer,
 * and Take hands over what that peer has received since its last Take, so tests drain a queue
 * before the step they want to measure. Actor numbers follow the order of joining: the creator is
 * 1, the guest is 2 and a later player is 3. Buffered calls, created objects and scene loads are
 * replayed to late joiners, while plain calls and events are not.
 */
#include <gtest/gtest.h>

#include "tests/services/relay/relay_fixture.h"

namespace dustup::services::relay::testing {
namespace {

// A room of four seats with its creator and one guest.
class RoutingTest : public RelayFixture {
 protected:
  // The final Take empties the creator's queue of what the setup left there, so a test that reads
  // a_ sees only the effect of its own messages.
  void SetUp() override {
    RelayFixture::SetUp();
    a_ = &Player("device-a");
    b_ = &Player("device-b");
    Create(*a_, "saloon", 4);
    Join(*b_, "saloon");
    a_->Take();
  }

  static json Spawn(int id, const std::string& resource) {
    return {{"type", "instantiate"}, {"id", id}, {"resource", resource},
            {"position", {1.0, 0.0, -2.5}}, {"rotation", {0.0, 1.0, 0.0, 0.0}}};
  }

  // Reduces messages to one word each so a whole sequence can be compared at once: an rpc gives
  // its method name, anything else gives its type, such as "instantiated" or "load_scene".
  static std::vector<std::string> Methods(const std::vector<json>& messages) {
    std::vector<std::string> out;
    for (const json& m : messages) {
      out.push_back(m["type"] == "rpc" ? m["method"].get<std::string>() : m["type"].get<std::string>());
    }
    return out;
  }

  Peer* a_ = nullptr;
  Peer* b_ = nullptr;
};

TEST_F(RoutingTest, ALaterPlayerGetsTheBufferedCallsAndCreationsInOrderButNotThePlainOnes) {
  Send(*a_, Rpc("OpponentIsReady", json::array(), true));
  Send(*a_, Rpc("RecieveEmoji", {3}, false));
  // The creation comes from the guest, between two calls of the creator. The replay must therefore
  // keep one order across senders and kinds, and the guest's own queue below must not contain its
  // own creation.
  Send(*b_, Spawn(2001, "NetworkCharacters/NetworkPlayer_MaleCharacter"));
  Send(*a_, Rpc("OpponentWeaponDraw", json::array(), true));
  EXPECT_EQ(Methods(b_->Take()), (std::vector<std::string>{"OpponentIsReady", "RecieveEmoji", "OpponentWeaponDraw"}));

  Peer& late = Player("device-late");
  json joined = Join(late, "saloon");
  EXPECT_EQ(joined["actor"], 3);
  auto replay = late.Take();
  // Four messages were sent but three are replayed, because "RecieveEmoji" was sent unbuffered.
  EXPECT_EQ(Methods(replay), (std::vector<std::string>{"OpponentIsReady", "instantiated", "OpponentWeaponDraw"}));
  ASSERT_EQ(replay.size(), 3u);
  EXPECT_EQ(replay[0]["sender"], 1);
  EXPECT_EQ(replay[1]["owner"], 2);
  EXPECT_EQ(replay[1]["id"], 2001);
  EXPECT_EQ(replay[1]["resource"], "NetworkCharacters/NetworkPlayer_MaleCharacter");
  EXPECT_EQ(replay[1]["position"], json({1.0, 0.0, -2.5}));
}

TEST_F(RoutingTest, APlayerWhoLeavesTakesItsBufferedCallsAndObjectsAlong) {
  Send(*a_, Rpc("OpponentIsReady", json::array(), true));
  Send(*b_, Spawn(2001, "NetworkCharacters/NetworkPlayer_FemaleCharacter"));
  Send(*b_, Rpc("OpponentIsReady", json::array(), true));
  // Of the three cached messages two belong to the leaver, its object and its call. One entry from
  // actor 1 is left for the late joiner.
  Send(*b_, {{"type", "leave_room"}});
  Peer& late = Player("device-late");
  Join(late, "saloon");
  auto replay = late.Take();
  ASSERT_EQ(replay.size(), 1u);
  EXPECT_EQ(replay[0]["sender"], 1);
}

TEST_F(RoutingTest, RaisedEventsReachOnlyTheOthersAndTheRelayNamesTheSender) {
  // A third player makes the fan-out visible: the event must reach two receivers and skip its
  // sender. Both existing queues are drained after the join so that each receiver then holds
  // exactly one message.
  Peer& c = Player("device-c");
  Join(c, "saloon");
  a_->Take();
  b_->Take();
  // The sender field a client writes is ignored: nobody can speak for someone else.
  Send(*b_, {{"type", "event"}, {"code", 11}, {"content", {1}}, {"sender", 1}});
  EXPECT_TRUE(b_->Take().empty());
  for (Peer* p : {a_, &c}) {
    auto events = p->Take();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["type"], "event");
    EXPECT_EQ(events[0]["code"], 11);
    EXPECT_EQ(events[0]["content"], json({1}));
    EXPECT_EQ(events[0]["sender"], 2);
  }
  // Events are never cached.
  Peer& late = Player("device-late");
  Join(late, "saloon");
  EXPECT_TRUE(late.Take().empty());
}

TEST_F(RoutingTest, OneSendersMessagesArriveInTheOrderSent) {
  constexpr int kCount = 300;
  for (int i = 0; i < kCount; ++i) {
    // 300 steps of 20 ms spread the burst over six seconds of the relay's time.
    Advance(std::chrono::milliseconds(20));  // a steady stream, inside the sender's budget
    // The three delivery kinds alternate: remainder 0 is a plain call, 1 a buffered call and 2 an
    // event. Messages 0, 1 and 2 thus take different routes and must still arrive as 0, 1, 2.
    if (i % 3 == 2) {
      Send(*a_, {{"type", "event"}, {"code", 20}, {"content", {i}}});
    } else {
      Send(*a_, Rpc("Step", {i}, i % 3 == 1));
    }
  }
  auto received = b_->Take();
  ASSERT_EQ(received.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    const json& m = received[static_cast<std::size_t>(i)];
    // The index travels in "content" for events and in "args" for calls, so the payload itself
    // proves the position.
    EXPECT_EQ(m["type"] == "event" ? m["content"][0] : m["args"][0], i) << "message " << i;
  }
}

TEST_F(RoutingTest, ObjectIdsBelongToTheirOwnerAndAreUsedOnce) {
  struct Case {
    int id;
    bool accepted;
  };
  // Actor 1 owns 1001..1999; 2001 is actor 2's, 1000 is nobody's.
  for (Case c : {Case{1001, true}, Case{1001, false}, Case{2001, false}, Case{1000, false}, Case{1999, true}}) {
    Send(*a_, Spawn(c.id, "NetworkCharacters/NetworkPlayer_MaleCharacter"));
    auto to_sender = a_->Take();
    auto to_other = b_->Take();
    // Success is silent for the sender, who gets a message only when the creation is refused. The
    // other player sees accepted creations and nothing of the refused ones.
    EXPECT_EQ(to_sender.empty(), c.accepted) << c.id;
    EXPECT_EQ(to_other.size(), c.accepted ? 1u : 0u) << c.id;
    if (!c.accepted && !to_sender.empty()) {
      EXPECT_EQ(to_sender[0]["code"], static_cast<int>(ErrorCode::InvalidObjectId)) << c.id;
    }
  }
}

TEST_F(RoutingTest, TheMastersSceneLoadReachesEveryoneAndLaterPlayersToo) {
  Send(*a_, {{"type", "load_scene"}, {"scene", 1}});
  // Unlike an event, the scene load also comes back to the player who sent it.
  for (Peer* p : {a_, b_}) {
    auto loads = p->Take();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], json({{"type", "load_scene"}, {"scene", 1}}));
  }
  Send(*a_, Rpc("OpponentIsReady", json::array(), true));
  Peer& late = Player("device-late");
  Join(late, "saloon");
  // The scene first, then what was said in it.
  EXPECT_EQ(Methods(late.Take()), (std::vector<std::string>{"load_scene", "OpponentIsReady"}));
}

TEST_F(RoutingTest, AFullCacheRefusesTheCallWithoutDeliveringIt) {
  // The limit is changed before the relay is built again, and the peers made for the earlier relay
  // are dropped. From here the test uses its own a and b, not a_ and b_.
  options_.limits.max_cached_messages = 2;
  MakeRelay();
  peers_.clear();
  Peer& a = Player("device-a2");
  Peer& b = Player("device-b2");
  Create(a, "small", 2);
  Join(b, "small");
  a.Take();
  // With room for two cached messages, "One" and "Two" fill the cache and "Three" is refused. The
  // sender gets one error, and the other player never sees the third call.
  for (const char* method : {"One", "Two", "Three"}) Send(a, Rpc(method, json::array(), true));
  auto errors = a.Take();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["code"], static_cast<int>(ErrorCode::CacheFull));
  EXPECT_EQ(Methods(b.Take()), (std::vector<std::string>{"One", "Two"}));
  // Plain calls do not need the cache.
  Send(a, Rpc("Plain", json::array(), false));
  EXPECT_EQ(Methods(b.Take()), (std::vector<std::string>{"Plain"}));
}

}  // namespace
}  // namespace dustup::services::relay::testing
