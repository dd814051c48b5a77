#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "services/backend/backend_core.h"
#include "services/backend/sandbox_payment_provider.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

using Kind = MatchEvent::Kind;
using Outcome = ReplayVerdict::Outcome;

// Stands in for the headless replay (tested with real duels in tests/replay) so the rules
// around it can be driven alone: a record reads "won 7" or "lost 7", the outcome and the
// seed the replay would reach.
class ScriptedReplayer : public DuelReplayer {
 public:
  ReplayVerdict Replay(const ComputerDuelClaim& claim) override {
    ++replays;
    std::istringstream in(claim.recording);
    std::string outcome;
    std::uint64_t seed = 0;
    in >> outcome >> seed;
    if (outcome == "won") return {Outcome::Won, seed, ""};
    if (outcome == "lost") return {Outcome::Lost, seed, "lost"};
    return {Outcome::Unreadable, seed, "not a record"};
  }
  int replays = 0;
};

// Phones against a core on the default title (Newbie: fee 50 CH, prize 100 CH, one
// round; Pro: fee 10 GD, prize 20 GD; three spins), with the checks on, told of matches
// as the relay tells it.
class EconomyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    BackendOptions options;
    options.clock = clock_;
    options.content_dir = BackendOptions::DefaultContentDirectory();
    options.log = [](const std::string&) {};
    auto opened = BackendCore::Open(options);
    ASSERT_TRUE(opened.ok()) << DescribeError(opened.error());
    core_ = std::move(opened).value();
    core_->SetPaymentProvider(payments_);
    core_->SetDuelReplayer(replayer_);
    ann_ = Login("ann-device", &ann_id_);
    bob_ = Login("bob-device", &bob_id_);
  }

  // Logging in again with the same device gives a new ticket for the same player, which the
  // spinner test relies on after moving the clock.
  std::string Login(const std::string& device, std::string* id) {
    auto login = core_->LoginWithDevice({device, true});
    EXPECT_TRUE(login.ok());
    *id = login->player_id;
    return login->session_ticket;
  }

  // Ann is listed first and plays the master. Scene -1 stands for the time before the duel and 1
  // for the duel itself. The callback runs last, so it can set or replace any field before the
  // event is recorded.
  void Tell(Kind kind, const std::string& room, int scene, std::function<void(MatchEvent&)> more = {}) {
    MatchEvent event;
    event.kind = kind;
    event.room = room;
    event.players = {ann_id_, bob_id_};
    event.properties = {{"n", "n"}};
    event.scene = scene;
    if (more) more(event);
    core_->RecordMatch(event);
  }

  // A Newbie match in `room` that both paid for and the master (ann) won.
  void AnnWinsNewbie(const std::string& room) {
    // The room must be formed before the fees that name it, and both fees paid before the verdict.
    // A failed ASSERT in here returns from this helper only; the calling test goes on.
    Tell(Kind::Formed, room, -1);
    ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", 50, "EntryFee", "Newbie", room}).ok());
    ASSERT_TRUE(core_->SubtractVirtualCurrency(bob_, {"CH", 50, "EntryFee", "Newbie", room}).ok());
    Tell(Kind::Verdict, room, 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  }

  Balances BalancesOf(const std::string& ticket) { return core_->GetInventory(ticket)->balances; }
  // The count stops at the limit of 1000, so growth beyond that would not show in ExpectRefused.
  std::size_t LedgerSize() { return core_->RecentLedger("", 1000)->size(); }

  // The request is refused and changes neither a balance nor the ledger.
  void ExpectRefused(const std::string& ticket, const CurrencyRequest& request, bool add = true,
                     const CurrencyProof& proof = {}) {
    const Balances before = BalancesOf(ticket);
    const std::size_t entries = LedgerSize();
    auto result = add ? core_->AddVirtualCurrency(ticket, request, proof)
                      : core_->SubtractVirtualCurrency(ticket, request);
    EXPECT_FALSE(result.ok()) << request.reason << " " << request.amount;
    if (!result.ok()) {
      EXPECT_FALSE(result.error().message.empty());
    }
    EXPECT_EQ(BalancesOf(ticket), before);
    EXPECT_EQ(LedgerSize(), entries);
  }

  // Stands for the phone writing its own mission record, so the core has to treat the contents as
  // the player's claim.
  void StoreMissions(const std::string& ticket, const std::string& json) {
    UpdateDataRequest update;
    update.data = {{"Missions", json}};
    update.permission = DataPermission::Public;
    ASSERT_TRUE(core_->UpdatePlayerData(ticket, update).ok());
  }

  // A custom room with these properties, formed by ann and bob, both paying its fee.
  void CustomRoomBothPaid(const std::string& room, std::map<std::string, std::string> properties, int fee) {
    Tell(Kind::Formed, room, -1, [&](MatchEvent& e) { e.properties = properties; });
    if (fee <= 0) return;
    ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", fee, "EntryFee", "CustomRoom", room}).ok());
    ASSERT_TRUE(core_->SubtractVirtualCurrency(bob_, {"CH", fee, "EntryFee", "CustomRoom", room}).ok());
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  std::shared_ptr<SandboxPaymentProvider> payments_ = std::make_shared<SandboxPaymentProvider>();
  std::shared_ptr<ScriptedReplayer> replayer_ = std::make_shared<ScriptedReplayer>();
  std::unique_ptr<BackendCore> core_;
  std::string ann_, bob_, ann_id_, bob_id_;
};

TEST_F(EconomyTest, AnHonestTwoPhoneMatchPaysItsWinnerOnceAndWritesTheLedger) {
  AnnWinsNewbie("room-1");
  // Taken after the fee, so the prize shows as a full 100 here although Ann gains only 50 over the
  // match.
  const Balances before = BalancesOf(ann_);
  auto paid = core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-1"});
  ASSERT_TRUE(paid.ok()) << DescribeError(paid.error());
  EXPECT_EQ(paid->balance, before.at("CH") + 100);
  auto ledger = core_->RecentLedger(ann_id_, 10);
  ASSERT_TRUE(ledger.ok());
  ASSERT_EQ(ledger->size(), 4u);  // newest first: the prize, the fee, the two opening balances
  EXPECT_EQ(ledger->front().reason, "MatchPrize");
  EXPECT_EQ(ledger->front().amount, 100);
  EXPECT_EQ(ledger->front().balance_after, paid->balance);
  EXPECT_EQ(ledger->at(1).reason, "EntryFee");
  EXPECT_EQ(ledger->at(1).amount, -50);
  EXPECT_EQ(ledger->back().reason, "InitialDeposit");
  // The same prize again is the doubled prize of one match.
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-1"});
}

// Summing a player's ledger gives back every balance, from the account's first moment.
TEST_F(EconomyTest, TheLedgerReplaysEveryBalance) {
  AnnWinsNewbie("room-1");
  ASSERT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-1"}).ok());
  for (const std::string& ticket : {ann_, bob_}) {
    const std::string& id = ticket == ann_ ? ann_id_ : bob_id_;
    auto ledger = core_->RecentLedger(id, 1000);
    ASSERT_TRUE(ledger.ok());
    Balances replayed;
    // Amounts are signed, so Ann's silver is her opening deposit, less 50, plus 100. The maps are
    // compared whole, so a currency with a balance but no ledger entry fails too. The limit must
    // stay above the number of entries, or the oldest would drop out of the sum.
    for (const LedgerEntry& entry : *ledger) replayed[entry.currency] += entry.amount;
    EXPECT_EQ(replayed, BalancesOf(ticket)) << id;
  }
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The flag picks the call: true adds, false subtracts.
struct HostileCase {
  const char* name;
  CurrencyRequest request;
  bool add;
};

class HostileClient : public EconomyTest, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileClient, IsRefusedWithNothingChanged) {
  AnnWinsNewbie("room-1");
  const HostileCase& c = GetParam();
  // Bob plays the hostile phone: he lost room-1.
  ExpectRefused(bob_, c.request, c.add);
}

// Several rows are wrong in one respect only. Bob paid for room-1 and asks for the right amount,
// but the verdict went to Ann. 1000 silver is what a real conversion gives, but no gold was taken
// for it. A fee of 1 names the right mode and currency but falls short of 50.
INSTANTIATE_TEST_SUITE_P(
    Economy, HostileClient,
    ::testing::Values(
        HostileCase{"InventedPrize", {"GD", 5000, "MatchPrize", "Pro", "room-9"}, true},
        HostileCase{"PrizeForALostMatch", {"CH", 100, "MatchPrize", "Newbie", "room-1"}, true},
        HostileCase{"NoReasonAtAll", {"CH", 100, "", "", ""}, true},
        HostileCase{"ComputerPrizeWithoutAFee", {"CH", 100, "MatchPrize", "Newbie", ""}, true},
        HostileCase{"ComputerPrizeAboveTheMode", {"GD", 200, "MatchPrize", "Pro", ""}, true},
        HostileCase{"UnknownGoldPack", {"GD", 999, "GoldPack", "", ""}, true},
        HostileCase{"SilverWithoutGoldTaken", {"CH", 1000, "Conversion", "", ""}, true},
        HostileCase{"SpinPrizeNotOnTheWheel", {"GD", 500, "SpinnerPrize", "", ""}, true},
        HostileCase{"FeeBelowTheMode", {"CH", 1, "EntryFee", "Newbie", ""}, false},
        HostileCase{"FeeInTheWrongCurrency", {"GD", 50, "EntryFee", "Newbie", ""}, false}),
    [](const ::testing::TestParamInfo<HostileCase>& param) { return std::string(param.param.name); });

TEST_F(EconomyTest, AFeeBelowTheRoomsFeeIsRefused) {
  Tell(Kind::Formed, "room-2", -1);
  ExpectRefused(bob_, {"CH", 10, "EntryFee", "Newbie", "room-2"}, false);
  // The refused 10 must not count as an attempt that closes the room to Bob: the full fee is still
  // taken.
  EXPECT_TRUE(core_->SubtractVirtualCurrency(bob_, {"CH", 50, "EntryFee", "Newbie", "room-2"}).ok());
}

TEST_F(EconomyTest, AWinnerWhoPaidNoFeeGetsNoPrize) {
  Tell(Kind::Formed, "room-3", -1);
  Tell(Kind::Verdict, "room-3", 1, [&](MatchEvent& e) { e.winner = bob_id_; });
  // The verdict names Bob and the amount is right, so the missing fee alone stands in the way.
  ExpectRefused(bob_, {"CH", 100, "MatchPrize", "Newbie", "room-3"});
}

TEST_F(EconomyTest, TheOneWhoStaysWinsWhenTheOtherLeavesTheDuel) {
  Tell(Kind::Formed, "room-4", -1);
  ASSERT_TRUE(core_->SubtractVirtualCurrency(bob_, {"CH", 50, "EntryFee", "Newbie", "room-4"}).ok());
  // No verdict is told in this test; the departure alone makes Bob the winner.
  Tell(Kind::Left, "room-4", 1, [&](MatchEvent& e) { e.leaver = ann_id_; });
  EXPECT_TRUE(core_->AddVirtualCurrency(bob_, {"CH", 100, "MatchPrize", "Newbie", "room-4"}).ok());
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-4"});
}

// Both paid, then one vanished before the duel's scene: the one who stays is owed the walk-over.
TEST_F(EconomyTest, TheOneWhoStaysWinsWhenTheOtherLeavesBeforeTheDuel) {
  Tell(Kind::Formed, "room-5", -1);
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", 50, "EntryFee", "Newbie", "room-5"}).ok());
  ASSERT_TRUE(core_->SubtractVirtualCurrency(bob_, {"CH", 50, "EntryFee", "Newbie", "room-5"}).ok());
  Tell(Kind::Left, "room-5", -1, [&](MatchEvent& e) { e.leaver = ann_id_; });
  EXPECT_TRUE(core_->AddVirtualCurrency(bob_, {"CH", 100, "MatchPrize", "Newbie", "room-5"}).ok());
  // Ann has paid here, unlike in the test above, so her refusal rests on having left and not on a
  // missing fee.
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-5"});
}

TEST_F(EconomyTest, TheRoundsDecideUnlessAVerdictCameFirst) {
  Tell(Kind::Formed, "room-5", -1);
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", 50, "EntryFee", "Newbie", "room-5"}).ok());
  ASSERT_TRUE(core_->SubtractVirtualCurrency(bob_, {"CH", 50, "EntryFee", "Newbie", "room-5"}).ok());
  // The master's counters say it won its one round, but crossing lethal hits went to bob.
  Tell(Kind::Rounds, "room-5", 1, [](MatchEvent& e) { e.master_rounds = 1; });
  // Newbie has one round, so the count just told would make Ann the winner. The verdict comes
  // after it and still decides, so only Bob is paid.
  Tell(Kind::Verdict, "room-5", 1, [&](MatchEvent& e) { e.winner = bob_id_; });
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-5"});
  EXPECT_TRUE(core_->AddVirtualCurrency(bob_, {"CH", 100, "MatchPrize", "Newbie", "room-5"}).ok());
}

// A claim for a room where none of the player's matches is known has no word on its way:
// it is refused at once, not after the whole wait. Claims for a match still being played
// wait for its end, but only so many at once, so they cannot take every worker.
TEST_F(EconomyTest, APrizeClaimWaitsOnlyForAKnownMatchAndOnlySoManyAtOnce) {
  EconomyOptions economy;
  economy.match_report_wait = std::chrono::seconds(20);
  core_->SetEconomy(economy);
  core_->SetPrizeClaimWaits({1, 1});
  using Steady = std::chrono::steady_clock;
  const auto asked = Steady::now();
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-never-played"});
  EXPECT_LT(Steady::now() - asked, std::chrono::seconds(5)) << "the claim was held for the relay's word";

  Tell(Kind::Formed, "room-w", -1);
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", 50, "EntryFee", "Newbie", "room-w"}).ok());
  ASSERT_TRUE(core_->SubtractVirtualCurrency(bob_, {"CH", 50, "EntryFee", "Newbie", "room-w"}).ok());
  std::optional<Result<CurrencyChange>> waited;
  std::thread waiting([&] { waited = core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-w"}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the claim above is waiting now
  for (const std::string* ticket : {&ann_, &bob_}) {
    const auto again = Steady::now();
    auto refused = core_->AddVirtualCurrency(*ticket, {"CH", 100, "MatchPrize", "Newbie", "room-w"});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, ErrorCode::TooManyRequests);
    EXPECT_LT(Steady::now() - again, std::chrono::seconds(5));
  }
  // The relay's word ends the wait, and the waiting claim is judged on it.
  Tell(Kind::Verdict, "room-w", 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  waiting.join();
  ASSERT_TRUE(waited.has_value());
  EXPECT_TRUE(waited->ok()) << DescribeError(waited->error());
  EXPECT_LT(Steady::now() - asked, std::chrono::seconds(15));
}

TEST_F(EconomyTest, AComputerPrizeNeedsAFeeOfItsOwn) {
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"GD", 10, "EntryFee", "Pro", ""}).ok());
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"GD", 20, "MatchPrize", "Pro", ""}, {"", "won 1"}).ok());
  ExpectRefused(ann_, {"GD", 20, "MatchPrize", "Pro", ""}, true, {"", "won 2"});
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"GD", 10, "EntryFee", "Pro", ""}).ok());
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"GD", 20, "MatchPrize", "Pro", ""}, {"", "won 2"}).ok());
}

// The farm a hostile client tried: a computer prize for the fee alone, nothing played.
TEST_F(EconomyTest, AComputerPrizeIsPaidOnlyForAWinTheReplayReachesOncePerDuel) {
  // Without a fee the claim is refused before any replay: a flood of them costs no CPU.
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", ""}, true, {"", "won 5"});
  EXPECT_EQ(replayer_->replays, 0);
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", 50, "EntryFee", "Newbie", ""}).ok());
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", ""});                        // no duel at all
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", ""}, true, {"", "lost 5"});  // a lost one
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", ""}, true, {"", "noise"});   // no record
  EXPECT_EQ(replayer_->replays, 2);
  ASSERT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "Newbie", ""}, {"", "won 5"}).ok());
  // The same duel again, even with a fee paid for another one.
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", 50, "EntryFee", "Newbie", ""}).ok());
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", ""}, true, {"", "won 5"});
  auto ledger = core_->RecentLedger(ann_id_, 10);
  ASSERT_TRUE(ledger.ok());
  EXPECT_EQ(ledger->at(1).reference, "computer/Newbie/5");
}

TEST_F(EconomyTest, AServerThatReplaysNoDuelsPaysNoComputerPrize) {
  core_->SetDuelReplayer(nullptr);
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", 50, "EntryFee", "Newbie", ""}).ok());
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", ""}, true, {"", "won 5"});
}

// Colluders' room of their own: "r" 2000, "s" true and no "f".
TEST_F(EconomyTest, ARoomPaysOnlyAPresetPairAndAFreeRoomNoMoreThanAFriendlyMatch) {
  CustomRoomBothPaid("free", {{"cr", "ann"}, {"r", "2000"}, {"s", "true"}}, 0);
  Tell(Kind::Verdict, "free", 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  ExpectRefused(ann_, {"CH", 2000, "MatchPrize", "CustomRoom", "free"});
  clock_->Advance(std::chrono::minutes(1));
  CustomRoomBothPaid("odd", {{"cr", "ann"}, {"f", "50"}, {"r", "2000"}, {"s", "true"}}, 50);
  Tell(Kind::Verdict, "odd", 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  ExpectRefused(ann_, {"CH", 2000, "MatchPrize", "CustomRoom", "odd"});
  clock_->Advance(std::chrono::minutes(1));
  CustomRoomBothPaid("preset", {{"cr", "ann"}, {"f", "50"}, {"r", "100"}, {"s", "true"}}, 50);
  Tell(Kind::Verdict, "preset", 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "CustomRoom", "preset"}).ok());
}

// A title may offer free rooms; one pays at most what a friendly match pays (100 CH here).
TEST_F(EconomyTest, AFreeRoomPaysNoMoreThanTheFriendlyReward) {
  auto content = TitleContentReader::ReadDirectory(BackendOptions::DefaultContentDirectory());
  ASSERT_TRUE(content.ok());
  content.value().title_data["roomfeespresets"] = R"({"presets":[0,0,50]})";
  content.value().title_data["roomrewardpresets"] = R"({"presets":[100,150,100]})";
  ASSERT_TRUE(core_->ApplyContent(content.value()).ok());
  CustomRoomBothPaid("free-150", {{"cr", "ann"}, {"f", "0"}, {"r", "150"}, {"s", "true"}}, 0);
  Tell(Kind::Verdict, "free-150", 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  ExpectRefused(ann_, {"CH", 150, "MatchPrize", "CustomRoom", "free-150"});
  clock_->Advance(std::chrono::minutes(1));
  CustomRoomBothPaid("free-100", {{"cr", "ann"}, {"f", "0"}, {"r", "100"}, {"s", "true"}}, 0);
  Tell(Kind::Verdict, "free-100", 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "CustomRoom", "free-100"}).ok());
  clock_->Advance(std::chrono::minutes(1));
  // The same figures in gold are not the friendly reward.
  CustomRoomBothPaid("free-gold", {{"cr", "ann"}, {"f", "0"}, {"r", "100"}, {"s", "false"}}, 0);
  Tell(Kind::Verdict, "free-gold", 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  ExpectRefused(ann_, {"GD", 100, "MatchPrize", "CustomRoom", "free-gold"});
}

// Two accounts that keep meeting each other: the prizes stop at the bound, whoever wins,
// however the match ends, and start again a day later.
TEST_F(EconomyTest, APairOfAccountsEarnsNothingPastItsDailyBound) {
  const std::map<std::string, std::string> room = {{"cr", "ann"}, {"f", "50"}, {"r", "100"}, {"s", "true"}};
  for (int i = 0; i < CurrencyRules::kPairPrizesPerDay; ++i) {
    const std::string name = "pair-" + std::to_string(i);
    CustomRoomBothPaid(name, room, 50);
    const std::string& winner = i % 2 == 0 ? ann_id_ : bob_id_;
    Tell(Kind::Verdict, name, 1, [&](MatchEvent& e) { e.winner = winner; });
    auto paid = core_->AddVirtualCurrency(i % 2 == 0 ? ann_ : bob_, {"CH", 100, "MatchPrize", "CustomRoom", name});
    ASSERT_TRUE(paid.ok()) << i << " " << DescribeError(paid.error());
    clock_->Advance(std::chrono::minutes(1));
  }
  CustomRoomBothPaid("pair-over", room, 50);
  Tell(Kind::Verdict, "pair-over", 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "CustomRoom", "pair-over"});
  // The leave-to-pay trick: the partner walks out and the one who stays claims.
  clock_->Advance(std::chrono::minutes(1));
  CustomRoomBothPaid("pair-left", room, 50);
  Tell(Kind::Left, "pair-left", 1, [&](MatchEvent& e) { e.leaver = bob_id_; });
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "CustomRoom", "pair-left"});
  // A friend challenge between them pays its friendly reward under the same bound.
  clock_->Advance(std::chrono::minutes(1));
  Tell(Kind::Formed, "friends", -1, [&](MatchEvent& e) { e.properties = {{"Ann", "Ann"}}; });
  Tell(Kind::Verdict, "friends", 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "None", "friends"});
  clock_->Advance(std::chrono::hours(25));
  ann_ = Login("ann-device", &ann_id_);
  bob_ = Login("bob-device", &bob_id_);
  CustomRoomBothPaid("pair-next-day", room, 50);
  Tell(Kind::Verdict, "pair-next-day", 1, [&](MatchEvent& e) { e.winner = ann_id_; });
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "CustomRoom", "pair-next-day"}).ok());
}

struct PackCase {
  const char* name;
  int pack;
  // What the phone shows: "" none, "fresh" a receipt the sandbox issued for `issued` gold,
  // "made-up" one it never issued, "used" one already redeemed, "bobs" one bob redeemed.
  const char* receipt;
  int issued;
  bool provider;
};

class GoldPacks : public EconomyTest, public ::testing::WithParamInterface<PackCase> {};

TEST_P(GoldPacks, AreRefusedWithoutAReceiptTheProviderVouchesForOnce) {
  const PackCase& c = GetParam();
  std::string receipt;
  const std::string kind = c.receipt;
  if (kind == "fresh") receipt = payments_->Issue(c.issued);
  if (kind == "made-up") receipt = "sandbox-00000000000000000000000000000000";
  if (kind == "used" || kind == "bobs") {
    receipt = payments_->Issue(c.pack);
    auto first = core_->AddVirtualCurrency(kind == "used" ? ann_ : bob_, {"GD", c.pack, "GoldPack", "", ""}, {receipt, ""});
    ASSERT_TRUE(first.ok()) << DescribeError(first.error());
  }
  if (!c.provider) core_->SetPaymentProvider(nullptr);
  ExpectRefused(ann_, {"GD", c.pack, "GoldPack", "", ""}, true, {receipt, ""});
}

INSTANTIATE_TEST_SUITE_P(
    Economy, GoldPacks,
    ::testing::Values(PackCase{"NoReceipt", 1500, "", 0, true}, PackCase{"AReceiptNeverIssued", 1500, "made-up", 0, true},
                      PackCase{"AReceiptUsedTwice", 1500, "used", 0, true},
                      PackCase{"AnotherPlayersReceipt", 1500, "bobs", 0, true},
                      PackCase{"AReceiptForASmallerPack", 1500, "fresh", 50, true},
                      PackCase{"NoProviderConfigured", 1500, "fresh", 1500, false}),
    [](const ::testing::TestParamInfo<PackCase>& param) { return std::string(param.param.name); });

TEST_F(EconomyTest, AGoldPackWithItsReceiptIsGrantedAndTheLedgerKeepsNoReceipt) {
  const std::string receipt = payments_->Issue(1500);
  auto granted = core_->AddVirtualCurrency(ann_, {"GD", 1500, "GoldPack", "", ""}, {receipt, ""});
  ASSERT_TRUE(granted.ok()) << DescribeError(granted.error());
  auto ledger = core_->RecentLedger(ann_id_, 1);
  ASSERT_TRUE(ledger.ok());
  EXPECT_EQ(ledger->front().reason, "GoldPack");
  EXPECT_EQ(ledger->front().reference.find("sandbox-"), std::string::npos);
  EXPECT_FALSE(ledger->front().reference.empty());
}

TEST_F(EconomyTest, AMissionPaysOnceOnlyWhenItsStoredRecordIsComplete) {
  StoreMissions(ann_, R"([{"Name":"Slinger","Progress":3,"Limit":10,"IsCompleted":false,"IsCollected":false}])");
  ExpectRefused(ann_, {"GD", 5, "MissionReward", "Slinger", ""});
  StoreMissions(ann_, R"([{"Name":"Slinger","Progress":10,"Limit":10,"IsCompleted":true,"IsCollected":false}])");
  // The record is now complete but the mission pays 5, so 50 is refused. That refusal must not use
  // up the reward, as the right amount is paid next.
  ExpectRefused(ann_, {"GD", 50, "MissionReward", "Slinger", ""});
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"GD", 5, "MissionReward", "Slinger", ""}).ok());
  // Collected twice, even by a phone that writes its record back as uncollected.
  ExpectRefused(ann_, {"GD", 5, "MissionReward", "Slinger", ""});
  // The phone overwrites the mark that it was collected, and the claim is still refused, so the
  // payment has to be remembered apart from the record the phone can write.
  StoreMissions(ann_, R"([{"Name":"Slinger","Progress":10,"Limit":10,"IsCompleted":true,"IsCollected":false}])");
  ExpectRefused(ann_, {"GD", 5, "MissionReward", "Slinger", ""});
}

TEST_F(EconomyTest, TheServerMarksACollectedMissionInTheStoredRecord) {
  StoreMissions(ann_, R"([{"Name":"Friends","Progress":3,"Limit":3,"IsCompleted":true,"IsCollected":false}])");
  ASSERT_TRUE(core_->AddVirtualCurrency(ann_, {"GD", 5, "MissionReward", "Friends", ""}).ok());
  auto stored = core_->GetPlayerData(ann_, {"", {"Missions"}});
  ASSERT_TRUE(stored.ok());
  // The core changes the stored JSON itself: the phone last wrote false here and made only the
  // claim since.
  EXPECT_TRUE(nlohmann::json::parse(stored->at("Missions").value)[0]["IsCollected"].get<bool>());
}

TEST_F(EconomyTest, TheSpinnerPaysUpToItsLimitAndAgainAfterItsLock) {
  // Slice 0 pays 100 silver, slice 1 two gold.
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "SpinnerPrize", "", ""}).ok());
  // Spins count together whatever they pay: 100 silver, two gold and 100 silver use up the three.
  // The fourth is refused before the lock is bought, so that refusal comes from the count alone.
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"GD", 2, "SpinnerPrize", "", ""}).ok());
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "SpinnerPrize", "", ""}).ok());
  ExpectRefused(ann_, {"CH", 100, "SpinnerPrize", "", ""});  // a spin over the limit
  ASSERT_TRUE(core_->PurchaseItem(ann_, {"SideItems", "spin_availability", 0, "CH"}).ok());
  ExpectRefused(ann_, {"CH", 100, "SpinnerPrize", "", ""});  // locked
  // 25 hours take the clock past the lock, and the spins are available again.
  clock_->Advance(std::chrono::hours(25));
  ann_ = Login("ann-device", &ann_id_);  // a day on, the phone logs in again
  auto again = core_->AddVirtualCurrency(ann_, {"CH", 100, "SpinnerPrize", "", ""});
  EXPECT_TRUE(again.ok()) << DescribeError(again.error());
}

TEST_F(EconomyTest, TheStoreGrantsAtItsOwnRates) {
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"GD", 50, "GoldPack", "", ""}, {payments_->Issue(50), ""}).ok());
  ExpectRefused(ann_, {"GD", 7, "Conversion", "", ""}, false);  // no offer costs 7 gold
}

TEST_F(EconomyTest, SilverComesOnceForTheGoldTakenForIt) {
  ASSERT_TRUE(core_->AddVirtualCurrency(ann_, {"GD", 50, "GoldPack", "", ""}, {payments_->Issue(50), ""}).ok());
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"GD", 10, "Conversion", "", ""}).ok());
  ExpectRefused(ann_, {"CH", 2750, "Conversion", "", ""});
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 1000, "Conversion", "", ""}).ok());
  ExpectRefused(ann_, {"CH", 1000, "Conversion", "", ""});
}

TEST_F(EconomyTest, WithTheChecksOffEveryChangeIsTakenAndStillWritten) {
  core_->SetEconomy({false, {}});
  // No room called "nowhere" was ever told and 5000 is far above the Pro prize of 20, yet it is
  // granted. A limit of 1 then returns just the newest ledger entry, which must be this one.
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"GD", 5000, "MatchPrize", "Pro", "nowhere"}).ok());
  auto ledger = core_->RecentLedger(ann_id_, 1);
  ASSERT_TRUE(ledger.ok());
  ASSERT_EQ(ledger->size(), 1u);
  EXPECT_EQ(ledger->front().amount, 5000);
}

// A server shared by players, as dustup-server runs: the relay's referee decides, the
// server counts the duel's statistics and pays a prize nobody claimed.
class ServerCountedTest : public EconomyTest {
 protected:
  void SetUp() override {
    EconomyTest::SetUp();
    EconomyOptions economy;
    economy.server_counts_statistics = true;
    economy.prize_grace = std::chrono::seconds(30);
    core_->SetEconomy(economy);
  }

  // A refereed Newbie match both paid for that ann won with a lethal hit 0.15 s after the bell.
  void AnnKillsBob(const std::string& room) {
    Tell(Kind::Formed, room, -1, [](MatchEvent& e) { e.tallies.resize(2); });
    ASSERT_TRUE(core_->SubtractVirtualCurrency(ann_, {"CH", 50, "EntryFee", "Newbie", room}).ok());
    ASSERT_TRUE(core_->SubtractVirtualCurrency(bob_, {"CH", 50, "EntryFee", "Newbie", room}).ok());
    Tell(Kind::Verdict, room, 1, [&](MatchEvent& e) {
      e.winner = ann_id_;
      e.how = "lethal_hit";
      e.tallies = {{ann_id_, 5, 5, 1000, 1, 150}, {bob_id_, 2, 0, 0, 0, -1}};
    });
    core_->SettleMatches(false);
  }

  std::optional<std::int32_t> Stat(const std::string& ticket, const std::string& name) {
    auto values = core_->GetStatistics(ticket, {name});
    if (!values.ok() || values->empty()) return std::nullopt;
    return values->front().value;
  }

  std::size_t Prizes(const std::string& id) {
    auto ledger = core_->RecentLedger(id, 100);
    std::size_t count = 0;
    for (const LedgerEntry& entry : *ledger) count += entry.reason == "MatchPrize" ? 1 : 0;
    return count;
  }
};

TEST_F(ServerCountedTest, TheRefereesVerdictCountsTheKillTheDeathAndTheTime) {
  AnnKillsBob("room-1");
  EXPECT_EQ(Stat(ann_, "Kills"), 1);
  EXPECT_EQ(Stat(ann_, "FastestKill"), 15);
  EXPECT_EQ(Stat(bob_, "Deaths"), 1);
  EXPECT_EQ(Stat(bob_, "Kills"), std::nullopt);
  // The phones' own writes after the match change nothing the server counted.
  ASSERT_TRUE(core_->UpdateStatistics(ann_, {{"Kills", 1}, {"FastestKill", 15}}).ok());
  ASSERT_TRUE(core_->UpdateStatistics(bob_, {{"Deaths", 1}}).ok());
  EXPECT_EQ(Stat(ann_, "Kills"), 1);
  EXPECT_EQ(Stat(bob_, "Deaths"), 1);
  // The winner's own claim pays once and writes the silver board from the wallet.
  ASSERT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-1"}).ok());
  EXPECT_EQ(Stat(ann_, "Silver"), BalancesOf(ann_).at("CH"));
}

struct PostedStatistic {
  const char* what;
  StatisticValue value;
};

class PostedStatistics : public ServerCountedTest, public ::testing::WithParamInterface<PostedStatistic> {};

// Statistics a phone posts of itself: ignored, the boards as an honest match left them.
TEST_P(PostedStatistics, AreIgnoredAndTheBoardsStayAsTheMatchLeftThem) {
  AnnKillsBob("room-1");
  const StatisticValue& posted = GetParam().value;
  const auto before = Stat(bob_, posted.name);
  EXPECT_TRUE(core_->UpdateStatistics(bob_, {posted}).ok());
  EXPECT_EQ(Stat(bob_, posted.name), before) << GetParam().what;
  auto board = core_->GetLeaderboard(bob_, "Kills", 0, 100);
  ASSERT_TRUE(board.ok());
  bool ann_seen = false;
  for (const LeaderboardEntry& entry : *board) {
    EXPECT_NE(entry.player_id, bob_id_) << GetParam().what;  // bob has no kill
    if (entry.player_id == ann_id_) {
      ann_seen = true;
      EXPECT_EQ(entry.value, 1);
    }
  }
  EXPECT_TRUE(ann_seen);
}

INSTANTIATE_TEST_SUITE_P(
    Economy, PostedStatistics,
    ::testing::Values(PostedStatistic{"HugeKills", {"Kills", 2147483647}},
                      PostedStatistic{"NegativeKills", {"Kills", -5}},
                      PostedStatistic{"HugeSilver", {"Silver", 2147483647}},
                      PostedStatistic{"HugeDamage", {"TotalDamage", 2147483647}},
                      PostedStatistic{"HugeFastestKill", {"FastestKill", 2147483647}},
                      PostedStatistic{"DeathsWiped", {"Deaths", 0}}),
    [](const ::testing::TestParamInfo<PostedStatistic>& param) { return std::string(param.param.what); });

TEST_F(ServerCountedTest, APhoneMayAddItsOwnDeathOnlyOutsideTheRelaysMatches) {
  ASSERT_TRUE(core_->UpdateStatistics(bob_, {{"Deaths", 0}, {"Kills", 0}}).ok());  // a new account's start
  EXPECT_EQ(Stat(bob_, "Deaths"), 0);
  ASSERT_TRUE(core_->UpdateStatistics(bob_, {{"Deaths", 1}}).ok());  // lost to the computer
  EXPECT_EQ(Stat(bob_, "Deaths"), 1);
  ASSERT_TRUE(core_->UpdateStatistics(bob_, {{"Deaths", 7}}).ok());
  EXPECT_EQ(Stat(bob_, "Deaths"), 1);
}

TEST_F(ServerCountedTest, APrizeNobodyClaimedIsPaidOnceAfterTheGrace) {
  AnnKillsBob("room-1");
  const Balances before = BalancesOf(ann_);
  core_->SettleMatches(false);
  EXPECT_EQ(BalancesOf(ann_), before);  // the winner's own claim may still come
  clock_->Advance(std::chrono::seconds(31));
  core_->SettleMatches(false);
  EXPECT_EQ(BalancesOf(ann_).at("CH"), before.at("CH") + 100);
  core_->SettleMatches(true);
  EXPECT_EQ(Prizes(ann_id_), 1u);
  ExpectRefused(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-1"});
  EXPECT_EQ(Prizes(bob_id_), 0u);
}

TEST_F(ServerCountedTest, AClaimedPrizeIsNotPaidAgain) {
  AnnKillsBob("room-1");
  ASSERT_TRUE(core_->AddVirtualCurrency(ann_, {"CH", 100, "MatchPrize", "Newbie", "room-1"}).ok());
  clock_->Advance(std::chrono::seconds(31));
  core_->SettleMatches(true);
  EXPECT_EQ(Prizes(ann_id_), 1u);
}

struct InventedMission {
  const char* what;
  const char* record;
  const char* mission;
  std::int64_t reward;
};

class InventedMissions : public ServerCountedTest, public ::testing::WithParamInterface<InventedMission> {};

// A "Missions" record claiming progress the server never counted: lowered, and its reward refused.
TEST_P(InventedMissions, AreLoweredAndPayNothing) {
  AnnKillsBob("room-1");  // ann's kill; bob has none and no rank
  const InventedMission& c = GetParam();
  StoreMissions(bob_, c.record);
  ExpectRefused(bob_, {"GD", c.reward, "MissionReward", c.mission, ""});
  auto stored = core_->GetPlayerData(bob_, {"", {"Missions"}});
  ASSERT_TRUE(stored.ok());
  for (const auto& mission : nlohmann::json::parse(stored->at("Missions").value)) {
    EXPECT_FALSE(mission.value("IsCompleted", true)) << c.what << ": " << mission.dump();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Economy, InventedMissions,
    ::testing::Values(
        InventedMission{"KillsNeverMade",
                        R"([{"Name":"Slinger","Progress":10,"Limit":10,"IsCompleted":true,"IsCollected":false}])",
                        "Slinger", 5},
        InventedMission{"FastKillsNeverMade",
                        R"([{"Name":"Draw Master 3","Progress":3,"Limit":3,"IsCompleted":true,"IsCollected":false}])",
                        "Draw Master 3", 10},
        InventedMission{"ABoardMissionWithoutARank",
                        R"([{"Name":"Varnock Master 5","Progress":1,"Limit":1,"IsCompleted":true,"IsCollected":false}])",
                        "Varnock Master 5", 50},
        InventedMission{"TheLastMissionBeforeTheOthers",
                        R"([{"Name":"Slinger","Progress":0,"Limit":10,"IsCompleted":false,"IsCollected":false},)"
                        R"({"Name":"Varnock King","Progress":1,"Limit":1,"IsCompleted":true,"IsCollected":false}])",
                        "Varnock King", 100}),
    [](const ::testing::TestParamInfo<InventedMission>& param) { return std::string(param.param.what); });

TEST_F(ServerCountedTest, AMissionTheServerCountedStillPaysAndItsFlagsAreThePhones) {
  AnnKillsBob("room-1");
  // One kill puts ann among the first hundred of the kills board.
  StoreMissions(ann_, R"([{"Name":"Varnock Master 1","Progress":1,"Limit":1,"IsCompleted":true,"IsCollected":false,"IsNotified":true}])");
  EXPECT_TRUE(core_->AddVirtualCurrency(ann_, {"GD", 5, "MissionReward", "Varnock Master 1", ""}).ok());
  StoreMissions(ann_, R"([{"Name":"Slinger","Progress":3,"Limit":10,"IsCompleted":false,"IsCollected":false,"IsNotified":true}])");
  auto stored = core_->GetPlayerData(ann_, {"", {"Missions"}});
  ASSERT_TRUE(stored.ok());
  const auto mission = nlohmann::json::parse(stored->at("Missions").value)[0];
  EXPECT_EQ(mission["Progress"], 1);  // the server counted one kill
  EXPECT_TRUE(mission["IsNotified"].get<bool>());
}

}  // namespace
}  // namespace dustup::services::backend::testing
