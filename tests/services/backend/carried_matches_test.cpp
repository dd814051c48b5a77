#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "services/backend/backend_core.h"
#include "tests/services/backend/backend_fixture.h"
#include "tests/services/backend/postgres_schema.h"

// The relay's matches as the store keeps them through a server that stops without
// warning: a verdict's prize paid once, a match cut short given back its fees once.
namespace dustup::services::backend::testing {
namespace {

using Kind = MatchEvent::Kind;

constexpr std::int64_t kStart = 1000;  // the title's initial silver
constexpr std::int64_t kFee = 50;      // Newbie's fee and prize
constexpr std::int64_t kPrize = 100;

// A core on a file (or, in a PostgreSQL run, a schema of its own) that can be closed and
// opened again on the same store. Closing drops whatever the core kept in memory, as a
// server killed outright does.
class CarriedMatchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PostgresRun()) {
      const std::string server = PostgresServer();
      if (server.empty()) GTEST_SKIP() << kWithoutPostgres;
      postgres_ = std::make_unique<PostgresSchema>(server);
      ASSERT_TRUE(postgres_->error().empty()) << postgres_->error();
      database_ = postgres_->url();
    } else {
      database_ = (dir_.path() / "backend.sqlite3").string();
    }
    Reopen();
    ann_ = Login("ann-device", &ann_id_);
    bob_ = Login("bob-device", &bob_id_);
  }

  void Reopen() {
    core_.reset();
    BackendOptions options;
    options.database_path = database_;
    options.clock = clock_;
    options.content_dir = BackendOptions::DefaultContentDirectory();
    options.board_poll = std::chrono::milliseconds(0);
    options.carrier = carrier_;
    options.log = [](const std::string&) {};
    auto opened = BackendCore::Open(options);
    ASSERT_TRUE(opened.ok()) << DescribeError(opened.error());
    core_ = std::move(opened).value();
    EconomyOptions economy;
    economy.server_counts_statistics = true;
    economy.prize_grace = std::chrono::seconds(30);
    core_->SetEconomy(economy);
  }

  std::string Login(const std::string& device, std::string* id) {
    auto login = core_->LoginWithDevice({device, true});
    EXPECT_TRUE(login.ok());
    *id = login->player_id;
    return login->session_ticket;
  }

  void Tell(Kind kind, const std::string& room, std::function<void(MatchEvent&)> more = {}) {
    MatchEvent event;
    event.kind = kind;
    event.room = room;
    event.players = {ann_id_, bob_id_};
    event.properties = {{"n", "n"}};
    event.scene = 1;
    if (more) more(event);
    core_->RecordMatch(event);
  }

  // A Newbie match in `room` that both paid for.
  void BothPay(const std::string& room) {
    Tell(Kind::Formed, room);
    ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", 50, "EntryFee", "Newbie", room}).ok());
    ASSERT_TRUE(core_->SubtractVirtualCurrency(bob_, {"CH", 50, "EntryFee", "Newbie", room}).ok());
  }

  void AnnKillsBob(const std::string& room) {
    Tell(Kind::Verdict, room, [&](MatchEvent& e) {
      e.winner = ann_id_;
      e.how = "lethal_hit";
    });
    core_->SettleMatches(false);  // counted and on record; the prize waits for ann's claim
  }

  std::int64_t Silver(const std::string& ticket) { return core_->GetInventory(ticket)->balances.at("CH"); }

  std::size_t Entries(const std::string& id, const std::string& reason) {
    auto ledger = core_->RecentLedger(id, 100);
    std::size_t count = 0;
    for (const LedgerEntry& entry : *ledger) count += entry.reason == reason ? 1 : 0;
    return count;
  }

  TempDir dir_;
  std::unique_ptr<PostgresSchema> postgres_;
  std::string database_;
  std::string carrier_ = "server-a";  // the server whose relay carried the matches
  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::unique_ptr<BackendCore> core_;
  std::string ann_, bob_, ann_id_, bob_id_;
};

TEST_F(CarriedMatchesTest, AMatchCutShortBeforeAnyVerdictGivesBackEachFeeOnce) {
  BothPay("room-1");
  EXPECT_EQ(Silver(ann_), kStart - kFee);
  for (int start = 0; start < 2; ++start) {  // a second start finds nothing more owed
    Reopen();
    EXPECT_EQ(Silver(ann_), kStart);
    EXPECT_EQ(Silver(bob_), kStart);
    EXPECT_EQ(Entries(ann_id_, "EntryFeeRefund"), 1u);
    EXPECT_EQ(Entries(bob_id_, "EntryFeeRefund"), 1u);
  }
  EXPECT_EQ(Entries(ann_id_, "MatchPrize"), 0u);
}

// Servers on one store each settle only what their own relay carried: a start of another
// server, or of the admin tool, leaves a match that may still be played elsewhere alone.
TEST_F(CarriedMatchesTest, AnotherServerOrTheAdminToolStartingLeavesTheMatchAlone) {
  BothPay("room-1");
  for (const char* other : {"server-b", ""}) {
    carrier_ = other;
    Reopen();
    EXPECT_EQ(Silver(ann_), kStart - kFee) << "started as \"" << other << "\"";
    EXPECT_EQ(Entries(ann_id_, "EntryFeeRefund"), 0u);
  }
  carrier_ = "server-a";
  Reopen();
  EXPECT_EQ(Silver(ann_), kStart);
  EXPECT_EQ(Silver(bob_), kStart);
}

TEST_F(CarriedMatchesTest, OnlyTheFeesTakenAreGivenBack) {
  Tell(Kind::Formed, "room-1");
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", 50, "EntryFee", "Newbie", "room-1"}).ok());
  Reopen();
  EXPECT_EQ(Silver(ann_), kStart);
  EXPECT_EQ(Silver(bob_), kStart);
  EXPECT_EQ(Entries(bob_id_, "EntryFeeRefund"), 0u);
}

TEST_F(CarriedMatchesTest, AVerdictUnpaidAtTheStopIsPaidOnceAtTheNextStart) {
  BothPay("room-1");
  AnnKillsBob("room-1");
  EXPECT_EQ(Silver(ann_), kStart - kFee);  // ann's claim never came
  for (int start = 0; start < 2; ++start) {
    Reopen();
    EXPECT_EQ(Silver(ann_), kStart - kFee + kPrize);
    EXPECT_EQ(Silver(bob_), kStart - kFee);  // a decided match keeps the loser's fee
    EXPECT_EQ(Entries(ann_id_, "MatchPrize"), 1u);
    EXPECT_EQ(Entries(bob_id_, "EntryFeeRefund"), 0u);
  }
  // The phone's late claim is answered as a claim of a prize the server paid: refused,
  // nothing paid twice.
  auto late = core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-1"});
  ASSERT_FALSE(late.ok());
  EXPECT_NE(late.error().message.find("paid already"), std::string::npos) << late.error().message;
  EXPECT_EQ(Silver(ann_), kStart - kFee + kPrize);
}

TEST_F(CarriedMatchesTest, AClaimedPrizeIsNeitherPaidAgainNorRefundedAfterAStop) {
  BothPay("room-1");
  AnnKillsBob("room-1");
  ASSERT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-1"}).ok());
  Reopen();
  EXPECT_EQ(Silver(ann_), kStart - kFee + kPrize);
  EXPECT_EQ(Silver(bob_), kStart - kFee);
  EXPECT_EQ(Entries(ann_id_, "MatchPrize"), 1u);
  EXPECT_EQ(Entries(ann_id_, "EntryFeeRefund") + Entries(bob_id_, "EntryFeeRefund"), 0u);
}

TEST_F(CarriedMatchesTest, ARoomFilledAgainWithoutAVerdictGivesBackTheLastMatchsFees) {
  BothPay("room-1");
  clock_->Advance(std::chrono::seconds(5));
  BothPay("room-1");  // the relay filled the room again; its first match never ended
  core_->SettleMatches(false);
  EXPECT_EQ(Silver(ann_), kStart - kFee);
  EXPECT_EQ(Silver(bob_), kStart - kFee);
  EXPECT_EQ(Entries(ann_id_, "EntryFeeRefund"), 1u);
  AnnKillsBob("room-1");
  ASSERT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-1"}).ok());
  Reopen();  // the second match was settled: nothing more is owed
  EXPECT_EQ(Silver(ann_), kStart - kFee + kPrize);
  EXPECT_EQ(Silver(bob_), kStart - kFee);
}

TEST_F(CarriedMatchesTest, APhoneDroppedByAStoppingServerWalksNobodyOverAndTheFeesGoBack) {
  BothPay("room-1");
  core_->StopCarrying();
  Tell(Kind::Left, "room-1", [&](MatchEvent& e) { e.leaver = bob_id_; });
  core_->SettleMatches(false);
  for (int start = 0; start < 2; ++start) {
    EXPECT_EQ(Silver(ann_), kStart);
    EXPECT_EQ(Silver(bob_), kStart);
    EXPECT_EQ(Entries(ann_id_, "MatchPrize"), 0u);
    EXPECT_EQ(Entries(ann_id_, "EntryFeeRefund"), 1u);
    Reopen();
  }
}

}  // namespace
}  // namespace dustup::services::backend::testing
