/*
 * Checks the friendly challenge's countdown without a relay or a second phone: first the text made
 * from a number of seconds, then one whole run whose end cancels the search and shows the popup.
 */
#include <gtest/gtest.h>

#include "matchmaking/match_making_manager.h"
#include "menu/ui_manager.h"
#include "tests/support/duel_world.h"

namespace dustup::testing {
namespace {

struct TextCase {
  float seconds;
  const char* text;
};

class CountdownText : public ::testing::TestWithParam<TextCase> {};

TEST_P(CountdownText, ShowsWholeMinutesAndRoundedSecondsInTwoDigits) {
  EXPECT_EQ(MatchMakingManager::CountdownText(GetParam().seconds), GetParam().text);
}

// Seconds are rounded, not cut: 29.6 reads 00:30 and 29.4 reads 00:29.
INSTANTIATE_TEST_SUITE_P(Values, CountdownText,
                         ::testing::Values(TextCase{30.0f, "00:30"}, TextCase{29.6f, "00:30"},
                                           TextCase{29.4f, "00:29"}, TextCase{9.0f, "00:09"},
                                           TextCase{0.0f, "00:00"}, TextCase{61.0f, "01:01"}));

TEST(FriendlyCountdown, RunsFromThirtySecondsToZeroThenCancelsAndShowsThePopup) {
  DuelWorld phone;
  engine::World::Scope scope(phone.world());
  MatchMakingManager& mm = *MatchMakingManager::instance();
  const UIManager& ui = *UIManager::instance();
  ASSERT_TRUE(ui.MatchSpecsText);
  ASSERT_TRUE(ui.FriendlyTimeoutPopup);
  mm.CurrentMatchMode = MatchMakingManager::MatchMode::None;
  // The state a challenge would set is set by hand, with the timer full before the flag starts it.
  mm.FriendlyMatchTimer = mm.FriendlyMatchTimeout;
  mm.BeginFriendlyMatchTimeout = true;
  UIManager::instance()->isVSTransition = true;  // the search's camera move had begun
  phone.Frames(1);
  EXPECT_EQ(ui.MatchSpecsText->text, "00:30");
  phone.Seconds(15.0f);
  EXPECT_EQ(ui.MatchSpecsText->text, "00:15");
  EXPECT_FALSE(ui.FriendlyTimeoutPopup->activeSelf());
  // With the 15 seconds before, this passes 30, so rounding in the frame steps cannot leave a
  // remainder.
  phone.Seconds(15.1f);
  EXPECT_EQ(ui.MatchSpecsText->text, "00:00");
  EXPECT_FALSE(mm.BeginFriendlyMatchTimeout);
  // The timer stops at exactly zero and does not keep the last frame's overshoot.
  EXPECT_FLOAT_EQ(mm.FriendlyMatchTimer, 0.0f);
  EXPECT_TRUE(ui.FriendlyTimeoutPopup->activeSelf());
  // The cancel sent the camera home.
  EXPECT_FALSE(ui.isVSTransition);
}

}  // namespace
}  // namespace dustup::testing
