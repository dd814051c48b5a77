/*
 * Hands scripts to ParsePlayScript as strings and checks the two lists it returns, steps and
 * errors. Good lines become steps in script order, while a bad line becomes an error without
 * stopping the lines before it from counting. Nothing is played, so only the reading of a script
 * is covered.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/dustup/window/play_script.h"

namespace dustup::app_test {
namespace {

using app::window::ParsePlayScript;
using Kind = app::window::ScriptStep::Kind;

TEST(PlayScript, ReadsEveryStepWithItsArguments) {
  const auto parsed = ParsePlayScript(
      "# the menu\n"
      "until MainMenu 30\n"
      "wait 0.5\n"
      "point 540 1700\n"
      "tap 10 20\n"
      "press SubmitDisplayNameButton\n"
      "type Dusty Rider\n"
      "key Escape\n"
      "bot on\n"
      "\n"
      "shot menu.bmp\n"
      "quit\n");
  // The message is built only on failure, so front() is not called on an empty list.
  ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
  // Twelve lines give ten steps: the comment and the blank line make none.
  ASSERT_EQ(parsed.steps.size(), 10u);
  EXPECT_EQ(parsed.steps[0].kind, Kind::Until);
  EXPECT_EQ(parsed.steps[0].text, "MainMenu");
  EXPECT_FLOAT_EQ(parsed.steps[0].seconds, 30.0f);
  // Lines count from 1 and include the comment above.
  EXPECT_EQ(parsed.steps[0].line, 2);
  EXPECT_FLOAT_EQ(parsed.steps[1].seconds, 0.5f);
  EXPECT_FLOAT_EQ(parsed.steps[2].point.y, 1700.0f);
  EXPECT_EQ(parsed.steps[3].kind, Kind::Tap);
  EXPECT_EQ(parsed.steps[4].text, "SubmitDisplayNameButton");
  EXPECT_EQ(parsed.steps[5].text, "Dusty Rider");  // the rest of the line, spaces kept
  EXPECT_EQ(parsed.steps[6].text, "Escape");
  EXPECT_EQ(parsed.steps[7].text, "on");
  EXPECT_EQ(parsed.steps[8].kind, Kind::Shot);
  EXPECT_EQ(parsed.steps[9].kind, Kind::Quit);
}

TEST(PlayScript, AnUntilWithoutALimitGivesUpAfterAMinute) {
  const auto parsed = ParsePlayScript("until CountDownText\n");
  ASSERT_EQ(parsed.steps.size(), 1u);
  EXPECT_FLOAT_EQ(parsed.steps[0].seconds, 60.0f);
}

struct BadLine {
  std::string line;
  // Part of the expected message, not all of it.
  std::string says;
};

class PlayScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(PlayScriptErrors, ABadLineIsReportedWithItsNumberAndLeftOut) {
  const auto parsed = ParsePlayScript("wait 1\n" + GetParam().line + "\n");
  ASSERT_EQ(parsed.errors.size(), 1u);
  EXPECT_NE(parsed.errors[0].find("line 2"), std::string::npos) << parsed.errors[0];
  EXPECT_NE(parsed.errors[0].find(GetParam().says), std::string::npos) << parsed.errors[0];
  EXPECT_EQ(parsed.steps.size(), 1u);
}

// "wait -1" is a number but still refused, and "tap 10" lacks its Y.
INSTANTIATE_TEST_SUITE_P(Cases, PlayScriptErrors,
                         ::testing::Values(BadLine{"jump 3", "unknown step"}, BadLine{"wait soon", "seconds"},
                                           BadLine{"wait -1", "seconds"}, BadLine{"tap 10", "X and Y"},
                                           BadLine{"press", "name"}, BadLine{"bot maybe", "on or off"},
                                           BadLine{"until", "name"}));

}  // namespace
}  // namespace dustup::app_test
