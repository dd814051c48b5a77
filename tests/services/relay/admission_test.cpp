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
    Peer& peer = Open();
    Send(peer, c.hello);
    auto replies = peer.Take();
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies[0]["type"], "error");
    EXPECT_EQ(replies[0]["op"], "connect");
    EXPECT_EQ(replies[0]["code"], static_cast<int>(c.code));
    EXPECT_TRUE(peer.closed);
    // The relay let go of the connection: whatever else it sends goes nowhere.
    Send(peer, {{"type", "join_lobby"}});
    EXPECT_TRUE(peer.Take().empty());
  }
  EXPECT_EQ(relay_->PlayersOnline(), 0u);
  for (const std::string& line : log_) {
    EXPECT_EQ(line.find(alice_token), std::string::npos) << "a token reached the log: " << line;
  }
}

TEST_F(AdmissionTest, NothingButAPingIsServedBeforeAdmission) {
  Peer& peer = Open();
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
  EXPECT_FALSE(peer.closed);
}

TEST_F(AdmissionTest, ABannedPlayersTokenStopsWorkingAndASecondHelloIsRefused) {
  auto [user, token] = Account("device-a");
  Peer& first = Open();
  Send(first, Hello(user, token));
  EXPECT_EQ(first.Take("connected").size(), 1u);
  Send(first, Hello(user, token));
  auto again = first.Take();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]["code"], static_cast<int>(ErrorCode::AlreadyConnected));

  ASSERT_TRUE(backend_->SetBanned(user, true).ok());
  Peer& second = Open();
  Send(second, Hello(user, token));
  auto refused = second.Take();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["code"], static_cast<int>(ErrorCode::InvalidAuthentication));
}

}  // namespace
}  // namespace dustup::services::relay::testing
