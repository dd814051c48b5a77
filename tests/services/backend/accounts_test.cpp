/*
 * Tests the account side of the backend core: device logins, session tickets, bans, display names
 * and account lookups. Most cases use one core from BackendFixture, log a device in and act
 * through the ticket they get. The later fixture opens several cores on one SQLite file to see
 * what they share and how soon one notices another's change. Time moves only when a test advances
 * the manual clock, so expiry and delayed writes can be checked exactly.
 */
#include <gtest/gtest.h>

#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

using AccountsTest = BackendFixture;

TEST_F(AccountsTest, SameDeviceLogsIntoOneAccount) {
  auto first = core_->LoginWithDevice({"device-a", true});
  // Creation is allowed here as well, so it is the known device that prevents a second account,
  // not the flag.
  auto second = core_->LoginWithDevice({"device-a", true});
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(second.ok());
  EXPECT_TRUE(first->newly_created);
  EXPECT_FALSE(second->newly_created);
  EXPECT_EQ(first->player_id, second->player_id);
  EXPECT_NE(first->session_ticket, second->session_ticket);
  // Both sessions act as the same player.
  ASSERT_TRUE(core_->AddVirtualCurrency(first->session_ticket, "CH", 5).ok());
  // 1000 from the initial deposit plus the 5 added through the first ticket. The second login did
  // not end the first session.
  EXPECT_EQ(Balance(second->session_ticket, "CH"), 1005);
}

TEST_F(AccountsTest, TwoDevicesGetTwoAccounts) {
  std::string a, b;
  NewPlayer("device-a", &a);
  NewPlayer("device-b", &b);
  EXPECT_FALSE(a.empty());
  EXPECT_NE(a, b);
}

TEST_F(AccountsTest, NewAccountStartsWithTheInitialDeposits) {
  std::string ticket = NewPlayer("device-a");
  EXPECT_EQ(Balance(ticket, "CH"), 1000);
  EXPECT_EQ(Balance(ticket, "GD"), 5);
}

TEST_F(AccountsTest, UnknownDeviceWithoutCreationIsAccountNotFound) {
  // The second member says whether an account may be created. With false, an unknown device is an
  // error rather than a new player.
  auto login = core_->LoginWithDevice({"device-x", false});
  ASSERT_FALSE(login.ok());
  EXPECT_EQ(login.error().code, ErrorCode::AccountNotFound);
}

TEST_F(AccountsTest, MalformedDeviceIdsAreRefused) {
  // An empty id, one of 300 characters and one with a line break. Creation is allowed each time,
  // so the refusal can only be about the id.
  for (const std::string& device : {std::string(), std::string(300, 'x'), std::string("a\nb")}) {
    auto login = core_->LoginWithDevice({device, true});
    ASSERT_FALSE(login.ok()) << device;
    EXPECT_EQ(login.error().code, ErrorCode::InvalidArgument);
  }
}

TEST_F(AccountsTest, BannedAccountCannotLogInOrUseItsSession) {
  std::string player;
  std::string ticket = NewPlayer("device-a", &player);
  ASSERT_TRUE(core_->SetBanned(player, true).ok());

  auto login = core_->LoginWithDevice({"device-a", true});
  ASSERT_FALSE(login.ok());
  EXPECT_EQ(login.error().code, ErrorCode::AccountBanned);
  // This ticket was issued before the ban, so a ban has to be checked on use and not just at
  // login.
  auto spend = core_->SubtractVirtualCurrency(ticket, "CH", 10);
  ASSERT_FALSE(spend.ok());
  EXPECT_EQ(spend.error().code, ErrorCode::AccountBanned);

  ASSERT_TRUE(core_->SetBanned(player, false).ok());
  auto again = core_->LoginWithDevice({"device-a", false});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->player_id, player);
  // Lifting the ban brings back the same account, and the full 1000 shows that the refused spend
  // took nothing.
  EXPECT_EQ(Balance(again->session_ticket, "CH"), 1000);
}

TEST_F(AccountsTest, BanningAnUnknownPlayerIsAccountNotFound) {
  auto result = core_->SetBanned("NOSUCHPLAYER", true);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().code, ErrorCode::AccountNotFound);
}

TEST_F(AccountsTest, TicketsExpire) {
  std::string ticket = NewPlayer("device-a");
  clock_->Advance(std::chrono::hours(23));
  EXPECT_TRUE(core_->GetInventory(ticket).ok());
  // 25 hours after the login in total. The successful call at 23 hours did not extend the ticket,
  // or it would still be valid now.
  clock_->Advance(std::chrono::hours(2));
  auto late = core_->GetInventory(ticket);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error().code, ErrorCode::InvalidSessionTicket);
}

TEST_F(AccountsTest, ForgedOrEmptyTicketsAreRefused) {
  std::string ticket = NewPlayer("device-a");
  std::string forged = ticket;
  // Picks a letter that differs from the present one, so the forged ticket can never equal the
  // real one.
  forged[0] = forged[0] == 'a' ? 'b' : 'a';
  for (const std::string& bad : {std::string(), forged, std::string("not-a-ticket")}) {
    auto result = core_->AddVirtualCurrency(bad, "CH", 100);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::InvalidSessionTicket);
  }
  // None of the three refused deposits may have reached the account.
  EXPECT_EQ(Balance(ticket, "CH"), 1000);
}

TEST_F(AccountsTest, ATicketActsOnlyForItsOwnPlayer) {
  std::string alice_id, bob_id;
  std::string alice = NewPlayer("device-alice", &alice_id);
  std::string bob = NewPlayer("device-bob", &bob_id);

  // Alice changes one thing of each kind: balance, player data, statistics and name. Bob's account
  // must afterwards look like a new one in all four.
  ASSERT_TRUE(core_->SubtractVirtualCurrency(alice, "CH", 400).ok());
  ASSERT_TRUE(
      core_->UpdatePlayerData(alice, {{{"CGID", "gun_gold"}}, {}, DataPermission::Public}).ok());
  ASSERT_TRUE(core_->UpdateStatistics(alice, {{"Kills", 9}}).ok());
  ASSERT_TRUE(core_->UpdateDisplayName(alice, "Alice").ok());

  EXPECT_EQ(Balance(bob, "CH"), 1000);
  auto bob_data = core_->GetPlayerData(bob, {});
  ASSERT_TRUE(bob_data.ok());
  // Alice's entry was stored as public, yet a read of Bob's own data must not bring it in.
  EXPECT_TRUE(bob_data->empty());
  auto bob_stats = core_->GetStatistics(bob, {});
  ASSERT_TRUE(bob_stats.ok());
  EXPECT_TRUE(bob_stats->empty());
  // With neither an id nor a name in the request, the answer is about the ticket's own player.
  auto bob_info = core_->GetAccountInfo(bob, {});
  ASSERT_TRUE(bob_info.ok());
  EXPECT_EQ(bob_info->player_id, bob_id);
  EXPECT_EQ(bob_info->display_name, "");
}

TEST_F(AccountsTest, DisplayNamesAreUniqueWithoutRegardToCase) {
  std::string alice = NewPlayer("device-alice");
  std::string bob = NewPlayer("device-bob");
  ASSERT_TRUE(core_->UpdateDisplayName(alice, "Gunslinger").ok());

  for (const char* taken : {"Gunslinger", "gunslinger", "GUNSLINGER"}) {
    auto result = core_->UpdateDisplayName(bob, taken);
    ASSERT_FALSE(result.ok()) << taken;
    EXPECT_EQ(result.error().code, ErrorCode::NameNotAvailable);
  }
  // Keeping one's own name is no clash, and a freed name can be taken.
  EXPECT_TRUE(core_->UpdateDisplayName(alice, "Gunslinger").ok());
  // Renaming frees the old name at once, so Bob can take it in the next call.
  ASSERT_TRUE(core_->UpdateDisplayName(alice, "Quickdraw").ok());
  auto taken = core_->UpdateDisplayName(bob, "Gunslinger");
  ASSERT_TRUE(taken.ok());
  EXPECT_EQ(taken.value(), "Gunslinger");
}

TEST_F(AccountsTest, DisplayNameLengthIsCountedInCharacters) {
  std::string ticket = NewPlayer("device-a");
  struct Case {
    std::string name;
    bool accepted;
  };
  // Both edges are tried from both sides: 2 characters are too few and 3 enough, 25 are accepted
  // and 26 not. A control character is refused at a valid length. In the last name, 0xC3 opens a
  // two-byte sequence, but 0x28 cannot continue one.
  const Case cases[] = {
      {"ab", false},
      {"abc", true},
      {std::string(25, 'x'), true},
      {std::string(26, 'x'), false},
      {"\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", true},  // four Arabic letters, eight bytes
      {"bad\x01name", false},
      {"\xC3\x28\x41\x42", false},  // not UTF-8
  };
  for (const Case& c : cases) {
    auto result = core_->UpdateDisplayName(ticket, c.name);
    EXPECT_EQ(result.ok(), c.accepted) << c.name;
    if (!c.accepted) {
      EXPECT_EQ(result.error().code, ErrorCode::InvalidArgument);
    }
  }
}

TEST_F(AccountsTest, AccountInfoByIdAndByDisplayName) {
  std::string alice_id;
  std::string alice = NewPlayer("device-alice", &alice_id);
  std::string bob = NewPlayer("device-bob");
  ASSERT_TRUE(core_->UpdateDisplayName(alice, "Alice").ok());

  // The request holds an id and a display name, and filling in either is enough. Bob is the one
  // asking, so another player's account can be looked up.
  auto by_name = core_->GetAccountInfo(bob, {"", "Alice"});
  ASSERT_TRUE(by_name.ok());
  EXPECT_EQ(by_name->player_id, alice_id);
  auto by_id = core_->GetAccountInfo(bob, {alice_id, ""});
  ASSERT_TRUE(by_id.ok());
  EXPECT_EQ(by_id->display_name, "Alice");

  for (const AccountInfoRequest& missing :
       {AccountInfoRequest{"", "Nobody"}, AccountInfoRequest{"0000000000000000", ""}}) {
    auto result = core_->GetAccountInfo(bob, missing);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().code, ErrorCode::AccountNotFound);
  }
}

TEST_F(AccountsTest, CombinedInfoOfAComputerOpponent) {
  std::string ticket = NewPlayer("device-a");
  CombinedInfoRequest request;
  // No login in this test created this player, and it is still found together with its profile,
  // data and statistics.
  request.player_id = "AITEST0000000001";
  request.profile = request.statistics = request.currencies = true;
  request.account_info = request.player_data = request.inventory = true;
  auto info = core_->GetCombinedInfo(ticket, request);
  ASSERT_TRUE(info.ok()) << DescribeError(info.error());
  ASSERT_TRUE(info->profile.has_value());
  EXPECT_EQ(info->profile->display_name, "Test Bot");
  ASSERT_TRUE(info->player_data.has_value());
  EXPECT_EQ(info->player_data->at("CGID").value, "gun_silver");
  EXPECT_EQ(info->player_data->at("accuracyprop").value, "0.6");
  ASSERT_TRUE(info->statistics.has_value());
  ASSERT_EQ(info->statistics->size(), 1u);
  EXPECT_EQ(info->statistics->front().value, 7);
  // Parts that were asked for come back set, whatever they contain.
  EXPECT_TRUE(info->inventory.has_value());
  EXPECT_TRUE(info->currencies.has_value());

  // No part is requested, yet an unknown player is still an error and not an empty answer.
  CombinedInfoRequest nobody;
  nobody.player_id = "NOSUCHPLAYER";
  auto missing = core_->GetCombinedInfo(ticket, nobody);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().code, ErrorCode::AccountNotFound);
}

TEST_F(AccountsTest, CombinedInfoAsksOnlyForTheNamedParts) {
  std::string ticket = NewPlayer("device-a");
  CombinedInfoRequest request;
  request.statistics = true;
  request.statistic_names = {"Kills"};
  auto info = core_->GetCombinedInfo(ticket, request);
  ASSERT_TRUE(info.ok());
  // A new player has no statistics, so this shows that a requested part with nothing in it is
  // present but empty. Only parts that were not requested are left unset.
  EXPECT_TRUE(info->statistics.has_value());
  EXPECT_FALSE(info->profile.has_value());
  EXPECT_FALSE(info->player_data.has_value());
  EXPECT_FALSE(info->inventory.has_value());
}

}  // namespace
}  // namespace dustup::services::backend::testing

namespace dustup::services::backend::testing {
namespace {

// Two servers on one store file, as the admin tool and dustup-server are.
class SharedStoreTest : public ::testing::Test {
 protected:
  // Each call opens another core on the same file and clock. An empty secret means none is
  // configured. On failure the result is null, after the check has recorded it.
  std::unique_ptr<BackendCore> Open(const std::string& session_secret = "") {
    BackendOptions options;
    options.database_path = (dir_.path() / "backend.sqlite3").string();
    options.clock = clock_;
    options.session_secret = session_secret;
    options.log = [](const std::string&) {};
    auto core = BackendCore::Open(options);
    EXPECT_TRUE(core.ok());
    return core.ok() ? std::move(core).value() : nullptr;
  }

  // Reads the column through a store of its own, so it sees what is in the file and not what a
  // server still holds in memory. -1 means no login time is stored, -2 that there is no such
  // account.
  std::int64_t LastLoginMillis(const std::string& player) {
    auto store = std::make_unique<Store>((dir_.path() / "backend.sqlite3").string());
    Store::Transaction transaction(*store, Store::Mode::Read);
    Statement row = store->Query(
        "SELECT COALESCE(last_login_at, -1) FROM accounts WHERE player_id = ?", player);
    return row.Step() ? row.Int(0) : -2;
  }

  // The servers are locals of the test bodies, so they close before the directory and clock they
  // share are destroyed.
  TempDir dir_;
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
};

TEST_F(SharedStoreTest, ATicketIsHonouredByEveryServerWithTheSameSecretOnly) {
  const std::string secret(40, 's');
  auto first = Open(secret);
  auto login = first->LoginWithDevice({"device-a", true});
  ASSERT_TRUE(login.ok());
  // The first server is still open here: the ticket is honoured by a core that did not issue it,
  // on the strength of the equal secret.
  auto same = Open(secret);
  EXPECT_TRUE(same->GetInventory(login->session_ticket).ok());
  auto other = Open(std::string(40, 'o'));
  auto refused = other->GetInventory(login->session_ticket);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().code, ErrorCode::InvalidSessionTicket);
  // Without a configured secret, the store's own survives a restart.
  auto unconfigured = Open();
  auto kept = unconfigured->LoginWithDevice({"device-a", false});
  ASSERT_TRUE(kept.ok());
  // Closed before the next Open, so the secret that accepts the ticket can only have come from the
  // file.
  unconfigured.reset();
  EXPECT_TRUE(Open()->GetInventory(kept->session_ticket).ok());
}

TEST_F(SharedStoreTest, ABanFromAnotherProcessStopsLoginsAtOnceAndTicketsWithinASecond) {
  auto server = Open();
  auto login = server->LoginWithDevice({"device-a", true});
  ASSERT_TRUE(login.ok());
  auto admin = Open();
  ASSERT_TRUE(admin->SetBanned(login->player_id, true).ok());

  // No time has passed since the ban, so a login has to look at the store itself.
  auto again = server->LoginWithDevice({"device-a", false});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, ErrorCode::AccountBanned);
  // A server may go on honouring a known ticket for up to a second after another process changes
  // the ban. The clock is moved past that before the check, and again after the ban is lifted.
  clock_->Advance(std::chrono::seconds(1));
  auto spend = server->SubtractVirtualCurrency(login->session_ticket, "CH", 1);
  ASSERT_FALSE(spend.ok());
  EXPECT_EQ(spend.error().code, ErrorCode::AccountBanned);

  ASSERT_TRUE(admin->SetBanned(login->player_id, false).ok());
  clock_->Advance(std::chrono::seconds(1));
  EXPECT_TRUE(server->GetInventory(login->session_ticket).ok());
}

TEST_F(SharedStoreTest, ReturningLoginsHaveTheirLastLoginWrittenInOneGoLater) {
  auto server = Open();
  auto created = server->LoginWithDevice({"device-a", true});
  ASSERT_TRUE(created.ok());
  const std::int64_t registered = LastLoginMillis(created->player_id);
  // Creating an account stores its login time right away; only later logins are held back.
  EXPECT_EQ(registered, ToUnixMillis(clock_->Now()));

  clock_->Advance(std::chrono::seconds(10));
  ASSERT_TRUE(server->LoginWithDevice({"device-a", false}).ok());
  EXPECT_EQ(LastLoginMillis(created->player_id), registered) << "written at once";
  // Taken before the server closes, and 10 seconds after registration. Since the clock then stands
  // still, it is the exact time the held-back write must carry.
  const std::int64_t returned = ToUnixMillis(clock_->Now());
  // Destroying the server has to write the login times it still holds.
  server.reset();
  EXPECT_EQ(LastLoginMillis(created->player_id), returned) << "lost when the server closed";
}

}  // namespace
}  // namespace dustup::services::backend::testing
