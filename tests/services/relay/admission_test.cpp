/*
 * Checks whom the relay lets in and when it ends a connection: credentials, game version, bans,
 * the authentication deadline, a second login and the message rate. A test opens a Peer, sends
 * JSON through it and reads the replies with Take, which removes what it returns, so a later Take
 * does not see them again. Time is moved by hand with Advance, and the deadline tests then call
 * Sweep to have the relay act on it. The limits come from options_, so the tests follow the
 * configured values.
 */
#include <gtest/gtest.h>

#include "tests/services/relay/relay_fixture.h"

namespace dustup::services::relay::testing {
namespace {

using AdmissionTest = RelayFixture;

TEST_F(AdmissionTest, AnIssuedTokenForItsOwnPlayerAndTheGameVersionAreAdmitted) {
  auto [user, token] = Account("device-a");
  Peer& peer = Open();
  Send(peer, Hello(user, token));
  auto replies = peer.Take();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["type"], "connected");
  EXPECT_EQ(replies[0]["user_id"], user);
  EXPECT_EQ(replies[0]["players_online"], 1);
  EXPECT_FALSE(peer.closed);
  EXPECT_EQ(relay_->PlayersOnline(), 1u);
}

// Each case is one way of knocking on the door without the right key.
TEST_F(AdmissionTest, ForgedBorrowedOrOutdatedCredentialsAreRefusedAndTheLinkClosed) {
  auto [alice, alice_token] = Account("device-alice");
  auto [bob, bob_token] = Account("device-bob");
  std::string tampered = alice_token;
  // The replacement must differ from the old last character, or the token would still be valid: a
  // token ending in 'a' gets 'b', and one ending in anything else gets 'a'.
  tampered.back() = tampered.back() == 'a' ? 'b' : 'a';
  struct Case {
    const char* what;
    json hello;
    ErrorCode code;
  };
  const Case cases[] = {
      {"another player's token", Hello(alice, bob_token), ErrorCode::InvalidAuthentication},
      {"a token under another name", Hello(bob, alice_token), ErrorCode::InvalidAuthentication},
      {"a tampered token", Hello(alice, tampered), ErrorCode::InvalidAuthentication},
      {"a made-up token", Hello(alice, alice + ".9999999999.00ff"), ErrorCode::InvalidAuthentication},
      {"no token", Hello(alice, ""), ErrorCode::InvalidAuthentication},
      {"no user", Hello("", alice_token), ErrorCode::InvalidAuthentication},
      {"an older game", Hello(alice, alice_token, "0.9"), ErrorCode::GameVersionMismatch},
      {"another kind of authentication",
       {{"type", "connect"}, {"game_version", "1.0"},
        {"auth", {{"type", 1}, {"username", alice}, {"token", alice_token}}}},
       ErrorCode::InvalidAuthentication},
      {"no authentication at all", {{"type", "connect"}, {"game_version", "1.0"}},
       ErrorCode::InvalidMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh connection for each case, since a refusal closes the link.
    Peer& peer = Open();
    Send(peer, c.hello);
    auto replies = peer.Take();
    // ASSERT stops the test here when there is no reply, because the lines below index replies[0].
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["type"], "error");
    EXPECT_EQ(replies[0]["op"], "connect");
    EXPECT_EQ(replies[0]["code"], static_cast<int>(c.code));
    EXPECT_TRUE(peer.closed);
    // The relay let go of the connection: whatever else it sends goes nowhere.
    Send(peer, {{"type", "join_lobby"}});
    EXPECT_TRUE(peer.Take().empty());
  }
  // None of the refused hellos may leave a player counted as online.
  EXPECT_EQ(relay_->PlayersOnline(), 0u);
  // Looks for the whole of Alice's token, which several cases sent, so a log line that quotes a
  // rejected token in full fails the test.
  for (const std::string& line : log_) {
    EXPECT_EQ(line.find(alice_token), std::string::npos) << "a token reached the log: " << line;
  }
}

TEST_F(AdmissionTest, NothingButAPingIsServedBeforeAdmission) {
  Peer& peer = Open();
  // The requests carry nothing but their type: the admission check has to answer NotConnected
  // before the missing fields matter.
  for (const char* type : {"join_lobby", "create_room", "rpc", "load_scene"}) {
    Send(peer, {{"type", type}});
    auto replies = peer.Take();
    ASSERT_EQ(replies.size(), 1u) << type;
    EXPECT_EQ(replies[0]["code"], static_cast<int>(ErrorCode::NotConnected)) << type;
  }
  Send(peer, {{"type", "ping"}, {"client_time", 42}});
  auto pong = peer.Take();
  ASSERT_EQ(pong.size(), 1u);
  EXPECT_EQ(pong[0]["type"], "pong");
  EXPECT_EQ(pong[0]["client_time"], 42);
  // Four refused requests and a ping leave the link open, so the client can still send its hello;
  // a refused hello, by contrast, closes it.
  EXPECT_FALSE(peer.closed);
}

TEST_F(AdmissionTest, ASecondHelloOnOneConnectionIsRefused) {
  auto [user, token] = Account("device-a");
  Peer& first = Open();
  Send(first, Hello(user, token));
  EXPECT_EQ(first.Take("connected").size(), 1u);
  Send(first, Hello(user, token));
  auto again = first.Take();
  ASSERT_EQ(again.size(), 1u);
  // The repeated hello has valid credentials, so the refusal is about the connection's state, and
  // the link stays open.
  EXPECT_EQ(again[0]["code"], static_cast<int>(ErrorCode::AlreadyConnected));
  EXPECT_FALSE(first.closed);
}

TEST_F(AdmissionTest, ABanEndsThePlayersConnectionAndKeepsItOutUntilLifted) {
  auto [user, token] = Account("device-a");
  Peer& first = Open();
  Send(first, Hello(user, token));
  EXPECT_EQ(first.Take("connected").size(), 1u);

  // The ban is set in the backend, yet the open connection must end without another message from
  // the player or a call to Sweep.
  ASSERT_TRUE(backend_->SetBanned(user, true).ok());
  auto ended = first.Take("error");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0]["code"], static_cast<int>(ErrorCode::AccountBanned));
  EXPECT_TRUE(first.closed);
  Peer& second = Open();
  // The token is the same one that was admitted before, so only the ban can explain the refusal.
  Send(second, Hello(user, token));
  auto refused = second.Take();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["code"], static_cast<int>(ErrorCode::AccountBanned));
  EXPECT_TRUE(second.closed);

  ASSERT_TRUE(backend_->SetBanned(user, false).ok());
  Peer& third = Open();
  Send(third, Hello(user, token));
  EXPECT_EQ(third.Take("connected").size(), 1u);
}

TEST_F(AdmissionTest, AListOfBansFromTheStoreReplacesTheOldOne) {
  auto [alice, alice_token] = Account("device-alice");
  auto [bob, bob_token] = Account("device-bob");
  Peer& a = Open();
  Send(a, Hello(alice, alice_token));
  EXPECT_EQ(a.Take("connected").size(), 1u);
  relay_->ReplaceBans({alice});
  EXPECT_TRUE(a.closed);
  // The new list names only Bob. Alice must get in again with her old token, which would fail if
  // the relay added the lists together.
  relay_->ReplaceBans({bob});
  Peer& again = Open();
  Send(again, Hello(alice, alice_token));
  EXPECT_EQ(again.Take("connected").size(), 1u);
  Peer& b = Open();
  Send(b, Hello(bob, bob_token));
  EXPECT_EQ(b.Take("error").size(), 1u);
  EXPECT_TRUE(b.closed);
}

TEST_F(AdmissionTest, AConnectionThatDoesNotAuthenticateInTimeIsDropped) {
  struct Case {
    const char* what;
    std::chrono::milliseconds wait;
    bool dropped;
  };
  const auto deadline = std::chrono::milliseconds(options_.limits.auth_deadline_ms);
  // The two cases sit 10 ms either side of the configured deadline, so a limit applied too early
  // or too late by more than that is noticed.
  for (Case c : {Case{"just inside the deadline", deadline - std::chrono::milliseconds(10), false},
                 Case{"past the deadline", deadline + std::chrono::milliseconds(10), true}}) {
    SCOPED_TRACE(c.what);
    Peer& peer = Open();
    Advance(c.wait);
    relay_->Sweep();
    EXPECT_EQ(peer.closed, c.dropped);
    auto told = peer.Take("error");
    ASSERT_EQ(told.size(), c.dropped ? 1u : 0u);
    if (c.dropped) {
      EXPECT_EQ(told[0]["code"], static_cast<int>(ErrorCode::AuthenticationTimeout));
    }
    // The first case leaves its connection open; twice the deadline puts it well past its limit,
    // so this sweep removes it.
    Advance(deadline * 2);
    relay_->Sweep();  // whatever is left over goes before the next case
  }
}

TEST_F(AdmissionTest, AnAdmittedConnectionOutlivesTheDeadline) {
  Peer& peer = Player("device-a");
  // Ten times the deadline passes in silence: once a player is admitted, the authentication limit
  // must no longer apply.
  Advance(std::chrono::milliseconds(options_.limits.auth_deadline_ms * 10));
  relay_->Sweep();
  EXPECT_FALSE(peer.closed);
}

// The newer connection wins: a phone whose link died unnoticed comes back at once.
TEST_F(AdmissionTest, TheSamePlayerConnectingAgainEndsTheOlderConnection) {
  auto [user, token] = Account("device-a");
  Peer& other = Player("device-b");
  Peer& older = Open();
  Send(older, Hello(user, token));
  EXPECT_EQ(older.Take("connected").size(), 1u);
  Create(older, "saloon");
  Join(other, "saloon");
  // Empties the inbox of what creating and joining produced, so that later reads concern the
  // takeover.
  other.Take();

  Peer& newer = Open();
  Send(newer, Hello(user, token));
  EXPECT_EQ(newer.Take("connected").size(), 1u);
  auto ended = older.Take("error");
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended[0]["code"], static_cast<int>(ErrorCode::Replaced));
  EXPECT_TRUE(older.closed);
  EXPECT_FALSE(newer.closed);
  // The replaced connection also gives up its seat, so the other player in the room hears exactly
  // one departure.
  EXPECT_EQ(other.Take("player_left").size(), 1u);
  // Two players, not three connections: the newer link and device-b.
  EXPECT_EQ(relay_->PlayersOnline(), 2u);
}

TEST_F(AdmissionTest, AFloodingConnectionIsDroppedAndOtherRoomsCarryOn) {
  Peer& flooder = Player("device-flood");
  Peer& a = Player("device-a");
  Peer& b = Player("device-b");
  Create(a, "quiet");
  Join(b, "quiet");
  a.Take();
  Create(flooder, "loud");
  const int burst = static_cast<int>(options_.limits.message_burst);
  // Sends at most burst + 2 messages without moving the clock, so no budget is regained in
  // between; the loop ends early once the relay closes the link.
  for (int i = 0; i <= burst + 1 && !flooder.closed; ++i) {
    Send(flooder, Rpc("Spam", {i}, false));
  }
  EXPECT_TRUE(flooder.closed);
  auto told = flooder.Take("error");
  ASSERT_FALSE(told.empty());
  // The last error is compared because earlier ones may have come before it.
  EXPECT_EQ(told.back()["code"], static_cast<int>(ErrorCode::TooManyMessages));

  Send(a, Rpc("Hello", {1}, false));
  auto heard = b.Take("rpc");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0]["method"], "Hello");
}

TEST_F(AdmissionTest, ASteadySenderWithinItsRateIsNeverDropped) {
  Peer& a = Player("device-a");
  Peer& b = Player("device-b");
  Create(a, "saloon");
  Join(b, "saloon");
  // The cast cuts the fraction off and the added millisecond makes up for it, so the gap stays
  // longer than the rate requires. At 30 messages a second, 33.3 becomes 33 and then 34 ms.
  const auto gap = std::chrono::milliseconds(static_cast<int>(1000.0 / options_.limits.messages_per_second) + 1);
  // Three times the burst is more than the initial allowance could cover, so the test passes only
  // if the budget refills with time.
  for (int i = 0; i < 3 * static_cast<int>(options_.limits.message_burst); ++i) {
    Advance(gap);
    Send(a, Rpc("Step", {i}, false));
  }
  EXPECT_FALSE(a.closed);
  // Staying connected is not enough: the count also shows that no message was silently dropped.
  EXPECT_EQ(b.Take("rpc").size(), 3 * static_cast<std::size_t>(options_.limits.message_burst));
}

}  // namespace
}  // namespace dustup::services::relay::testing
