/*
 * Works the room creation popup through its named buttons and compares the selected amounts, their
 * texts and the icons and buttons on show. Fees and rewards are two parallel lists that the tests
 * hand over with GivePresets, and a fee is always expected together with the reward at the same
 * position. One test goes on to create the room and follows the popup's rounds into the room's
 * properties.
 */
#include <gtest/gtest.h>

#include <string>

#include "tests/matchmaking/room_phones.h"

namespace dustup::testing {
namespace {

// The popup's buttons pressed in order: '+' raises the fee, '-' lowers it.
struct SteppingCase {
  const char* name;
  int starterIndex;
  const char* presses;
  int fee, reward;
  bool decreaseShown, increaseShown;
};

class PresetStepping : public RoomPhones, public ::testing::WithParamInterface<SteppingCase> {};

TEST_P(PresetStepping, FeeAndRewardMoveTogetherAndTheButtonsStopAtTheEnds) {
  const SteppingCase& c = GetParam();
  OnlinePhone& phone = NamedPhone("maker", "Maker");
  // The starting index goes in before GivePresets, because that helper ends by calling InitValues,
  // which readies the popup's values from it.
  Rooms(phone).StarterIndex = c.starterIndex;
  GivePresets(phone, {50, 100, 200}, {90, 180, 360});
  OpenRoomList(phone);
  ASSERT_TRUE(Press(phone, "NoRoomsCreateRoomButton"));
  Step();
  // For "++++" from 50, the first two presses go through the button and reach 200. The button is
  // then hidden, so the last two call IncreaseFees directly and must leave 200 and 360 as they
  // are.
  for (const char* p = c.presses; *p; ++p) {
    // A hidden button cannot be tapped; the step at an end is the popup's own guard.
    const std::string button = *p == '+' ? "FeesIncreaseButton" : "FeesDecreaseButton";
    if (Shown(phone, button)) {
      Press(phone, button);
    } else {
      phone.With([&] {
        if (*p == '+') Creation(phone).IncreaseFees();
        else Creation(phone).DecreaseFees();
      });
    }
  }
  const CustomRoomCreation& popup = Creation(phone);
  EXPECT_EQ(popup.SelectedFees, c.fee);
  EXPECT_EQ(popup.SelectedReward, c.reward);
  // The labels are checked apart from the fields, since a step that changed the amount without
  // redrawing it would mislead the player.
  EXPECT_EQ(popup.FeesText->text, std::to_string(c.fee));
  EXPECT_EQ(popup.RewardText->text, std::to_string(c.reward));
  EXPECT_EQ(Shown(phone, "FeesDecreaseButton"), c.decreaseShown);
  EXPECT_EQ(Shown(phone, "FeesIncreaseButton"), c.increaseShown);
  EXPECT_EQ(popup.RoomName, "Maker");
}

// A starting index outside the list is pulled to the nearest end: -3 gives 50 and 90, 7 gives 200
// and 360. The last case shows that the pulled-in index is what gets stored: two steps down from
// the last pair reach 50, while two steps down from a kept 7 would still lie past the end.
INSTANTIATE_TEST_SUITE_P(
    Presses, PresetStepping,
    ::testing::Values(SteppingCase{"Start", 0, "", 50, 90, false, true},
                      SteppingCase{"UpTwice", 0, "++", 200, 360, true, false},
                      SteppingCase{"UpPastTheEnd", 0, "++++", 200, 360, true, false},
                      SteppingCase{"UpTwiceDownOnce", 0, "++-", 100, 180, true, true},
                      SteppingCase{"DownAtTheStart", 0, "-", 50, 90, false, true},
                      SteppingCase{"StartInTheMiddle", 1, "", 100, 180, true, true},
                      SteppingCase{"StartBelowZero", -3, "", 50, 90, false, true},
                      SteppingCase{"StartPastTheEnd", 7, "", 200, 360, true, false},
                      SteppingCase{"StartPastTheEndThenDown", 7, "--", 50, 90, false, true}),
    [](const auto& param) { return std::string(param.param.name); });

class RoomCreationPopup : public RoomPhones {};

TEST_F(RoomCreationPopup, TogglingTheCurrencyTwiceReturnsToSilverWithTheSameAmounts) {
  OnlinePhone& phone = NamedPhone("maker", "Maker");
  GivePresets(phone, {50, 100, 200}, {90, 180, 360});
  OpenRoomList(phone);
  ASSERT_TRUE(Press(phone, "NoRoomsCreateRoomButton"));
  Step();
  // One step up moves the amounts off the first pair, so a toggle that reset them would show 50
  // and 90 instead of 100 and 180.
  ASSERT_TRUE(Press(phone, "FeesIncreaseButton"));
  const CustomRoomCreation& popup = Creation(phone);
  const char* gold[] = {"CurrencyGoldIcon", "FeesGoldIcon", "RewardGoldIcon"};
  const char* silver[] = {"CurrencySilverIcon", "FeesSilverIcon", "RewardSilverIcon"};
  // The order matters: the popup starts in silver, so the first press must give gold and the
  // second must bring silver back.
  for (bool toGold : {true, false}) {
    ASSERT_TRUE(Press(phone, "CurrencyToggleButton"));
    EXPECT_EQ(popup.ActiveCurrencyType,
              toGold ? CustomRoomCreation::CurrencyType::Gold : CustomRoomCreation::CurrencyType::Silver);
    EXPECT_EQ(popup.SelectedCurrencyIsSilver, !toGold);
    for (const char* icon : gold) EXPECT_EQ(Shown(phone, icon), toGold) << icon;
    for (const char* icon : silver) EXPECT_EQ(Shown(phone, icon), !toGold) << icon;
    EXPECT_EQ(popup.SelectedFees, 100);
    EXPECT_EQ(popup.SelectedReward, 180);
  }
}

TEST_F(RoomCreationPopup, TheRoundsButtonsChooseNothingAndARoomGetsThePopupsRounds) {
  OnlinePhone& phone = NamedPhone("maker", "Maker");
  GivePresets(phone, {50, 100}, {90, 180});
  Creation(phone).RoundsList = {1, 3, 5};
  OpenRoomList(phone);
  ASSERT_TRUE(Press(phone, "NoRoomsCreateRoomButton"));
  Step();
  ASSERT_TRUE(Press(phone, "RoundsIncreaseButton"));
  EXPECT_EQ(Creation(phone).SelectedRounds, 3);
  EXPECT_EQ(Creation(phone).RoundsText->text, "3");
  ASSERT_TRUE(Press(phone, "CreateRoomButton"));
  ASSERT_TRUE(StepUntil([&] { return phone.realtime->InRoom(); }));
  // Room properties are text, so the popup's number 3 arrives as the string "3".
  EXPECT_EQ(phone.realtime->RoomCustomProperties().at("ro"), "3");
  EXPECT_EQ(Rooms(phone).CurrentPhase, CustomRoomsManager::CustomRoomPhase::Creating);
  // The creation panel slid away on the way to the search.
  const auto* animator = Rooms(phone).RoomCreation->GetComponent<engine::Animator>();
  EXPECT_EQ(animator->TriggerCount("RollOut"), 1u);
  // The trigger merely starts the slide, so the panel gets 30 frames, half a second, before it is
  // expected to be gone.
  Step(30);
  EXPECT_FALSE(Shown(phone, "RoomCreation"));
}

TEST_F(RoomCreationPopup, WithoutPresetsTheRoomIsFreeAndTheFeeButtonsAreHidden) {
  OnlinePhone& phone = NamedPhone("maker", "Maker");
  // A reward without a fee makes no pair, so the single 90 must not show up as the selected
  // reward.
  GivePresets(phone, {}, {90});
  EXPECT_EQ(phone.LogCount("CustomRoomCreation: the title has no fee and reward presets"), 1u);
  OpenRoomList(phone);
  ASSERT_TRUE(Press(phone, "NoRoomsCreateRoomButton"));
  Step();
  EXPECT_FALSE(Shown(phone, "FeesIncreaseButton"));
  EXPECT_FALSE(Shown(phone, "FeesDecreaseButton"));
  EXPECT_EQ(Creation(phone).SelectedFees, 0);
  EXPECT_EQ(Creation(phone).SelectedReward, 0);
}

TEST_F(RoomCreationPopup, UnequalPresetListsStepOnlyThroughThePairs) {
  OnlinePhone& phone = NamedPhone("maker", "Maker");
  GivePresets(phone, {50, 100, 200}, {90, 180});
  // Two rewards for three fees leave two pairs. The first step goes from 50 to 100 and the other
  // two stay there, because 200 has no reward to go with it.
  for (int i = 0; i < 3; ++i) phone.With([&] { Creation(phone).IncreaseFees(); });
  EXPECT_EQ(Creation(phone).SelectedFees, 100);
  EXPECT_EQ(Creation(phone).SelectedReward, 180);
}

}  // namespace
}  // namespace dustup::testing
