/*
 * Drives payments, winnings, purchases and conversions through PlayFabManager against an embedded
 * backend, and follows each one from the request sent to the balances, labels, popups and scene
 * that result. A test makes its call, runs the phone long enough for the reply to be handled, then
 * compares the request log, the stored balances and the local inventory. The parameterised suite
 * injects an error code before the call and checks the log prefix and the popup. The closing tests
 * issue two calls before either is answered, because the context of a call is kept once per kind
 * of operation.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "duel/ai_manager.h"
#include "duel_net/participants_data.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

using Currency = item_records::CurrencyType;
using platform::BackendErrorCode;

// A phone past its start-up chain, with the account's starting balances (1000 silver, 20 gold).
class Currencies : public ::testing::Test {
 protected:
  // Three seconds let the start-up chain finish. The request log is emptied afterwards, so
  // positions and counts in the tests refer to their own traffic only; without that, requests[0]
  // would be a start-up request.
  void SetUp() override {
    phone_.StartAtMenu();
    phone_.Run(3.0f);
    phone_.client->requests.clear();
  }
  PlayFabManager& backend() { return phone_.backend(); }
  // Reads the local figure, which can differ from what the backend holds; tests that need the
  // backend's own number use StoredBalances().
  int Silver() { return phone_.inventory().GetCurrencyBalance(Currency::Cash); }
  int Gold() { return phone_.inventory().GetCurrencyBalance(Currency::Gold); }
  std::string Text(const engine::Ref<engine::GameObject>& object) {
    return object->GetComponent<engine::Text>()->text;
  }

  // Must stay declared before phone_, whose initialiser takes it: members are built in declaration
  // order and destroyed in reverse, so the phone goes first.
  EmbeddedBackend embedded_;
  ProfilePhone phone_{embedded_};
};

TEST_F(Currencies, NoEntryFeeSendsNothingAndLoadsTheDuelTwoSecondsLater) {
  AIManager::instance()->AIIsActive = true;
  // With an amount of 0 no request is sent, yet the duel still loads. The last argument asks for
  // that load.
  backend().SubtractCurrency(0, Currency::Cash, true);
  // The two runs bracket the delay: at 1.9 seconds scene 0 is still active, at 2.1 seconds scene 1
  // is.
  phone_.Run(1.9f);
  EXPECT_TRUE(phone_.client->requests.empty());
  EXPECT_EQ(phone_.world().ActiveSceneIndex(), 0);
  phone_.Run(0.2f);
  EXPECT_EQ(phone_.world().ActiveSceneIndex(), 1);
}

TEST_F(Currencies, AnEntryFeeIsTakenOnTheBackendBeforeTheDuelLoads) {
  AIManager::instance()->AIIsActive = true;
  // Raised by hand, so that finding it hidden later proves that the handling of the reply closed
  // it.
  phone_.ui().SemiFullLoading->SetActive(true);
  backend().SubtractCurrency(50, Currency::Cash, true);
  // One frame is enough for the request and its reply, so the balances can be checked while the
  // duel is still waiting to load.
  phone_.Run(ProfilePhone::kFrame);
  ASSERT_FALSE(phone_.client->requests.empty());
  EXPECT_EQ(phone_.client->requests[0], "SubtractUserVirtualCurrency CH 50");
  EXPECT_TRUE(phone_.Logged("LoadingScene"));
  // 1000 - 50 = 950 has to appear in the inventory, on the backend and on the label, while the
  // drop label shows the bare amount, 50.
  EXPECT_EQ(Silver(), 950);
  EXPECT_EQ(phone_.StoredBalances().at("CH"), 950);
  EXPECT_EQ(phone_.inventory().CashText->text, "950");
  EXPECT_TRUE(ProfilePhone::Shown(phone_.ui().SilverCashDrop));
  EXPECT_EQ(Text(phone_.ui().SilverCashDrop), "50");
  EXPECT_FALSE(ProfilePhone::Shown(phone_.ui().SemiFullLoading));
  phone_.Run(1.9f);
  EXPECT_EQ(phone_.world().ActiveSceneIndex(), 0);
  phone_.Run(0.2f);
  EXPECT_EQ(phone_.world().ActiveSceneIndex(), 1);
}

TEST_F(Currencies, ARefusedEntryFeeLoadsNoDuel) {
  AIManager::instance()->AIIsActive = true;
  // 5000 gold against a balance of 20 makes the backend refuse with InsufficientFunds.
  backend().SubtractCurrency(5000, Currency::Gold, true);
  // Longer than the two-second delay, so scene 0 afterwards means that no load was scheduled, not
  // that one is still pending.
  phone_.Run(3.0f);
  EXPECT_TRUE(phone_.LoggedPrefix("SubtractCurrencyFailed: InsufficientFunds (1059)"));
  EXPECT_TRUE(ProfilePhone::Shown(backend().SomethingWentWrongPopup));
  EXPECT_EQ(phone_.world().ActiveSceneIndex(), 0);
  EXPECT_EQ(Gold(), 20);
}

TEST_F(Currencies, WinningsInGoldWriteTheNextKillAndTheSilverBalance) {
  // The statistic is written as this count plus one: 3 here becomes Kills=4 in the request.
  ParticipantsData::instance()->LocalPlayer.kills = 3;
  // The third argument leads to the statistics write with the kills, the fourth to the write of
  // the missions. The silver balance is reported even though the winnings are gold, hence
  // Silver=1000.
  backend().AddCurrency(20, Currency::Gold, true, false);
  phone_.Run(0.1f);
  EXPECT_EQ(Gold(), 40);
  // Position 0 pins the order: the money is added before the statistics are written.
  EXPECT_EQ(phone_.client->IndexOf("AddUserVirtualCurrency GD 20"), 0);
  EXPECT_EQ(phone_.client->Count("UpdatePlayerStatistics Kills=4,Silver=1000"), 1u);
  const auto stats = phone_.StoredStatistics();
  EXPECT_EQ(stats.at("Kills"), 4);
  EXPECT_EQ(stats.at("Silver"), 1000);
}

TEST_F(Currencies, AMissionRewardWritesNoKills) {
  // The flags are the reverse of those for winnings, so the missions are written and no request
  // may carry a kill count.
  backend().AddCurrency(5, Currency::Gold, false, true);
  phone_.Run(0.1f);
  EXPECT_EQ(Gold(), 25);
  for (const auto& r : phone_.client->requests) EXPECT_EQ(r.find("Kills="), std::string::npos) << r;
  EXPECT_EQ(phone_.client->Count("UpdateUserData Missions"), 1u);
}

TEST_F(Currencies, APurchaseLowersTheLocalBalanceByTheUnitPrice) {
  // Whatever the backend holds, the local figure drops by the price of the item.
  phone_.inventory().ModifyCurrencies(5000, 20, true);
  // The local figure goes from 5000 to 4200 while the backend, which still had 1000, goes to 200.
  // The two differ here on purpose, to show that the local one is lowered by the price and not
  // copied from the backend.
  backend().PurchaseItem("Hats", "Male_Hat_Cowboy", 800, Currency::Cash, nullptr);
  phone_.Run(0.1f);
  EXPECT_EQ(Silver(), 4200);
  EXPECT_EQ(phone_.StoredBalances().at("CH"), 200);
  EXPECT_EQ(Text(phone_.ui().SilverCashDrop), "800");
  const ShopData& shop = *ShopData::instance();
  auto hat = shop.GetCustomizationPartWithID("Male_Hat_Cowboy", ShopData::CustomizationPartType::Hats);
  ASSERT_TRUE(hat);
  EXPECT_TRUE(hat->IsPurchased);
  // A bought part is appended to the purchased list, so the newest one is at its end.
  EXPECT_EQ(phone_.inventory().PurchasedHats.back(), hat);
}

TEST_F(Currencies, ARefusedPurchaseMarksNothing) {
  // The price of 40 gold is above the 20 the account holds, so the reply is a refusal and neither
  // the gun's flag nor the balance may change.
  backend().PurchaseItem("guns", "gun_schofield", 40, Currency::Gold, nullptr);
  phone_.Run(0.1f);
  EXPECT_TRUE(phone_.LoggedPrefix("PurchaseItemFailed: InsufficientFunds (1059)"));
  EXPECT_FALSE(ShopData::instance()->GunsObjects[3]->IsPurchased);
  EXPECT_EQ(Gold(), 20);
}

TEST_F(Currencies, GoldBecomesSilverInTwoSteps) {
  backend().ConvertGoldToSilver(10, 1000);
  phone_.Run(0.1f);
  // Position 0 is the gold step, and the silver step follows at position 2. The silver request
  // grows out of the reply to the gold step, so the two cannot swap places.
  EXPECT_EQ(phone_.client->requests[0], "SubtractUserVirtualCurrency GD 10");
  EXPECT_EQ(phone_.client->IndexOf("AddUserVirtualCurrency CH 1000"), 2);  // after the "Silver" report
  EXPECT_EQ(Text(phone_.ui().GoldCashDrop), "10");
  EXPECT_EQ(Text(phone_.ui().SilverCashAddition), "+1000");
  EXPECT_EQ(Gold(), 10);
  EXPECT_EQ(Silver(), 2000);
  // The addition does not refresh the label: the end of its animation does.
  EXPECT_EQ(phone_.inventory().CashText->text, "1000");
  EXPECT_TRUE(phone_.Logged("AddSilverSuccess"));
}

TEST_F(Currencies, AFailedSecondStepLeavesTheGoldTaken) {
  // Naming the CH addition lets the gold subtraction through and fails only the second step. The
  // first step is not rolled back: 20 - 10 = 10 gold stays stored and the silver remains 1000.
  phone_.client->FailNext("AddUserVirtualCurrency CH", BackendErrorCode::ServiceUnavailable);
  backend().ConvertGoldToSilver(10, 1000);
  phone_.Run(0.1f);
  EXPECT_TRUE(phone_.LoggedPrefix("AddSilverFailed: ServiceUnavailable (1123)"));
  EXPECT_TRUE(ProfilePhone::Shown(backend().SomethingWentWrongPopup));
  // The silver step shows the general popup for ServiceUnavailable, unlike AddCurrency, which
  // shows the no-internet popup for the same code.
  EXPECT_FALSE(ProfilePhone::Shown(backend().NoInternetPopup));
  EXPECT_EQ(phone_.StoredBalances().at("GD"), 10);
  EXPECT_EQ(Silver(), 1000);
}

// One failing operation: the request to fail, the call that sends it, the start of the expected
// log line and the popups that should be up. Both popup flags may be false, as for the side item.
struct FailureCase {
  std::string request;
  std::function<void(PlayFabManager&)> call;
  std::string prefix;
  BackendErrorCode code;
  bool noInternet, wentWrong;
  // googletest finds this by argument-dependent lookup when it prints a parameter. The prefix is
  // cut at its colon and joined to the code, so "AddCurrencyFailed: " with ServiceUnavailable
  // passes "AddCurrencyFailed_1123" to TestLabel.
  friend void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << TestLabel(c.prefix.substr(0, c.prefix.find(':')) + "_" + std::to_string(static_cast<int>(c.code)));
  }
};

// Currencies is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class CurrencyFailure : public Currencies, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CurrencyFailure, LogsItsPrefixAndShowsItsPopup) {
  const FailureCase& c = GetParam();
  // The failure has to be armed before the call, and the loading overlay raised before it, or the
  // later check that the overlay is hidden would prove nothing.
  phone_.client->FailNext(c.request, c.code);
  phone_.ui().SemiFullLoading->SetActive(true);
  c.call(backend());
  phone_.Run(0.1f);
  EXPECT_TRUE(phone_.LoggedPrefix(c.prefix));
  EXPECT_EQ(ProfilePhone::Shown(backend().NoInternetPopup), c.noInternet);
  EXPECT_EQ(ProfilePhone::Shown(backend().SomethingWentWrongPopup), c.wentWrong);
  EXPECT_FALSE(ProfilePhone::Shown(phone_.ui().SemiFullLoading));
  // A failed addition must not count a kill, even in the cases whose call asks for the statistics
  // write.
  for (const auto& r : phone_.client->requests) EXPECT_EQ(r.find("Kills="), std::string::npos);
}

// The first two cases make the same call with different codes, which shows that the code alone
// picks the popup there.
INSTANTIATE_TEST_SUITE_P(
    Operations, CurrencyFailure,
    ::testing::Values(
        FailureCase{"AddUserVirtualCurrency", [](PlayFabManager& b) { b.AddCurrency(5, Currency::Gold, true, false); },
                    "AddCurrencyFailed: ", BackendErrorCode::ServiceUnavailable, true, false},
        FailureCase{"AddUserVirtualCurrency", [](PlayFabManager& b) { b.AddCurrency(5, Currency::Gold, true, false); },
                    "AddCurrencyFailed: ", BackendErrorCode::InternalError, false, true},
        FailureCase{"SubtractUserVirtualCurrency",
                    [](PlayFabManager& b) { b.SubtractCurrency(5, Currency::Cash, true); }, "SubtractCurrencyFailed: ",
                    BackendErrorCode::ServiceUnavailable, true, false},
        FailureCase{"PurchaseItem", [](PlayFabManager& b) { b.PurchaseItem("guns", "gun_navy", 1500, Currency::Cash, nullptr); },
                    "PurchaseItemFailed: ", BackendErrorCode::InternalError, false, true},
        // The gold step of a conversion shows the same popup for every code.
        FailureCase{"SubtractUserVirtualCurrency GD", [](PlayFabManager& b) { b.ConvertGoldToSilver(1, 100); },
                    "DeductGoldFailed: ", BackendErrorCode::ServiceUnavailable, false, true},
        FailureCase{"PurchaseItem SideItems", [](PlayFabManager& b) { b.PurchaseSideItem(""); },
                    "PurchaseSideItemFailed: ", BackendErrorCode::InternalError, false, false}));

// --- A second request of a kind replaces the first one's context ---

TEST_F(Currencies, ASecondAdditionRelabelsTheFirst) {
  ParticipantsData::instance()->LocalPlayer.kills = 1;
  // Both calls are made before the phone runs, so both replies find the flags of the second one.
  // The first asked for kills, yet the result is two mission writes and no kill count.
  backend().AddCurrency(100, Currency::Cash, true, false);
  backend().AddCurrency(5, Currency::Gold, false, true);
  phone_.Run(0.1f);
  EXPECT_EQ(phone_.LogCount("AddCurrencySuccess"), 2u);
  for (const auto& r : phone_.client->requests) EXPECT_EQ(r.find("Kills="), std::string::npos) << r;
  EXPECT_EQ(phone_.client->Count("UpdateUserData Missions"), 2u);
}

TEST_F(Currencies, ASecondSubtractionDecidesWhetherTheDuelLoads) {
  AIManager::instance()->AIIsActive = true;
  backend().SubtractCurrency(50, Currency::Cash, true);
  // The false given here is what both replies see, so the fee of 50 loads no duel. The amounts
  // still belong to their own requests: 1000 - 50 - 30 = 920.
  backend().SubtractCurrency(30, Currency::Cash, false);
  phone_.Run(3.0f);
  EXPECT_EQ(phone_.LogCount("SubtractCurrencySuccess"), 2u);
  EXPECT_FALSE(phone_.Logged("LoadingScene"));
  EXPECT_EQ(phone_.world().ActiveSceneIndex(), 0);
  EXPECT_EQ(Silver(), 920);
}

TEST_F(Currencies, ASecondPurchaseTakesOverTheEntryToReturnTo) {
  engine::GameObject& first = phone_.world().CreateGameObject("FirstEntry");
  engine::GameObject& second = phone_.world().CreateGameObject("SecondEntry");
  backend().PurchaseItem("Hats", "Male_Hat_Cowboy", 800, Currency::Cash, first.ref());
  backend().PurchaseItem("Heads", "Male_Head_Scarred", 10, Currency::Gold, second.ref());
  // Checked before the phone runs: the entry is replaced by the call itself, not by a reply, and
  // neither reply changes it afterwards.
  EXPECT_EQ(backend().returnToSuccessPurchase.get(), &second);
  phone_.Run(0.1f);
  EXPECT_EQ(phone_.LogCount("PurchaseItemSuccess"), 2u);
  EXPECT_EQ(backend().returnToSuccessPurchase.get(), &second);
}

TEST_F(Currencies, ASecondConversionAddsItsSilverTwice) {
  backend().ConvertGoldToSilver(10, 1000);
  // Each gold reply takes the silver amount from the latest call, so 400 is added twice and 1000
  // never. The gold is charged per call: 20 - 10 - 5 = 5, while the silver becomes 1000 + 2 * 400
  // = 1800.
  backend().ConvertGoldToSilver(5, 400);
  phone_.Run(0.2f);
  EXPECT_EQ(phone_.client->Count("AddUserVirtualCurrency CH 400"), 2u);
  EXPECT_EQ(phone_.client->Count("AddUserVirtualCurrency CH 1000"), 0u);
  EXPECT_EQ(phone_.StoredBalances().at("GD"), 5);
  EXPECT_EQ(phone_.StoredBalances().at("CH"), 1800);
}

}  // namespace
}  // namespace dustup::testing
