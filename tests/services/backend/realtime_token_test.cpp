/*
 * Issues realtime tokens through the backend core and checks when they verify: for the right
 * player, unaltered, unexpired and with no ban standing. A token starts with the player id, then a
 * separator and the expiry, and ends in a signature after the last dot; the altered tokens are cut
 * and joined along those bounds. The later cases reopen a core over one database file to see which
 * signing secret is in force after a restart.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

using RealtimeTokenTest = BackendFixture;

TEST_F(RealtimeTokenTest, TheRelayAcceptsATokenOnlyForItsOwnPlayer) {
  std::string alice_id, bob_id;
  std::string alice = NewPlayer("device-alice", &alice_id);
  NewPlayer("device-bob", &bob_id);
  auto token = core_->GetRealtimeToken(alice, "realtime-app");
  ASSERT_TRUE(token.ok());
  EXPECT_TRUE(core_->VerifyRealtimeToken(alice_id, token->token));
  EXPECT_FALSE(core_->VerifyRealtimeToken(bob_id, token->token));
  EXPECT_FALSE(core_->VerifyRealtimeToken("", token->token));
}

TEST_F(RealtimeTokenTest, AlteredTokensAreRefused) {
  std::string alice_id, bob_id;
  std::string alice = NewPlayer("device-alice", &alice_id);
  NewPlayer("device-bob", &bob_id);
  std::string token = core_->GetRealtimeToken(alice, "realtime-app")->token;
  std::string flipped = token;
  // Picks a digit that differs from the present last character, so the signature is sure to
  // change.
  flipped.back() = flipped.back() == '0' ? '1' : '0';
  // Puts Bob's id in front of Alice's expiry and signature; the signature has to cover the id for
  // this to be refused.
  std::string renamed = bob_id + token.substr(alice_id.size());
  std::string later = token;
  later[alice_id.size() + 1] = '9';  // a later expiry, same signature
  for (const std::string& bad : {flipped, renamed, later, std::string(), std::string("x.y.z"),
                                 token.substr(0, token.size() - 1)}) {
    EXPECT_FALSE(core_->VerifyRealtimeToken(alice_id, bad)) << bad;
    // Bob is tried too, because the renamed token carries his id and would fail for Alice on the
    // id alone.
    EXPECT_FALSE(core_->VerifyRealtimeToken(bob_id, bad)) << bad;
  }
}

TEST_F(RealtimeTokenTest, TokensExpireAndDieWithABan) {
  std::string alice_id;
  std::string alice = NewPlayer("device-alice", &alice_id);
  std::string token = core_->GetRealtimeToken(alice, "realtime-app")->token;
  clock_->Advance(std::chrono::hours(23));
  EXPECT_TRUE(core_->VerifyRealtimeToken(alice_id, token));
  ASSERT_TRUE(core_->SetBanned(alice_id, true).ok());
  EXPECT_FALSE(core_->VerifyRealtimeToken(alice_id, token));
  // The ban is lifted before the clock reaches 25 hours from issue, so a standing ban is not what
  // refuses the token at the end.
  ASSERT_TRUE(core_->SetBanned(alice_id, false).ok());
  clock_->Advance(std::chrono::hours(2));
  EXPECT_FALSE(core_->VerifyRealtimeToken(alice_id, token));
}

TEST_F(RealtimeTokenTest, ATokenNeedsASessionAndAnApplicationId) {
  std::string alice = NewPlayer("device-alice");
  auto no_session = core_->GetRealtimeToken("", "realtime-app");
  ASSERT_FALSE(no_session.ok());
  EXPECT_EQ(no_session.error().code, ErrorCode::InvalidSessionTicket);
  auto no_app = core_->GetRealtimeToken(alice, "");
  ASSERT_FALSE(no_app.ok());
  EXPECT_EQ(no_app.error().code, ErrorCode::InvalidArgument);
}

// Opens cores one after another on the same database path, with a shared clock and log, as a
// restart would.
class RealtimeSecretTest : public ::testing::Test {
 protected:
  std::unique_ptr<BackendCore> Open(const std::string& secret) {
    BackendOptions options;
    options.database_path = (dir_.path() / "backend.sqlite3").string();
    options.realtime_secret = secret;
    options.clock = clock_;
    options.log = [this](const std::string& line) { log_.push_back(line); };
    auto core = BackendCore::Open(options);
    EXPECT_TRUE(core.ok());
    // A failed open is recorded as a test failure and returned as nullptr, so callers check for
    // null before using the core.
    return core.ok() ? std::move(core).value() : nullptr;
  }

  TempDir dir_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::vector<std::string> log_;
};

TEST_F(RealtimeSecretTest, AGeneratedSecretIsKeptAcrossRestartsAndNeverLogged) {
  std::string player, token;
  {
    // The inner scope destroys this core before the next one opens the same file; only the strings
    // outside it survive.
    auto core = Open("");
    ASSERT_NE(core, nullptr);
    auto login = core->LoginWithDevice({"device-a", true});
    ASSERT_TRUE(login.ok());
    player = login->player_id;
    token = core->GetRealtimeToken(login->session_ticket, "realtime-app")->token;
  }
  auto reopened = Open("");
  ASSERT_NE(reopened, nullptr);
  EXPECT_TRUE(reopened->VerifyRealtimeToken(player, token));
  // The part after the last dot is searched for in the log lines of both cores.
  std::string signature = token.substr(token.rfind('.') + 1);
  for (const std::string& line : log_) EXPECT_EQ(line.find(signature), std::string::npos) << line;
}

TEST_F(RealtimeSecretTest, AConfiguredSecretWinsOverTheStoredOne) {
  std::string player, token;
  {
    auto core = Open("");
    ASSERT_NE(core, nullptr);
    auto login = core->LoginWithDevice({"device-a", true});
    player = login->player_id;
    token = core->GetRealtimeToken(login->session_ticket, "realtime-app")->token;
  }
  auto configured = Open("a-configured-secret-of-forty-characters!!");
  ASSERT_NE(configured, nullptr);
  // The clock has not moved since the token was issued, so the refusal comes from the changed
  // secret and not from expiry.
  EXPECT_FALSE(configured->VerifyRealtimeToken(player, token));
}

}  // namespace
}  // namespace dustup::services::backend::testing
