/*
 * Lets a ProgressionBot play through the missions screen and the spinner in one pass, then checks
 * both what its calls return and what it wrote to the transcript.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "bot/progression_bot.h"
#include "duel_net/participants_data.h"
#include "tests/progression/progression_phone.h"

namespace dustup::testing {
namespace {

TEST(ProgressionBot, ShowsProgressCollectsASharedMissionsGoldAndSpinsUpToTheLimit) {
  EmbeddedBackend embedded;
  ProgressionPhone phone(embedded);
  phone.StartAndLoad();
  // What a won duel with a head shot leaves for the menu.
  ParticipantsData::instance()->MissionsKills = true;
  // Both values have to be set before the menu loads again, since the missions component looks for
  // new stats when the menu starts.
  ParticipantsData::instance()->MissionsHeadshots = 1;
  phone.ReturnToMenu();
  std::ostringstream transcript;
  bot::ProgressionBot player(phone.world(), [&phone](float s) { phone.Run(s); }, transcript);
  player.ShowMissions();
  EXPECT_TRUE(player.ShareTheGame());
  EXPECT_EQ(player.CollectCompleted(), 2);
  EXPECT_EQ(player.SpinWithinLimit(), 3);
  const std::string text = transcript.str();
  EXPECT_NE(text.find("  Slinger 1/10\n"), std::string::npos) << text;
  EXPECT_NE(text.find("  Bullseye 1/10\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Collected \"Our Favourite\": 2 gold\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Spin 3/3: +"), std::string::npos) << text;
  // The seconds are left out of the expected text because they depend on how long the run took.
  EXPECT_NE(text.find("The spinner is locked for 23:59:"), std::string::npos) << text;
  EXPECT_TRUE(phone.Entry("Our Favourite").IsCollected);
}

}  // namespace
}  // namespace dustup::testing
