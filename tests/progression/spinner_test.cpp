#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "progression/rewards_holder.h"
#include "progression/spinner_arrow_sensor.h"
#include "progression/spinner_collider_listener.h"
#include "progression/spinner_element.h"
#include "shop/local_player_inventory.h"
#include "tests/progression/progression_phone.h"

namespace dustup::testing {
namespace {

using Currency = item_records::CurrencyType;

// The title with a spinner lock of `lockSeconds` and a spin limit of `limit`.
core::TitleContent SpinnerTitle(std::int64_t lockSeconds, int limit = 3) {
  // The lock time is the lifetime of the catalogue item spin_availability, and the limit travels
  // as text in the title data.
  core::TitleContent title = DefaultTitle();
  for (auto& item : title.catalog_items) {
    if (item.item_id == "spin_availability") item.lifetime_seconds = lockSeconds;
  }
  title.title_data["spinlimit"] = std::to_string(limit);
  return title;
}

class Spinner : public ::testing::Test {
 protected:
  explicit Spinner(std::int64_t lockSeconds = 600, int limit = 3) : embedded_(SpinnerTitle(lockSeconds, limit)) {}
  void SetUp() override { Open(phone_); }

  // The ASSERT macros return from the function they stand in, so it has to be void, and a failure
  // here ends only the helper, not a test that called it.
  static void Open(ProgressionPhone& phone) {
    phone.StartAndLoad();
    ASSERT_TRUE(phone.Press("SpinnerButton"));
  }
  // Presses the spin button and lets the wheel run until it has paid.
  static void SpinOnce(ProgressionPhone& phone) {
    ASSERT_TRUE(phone.Press("SpinButton"));
    // At most 300 steps of 0.1 s, or 30 simulated seconds, so a wheel that never stops fails the
    // next check instead of hanging the test.
    for (int i = 0; i < 300 && phone.spinner().IsSpinning(); ++i) phone.Run(0.1f);
    ASSERT_FALSE(phone.spinner().IsSpinning());
    // The arrow reports its slice only after the wheel has stopped, so the payment needs this
    // further moment.
    phone.Run(0.1f);
  }
  static std::string SpinsText(ProgressionPhone& phone) { return phone.spinner().SpinNumberText->text; }
  static bool Locked(ProgressionPhone& phone) { return ProfilePhone::Shown(phone.spinner().LockedObject); }
  int Balance(Currency type) { return phone_.inventory().GetCurrencyBalance(type); }

  // Declared before phone_, which is built on it and must be destroyed first.
  EmbeddedBackend embedded_;
  ProgressionPhone phone_{embedded_};
};

TEST_F(Spinner, AcceleratesToTopSpeedAndNeverPaysWhileTurning) {
  ASSERT_TRUE(phone_.Press("SpinButton"));
  EXPECT_TRUE(ProfilePhone::Shown(phone_.spinner().LockedSpinButton));
  // At 200 degrees per second gained each second, 3.9 s gives about 780, just short of the top
  // speed of 800.
  phone_.Run(3.9f);
  EXPECT_GT(phone_.spinner().Speed(), 700.0f);
  EXPECT_LE(phone_.spinner().Speed(), 801.0f);
  float top = 0.0f;
  // Goes one frame at a time so that no moment of the turning is skipped: the arrow's collider has
  // to stay off until the speed reaches zero.
  while (phone_.spinner().Speed() > 0.0f) {
    top = std::max(top, phone_.spinner().Speed());
    EXPECT_FALSE(phone_.spinner().ArrowCollider->enabled());
    EXPECT_FALSE(phone_.LoggedPrefix("Got Hit no."));
    phone_.Run(ProfilePhone::kFrame);
  }
  // The speed grows in whole frames, so it may pass 800 by one frame's gain; the last 0.01 is for
  // rounding.
  EXPECT_LE(top, 800.0f + 200.0f * ProfilePhone::kFrame + 0.01f);
  phone_.Run(0.1f);
  EXPECT_EQ(phone_.LogCount("HIHI"), 1u);
  EXPECT_TRUE(phone_.LoggedPrefix("Got Hit no."));
  EXPECT_FALSE(ProfilePhone::Shown(phone_.spinner().LockedSpinButton));
}

TEST_F(Spinner, ASecondPressWhileTheWheelTurnsStartsNothing) {
  ASSERT_TRUE(phone_.Press("SpinButton"));
  phone_.Run(1.0f);
  const float speed = phone_.spinner().Speed();
  phone_.spinner().StartSpin();
  // No time has run since the speed was read, so an exact match shows that the second call changed
  // nothing.
  EXPECT_EQ(phone_.spinner().Speed(), speed);
  EXPECT_EQ(phone_.Entry("The Spinner").ProgressNumber, 1.0f);
}

TEST_F(Spinner, PaysThePrizeOfTheSliceUnderTheArrow) {
  const int silver = Balance(Currency::Cash);
  const int gold = Balance(Currency::Gold);
  // Drops the requests made while loading, so the count below covers this spin alone.
  phone_.client->requests.clear();
  SpinOnce(phone_);
  SpinnerColliderListener* under = phone_.spinner().ArrowCollider->Overlapped();
  ASSERT_NE(under, nullptr);
  // The collider hangs on a child object; the prize is on the slice that is its parent.
  const SpinnerElement& slice = *under->transform().Parent()->gameObject().GetComponent<SpinnerElement>();
  EXPECT_TRUE(phone_.Logged("Got Hit no." + std::to_string(slice.Prize) + " " + slice.gameObject().name()));
  const std::string code = slice.IsGold ? "GD" : "CH";
  EXPECT_EQ(phone_.client->Count("AddUserVirtualCurrency " + code + " " + std::to_string(slice.Prize)), 1u);
  // Exactly one balance may move. A silver slice of 100 adds 100 to Cash and leaves Gold as it
  // was.
  EXPECT_EQ(Balance(Currency::Cash), silver + (slice.IsGold ? 0 : slice.Prize));
  EXPECT_EQ(Balance(Currency::Gold), gold + (slice.IsGold ? slice.Prize : 0));
  // The phone's own balance was checked above; this one is what the backend stored.
  EXPECT_EQ(phone_.StoredBalances().at(code), (slice.IsGold ? gold : silver) + slice.Prize);
}

TEST_F(Spinner, ASeededSpinStopsAtTheSameAngleEveryTime) {
  // A second backend with the same title, so the two phones share nothing and equal results can
  // only come from an equal seed.
  EmbeddedBackend other(SpinnerTitle(600));
  ProgressionPhone twin(other);
  Open(twin);
  SpinOnce(phone_);
  SpinOnce(twin);
  const float angle = phone_.spinner().SpinCircle->transform().LocalEulerAngles().z;
  EXPECT_EQ(twin.spinner().SpinCircle->transform().LocalEulerAngles().z, angle);
  EXPECT_EQ(twin.inventory().GetCurrencyBalance(Currency::Cash), Balance(Currency::Cash));
  EXPECT_EQ(twin.inventory().GetCurrencyBalance(Currency::Gold), Balance(Currency::Gold));
}

// A wheel angle and the slice it should bring under the arrow. Eight slices take 45 degrees each
// and are centred on multiples of 45, so the borders lie at 22.5, 67.5 and so on: 20 is still
// slice 0, 25 is slice 1, and 350 is past 337.5 and back at slice 0.
struct SliceCase {
  float wheelAngle;
  int slice;
  friend void PrintTo(const SliceCase& c, std::ostream* os) { *os << c.wheelAngle << " -> " << c.slice; }
};

class SliceUnderTheArrow : public Spinner, public ::testing::WithParamInterface<SliceCase> {};

TEST_P(SliceUnderTheArrow, IsTheOneTheStoppedWheelTurnedThere) {
  phone_.spinner().SpinCircle->transform().SetLocalEulerAngles({0.0f, 0.0f, GetParam().wheelAngle});
  // Switching the collider on by hand does what the end of a spin would do, without needing a spin
  // that stops at this very angle.
  phone_.spinner().ArrowCollider->SetEnabled(true);
  phone_.Run(ProfilePhone::kFrame * 2);
  const std::string name = "Slice " + std::to_string(GetParam().slice);
  const int prize = phone_.world().Find(name)->GetComponent<SpinnerElement>()->Prize;
  EXPECT_TRUE(phone_.Logged("Got Hit no." + std::to_string(prize) + " " + name));
  EXPECT_EQ(phone_.LogCount("HIHI"), 1u);
}

// Slice 0 sits under the arrow on an unturned wheel; turning the wheel by one slice's arc
// brings the next one there.
INSTANTIATE_TEST_SUITE_P(Angles, SliceUnderTheArrow,
                         ::testing::Values(SliceCase{0.0f, 0}, SliceCase{20.0f, 0}, SliceCase{25.0f, 1},
                                           SliceCase{44.0f, 1}, SliceCase{100.0f, 2}, SliceCase{180.0f, 4},
                                           SliceCase{300.0f, 7}, SliceCase{350.0f, 0}));

TEST_F(Spinner, TheLastSpinOfThePeriodLocksForTheLockItemsLifetime) {
  SpinOnce(phone_);
  EXPECT_EQ(SpinsText(phone_), "1/3");
  EXPECT_EQ(phone_.world().settings().GetInt("SP"), 1);
  SpinOnce(phone_);
  EXPECT_FALSE(Locked(phone_));
  // Two spins of three are used, so the lock must not have been bought yet.
  EXPECT_EQ(phone_.client->Count("PurchaseItem SideItems spin_availability"), 0u);
  SpinOnce(phone_);
  EXPECT_EQ(phone_.client->Count("PurchaseItem SideItems spin_availability"), 1u);
  EXPECT_TRUE(Locked(phone_));
  EXPECT_FALSE(ProfilePhone::Shown(phone_.ui().SemiFullLoading));
  EXPECT_FALSE(ProfilePhone::Shown(phone_.spinner().SpinnerPage));
  EXPECT_FALSE(ProfilePhone::Shown(phone_.spinner().FreeGiftObject));
  EXPECT_NEAR(phone_.spinner().Timer, 600.0, 1.0);
  // A fraction of a second has already run off the 600, and the display cuts fractions: 599.9
  // reads as 9 minutes 59.
  EXPECT_EQ(phone_.spinner().TimerText->text, "00:09:59");
  // Locked, the counter still reads the used spins while the stored count starts again.
  EXPECT_EQ(SpinsText(phone_), "3/3");
  EXPECT_EQ(phone_.world().settings().GetInt("SP"), 0);
  EXPECT_EQ(phone_.Entry("The Spinner").ProgressNumber, 3.0f);
  // No fourth spin while locked, and the lock is not bought again.
  phone_.spinner().StartSpin();
  phone_.Run(0.1f);
  EXPECT_FALSE(phone_.spinner().IsSpinning());
  EXPECT_EQ(phone_.client->Count("PurchaseItem SideItems spin_availability"), 1u);
  EXPECT_TRUE(phone_.Logged("StartSpin: the spinner is locked"));
}

TEST_F(Spinner, TheCountdownEndsTheLock) {
  for (int i = 0; i < 3; ++i) SpinOnce(phone_);
  ASSERT_TRUE(Locked(phone_));
  // 598 of the 600 seconds leave the lock on; the 2 that follow end it.
  phone_.Run(598.0f);
  EXPECT_TRUE(Locked(phone_));
  phone_.Run(2.0f);
  EXPECT_FALSE(Locked(phone_));
  EXPECT_TRUE(ProfilePhone::Shown(phone_.spinner().FreeGiftObject));
  EXPECT_EQ(SpinsText(phone_), "0/3");
  // The lock closed the page, so it has to be opened again before the spin button can be pressed.
  ASSERT_TRUE(phone_.Press("SpinnerButton"));
  SpinOnce(phone_);
  EXPECT_EQ(SpinsText(phone_), "1/3");
}

TEST_F(Spinner, ARestartDuringTheLockTakesTheRemainingTimeFromTheBackendsClock) {
  for (int i = 0; i < 3; ++i) SpinOnce(phone_);
  embedded_.clock->Advance(std::chrono::seconds(200));
  ProgressionPhone restarted(embedded_);
  restarted.StartAndLoad();
  EXPECT_TRUE(Locked(restarted));
  // 600 less the 200 that passed leaves 400. The tolerance of 4 covers the 3 seconds the phone
  // runs while starting.
  EXPECT_NEAR(restarted.spinner().Timer, 400.0, 4.0);
  // Now 700 seconds have passed since the purchase, more than the item's 600, so a newly started
  // phone finds no lock.
  embedded_.clock->Advance(std::chrono::seconds(500));
  ProgressionPhone later(embedded_);
  later.StartAndLoad();
  EXPECT_FALSE(Locked(later));
  EXPECT_EQ(SpinsText(later), "0/3");
}

TEST_F(Spinner, TheSpinsUsedSurviveARestart) {
  SpinOnce(phone_);
  SpinOnce(phone_);
  // A restarted phone finds its settings store as it was left.
  ProgressionPhone restarted(embedded_);
  // Each phone has its own settings, so the count is copied across, and before Open, because the
  // spinner reads it while starting.
  restarted.world().settings().SetInt("SP", phone_.world().settings().GetInt("SP"));
  Open(restarted);
  EXPECT_EQ(SpinsText(restarted), "2/3");
  // With 2 of 3 used before the restart, one more spin has to reach the limit.
  SpinOnce(restarted);
  EXPECT_TRUE(Locked(restarted));
}

TEST_F(Spinner, ReturningToTheMenuRestoresTheLock) {
  for (int i = 0; i < 3; ++i) SpinOnce(phone_);
  // A duel later: the lock left is what the backend's clock says.
  embedded_.clock->Advance(std::chrono::seconds(100));
  phone_.ReturnToMenu();
  EXPECT_TRUE(Locked(phone_));
  // 600 less 100. Had the phone gone on with its own countdown, it would still show close to 600.
  EXPECT_NEAR(phone_.spinner().Timer, 500.0, 4.0);
}

TEST_F(Spinner, ALockThatCannotBeHadIsAskedForAgainInsteadOfAFourthSpin) {
  SpinOnce(phone_);
  SpinOnce(phone_);
  // Makes the purchase that follows the third spin fail, so the limit is reached with no lock in
  // place.
  phone_.client->FailNext("PurchaseItem SideItems", platform::BackendErrorCode::ServiceUnavailable);
  SpinOnce(phone_);
  EXPECT_TRUE(phone_.LoggedPrefix("PurchaseSideItemFailed: "));
  EXPECT_FALSE(Locked(phone_));
  EXPECT_FALSE(ProfilePhone::Shown(phone_.ui().SemiFullLoading));
  ASSERT_TRUE(phone_.Press("SpinButton"));
  phone_.Run(0.2f);
  EXPECT_FALSE(phone_.spinner().IsSpinning());
  // The failed request counts too: one from the third spin and one from this press, which buys the
  // lock rather than turning the wheel.
  EXPECT_EQ(phone_.client->Count("PurchaseItem SideItems spin_availability"), 2u);
  EXPECT_TRUE(Locked(phone_));
}

class TitleSpinLimit : public Spinner {
 protected:
  // Same lock time as the default fixture but two spins, to show that the limit comes from the
  // title and is not fixed at 3.
  TitleSpinLimit() : Spinner(600, 2) {}
};

TEST_F(TitleSpinLimit, SetsHowManySpinsAPeriodHas) {
  EXPECT_EQ(SpinsText(phone_), "0/2");
  SpinOnce(phone_);
  SpinOnce(phone_);
  EXPECT_TRUE(Locked(phone_));
  EXPECT_EQ(SpinsText(phone_), "2/2");
}

TEST(SpinnerTimer, ShowsHoursMinutesAndSecondsWithoutTheDays) {
  // 90061 is one day (86400) plus 3600, 60 and 1. The day is dropped, not added to the hours,
  // fractions are cut rather than rounded, and a negative time reads as zero.
  EXPECT_EQ(SpinnerManager::TimerDisplay(90061.0), "01:01:01");
  EXPECT_EQ(SpinnerManager::TimerDisplay(3723.4), "01:02:03");
  EXPECT_EQ(SpinnerManager::TimerDisplay(59.9), "00:00:59");
  EXPECT_EQ(SpinnerManager::TimerDisplay(-3.0), "00:00:00");
}

struct PrizesCase {
  const char* name;
  std::optional<std::string> spinnerrewards;  // none: the title has no such value
  std::vector<int> shown;
};

class TitlePrizes : public ::testing::TestWithParam<PrizesCase> {};

// The wheel shows the title's prizes on the slices the list covers and its own on the rest.
TEST_P(TitlePrizes, GoOnTheSlicesTheyCover) {
  core::TitleContent title = DefaultTitle();
  title.title_data.erase("spinnerrewards");
  if (GetParam().spinnerrewards) title.title_data["spinnerrewards"] = *GetParam().spinnerrewards;
  EmbeddedBackend embedded(title);
  ProgressionPhone phone(embedded);
  phone.StartAndLoad();
  ASSERT_TRUE(phone.Press("SpinnerButton"));
  phone.Run(0.2f);
  const auto& slices = phone.spinner().RewardsHolderObject->GetComponent<RewardsHolder>()->RewardsList;
  ASSERT_EQ(slices.size(), GetParam().shown.size());
  for (std::size_t i = 0; i < slices.size(); ++i) {
    EXPECT_EQ(slices[i]->GetComponent<SpinnerElement>()->Prize, GetParam().shown[i]) << "slice " << i;
    EXPECT_EQ(slices[i]->transform().Find("PrizeText")->gameObject().GetComponent<engine::Text>()->text,
              std::to_string(GetParam().shown[i]));
  }
}

INSTANTIATE_TEST_SUITE_P(Titles, TitlePrizes,
                         ::testing::Values(PrizesCase{"NoValue", std::nullopt, {100, 2, 200, 5, 300, 10, 500, 1}},
                                           PrizesCase{"TwoValues", R"({"Rewards":[70,8]})", {70, 8, 200, 5, 300, 10, 500, 1}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(Spinner, TheTitlesPrizesGoOnTheSlices) {
  const auto& slices = phone_.spinner().RewardsHolderObject->GetComponent<RewardsHolder>()->RewardsList;
  const std::vector<int> expected{100, 2, 200, 5, 300, 10, 500, 1};
  // The prize that gets paid and the text the player sees are set separately, so both are
  // compared.
  for (std::size_t i = 0; i < slices.size(); ++i) {
    EXPECT_EQ(slices[i]->GetComponent<SpinnerElement>()->Prize, expected[i]);
    EXPECT_EQ(slices[i]->transform().Find("PrizeText")->gameObject().GetComponent<engine::Text>()->text,
              std::to_string(expected[i]));
  }
}

}  // namespace
}  // namespace dustup::testing
