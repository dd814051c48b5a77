/*
 * Checks how ParticipantsData takes in the two fighters of a coming duel. Fill hands it an
 * opponent as plain ids and numbers; it looks the ids up in the small catalog built here, fills
 * the opponent's half of the versus screen and, if the match mode allows, loads the game scene two
 * seconds later. The tests move time by hand and read the labels, the log and the active scene.
 * One test covers the local half and the mission reset.
 */
#include <gtest/gtest.h>

#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "menu/ui_manager.h"
#include "shop/shop_data.h"
#include "shop/shop_manager.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using Mode = MatchMakingManager::MatchMode;
using PartType = ShopData::CustomizationPartType;

// A menu with a small catalog: one gun and one part per slot.
class ParticipantsTest : public ::testing::Test {
 protected:
  // The DuelWorld member is constructed before this body runs, so the catalog instance already
  // exists. The ids set here are the ones Fill sends by default.
  ParticipantsTest() {
    ShopData& catalog = *ShopData::instance();
    auto gun = std::make_shared<ShopData::Guns>();
    gun->itemID = "gun_colt";
    gun->Damage = 30;
    gun->GunPrefab = d.world().resources().Load("guns/gun_colt");
    catalog.GunsObjects = {gun};
    auto part = [](const std::string& id, PartType type) {
      auto p = std::make_shared<ShopData::CustomizationPart>();
      p->itemID = id;
      p->CustomizationPartType = type;
      return p;
    };
    catalog.HatsObjects = {part("hat", PartType::Hats)};
    catalog.HeadsObjects = {part("head", PartType::Heads)};
    catalog.ShirtsObjects = {part("shirt", PartType::Shirts)};
    catalog.PantsObjects = {part("pants", PartType::Pants)};
    catalog.BootsObjects = {part("boots", PartType::Boots)};
  }

  // Varies just what the tests need. The fixed numbers come back as labels in the first test: 12
  // kills, 4 deaths, 300 silver and 950 health.
  void Fill(const std::string& name, float fastestKill, const std::string& gun = "gun_colt",
            const std::string& hat = "hat") {
    ParticipantsData::instance()->FillOtherPlayerData("p2", name, "character_x", gun, 12, 4, fastestKill, 300, 7,
                                                      hat, "head", "shirt", "pants", "boots", 950, 30, "Female");
  }

  // Takes a pointer to member, so one helper reads whichever text field of the UI manager a test
  // names.
  std::string Label(engine::Ref<engine::Text> UIManager::*field) { return (UIManager::instance()->*field)->text; }

  testing::DuelWorld d;
};

TEST_F(ParticipantsTest, FillsTheOpponentAndItsSideOfTheVersusScreen) {
  // No mode means no entry fee, which keeps this test to the data and the screen.
  MatchMakingManager::instance()->CurrentMatchMode = Mode::None;
  Fill("Rival", 0.45f);
  const Participant& p = ParticipantsData::instance()->OpponentPlayer;
  EXPECT_EQ(p.name, "Rival");
  EXPECT_EQ(p.selectedGun, ShopData::instance()->GunsObjects[0]) << "shared, not copied";
  EXPECT_EQ(p.Hat->itemID, "hat");
  EXPECT_EQ(p.TotalHealth, 950);
  EXPECT_EQ(p.Gender, "Female");
  EXPECT_EQ(Label(&UIManager::OpponentNameText), "Rival");
  EXPECT_EQ(Label(&UIManager::OpponentKillsText), "12");
  EXPECT_EQ(Label(&UIManager::OpponentDeathsText), "4");
  EXPECT_EQ(Label(&UIManager::OpponentHealthText), "950");
  EXPECT_EQ(Label(&UIManager::OpponentSilverCountText), "300");
  EXPECT_EQ(Label(&UIManager::OpponentFastestKillText), "0.45s");
  EXPECT_TRUE(d.world().log().Contains("FillOtherPlayerData()"));
  EXPECT_TRUE(d.world().log().Contains("hat"));
  // The menu character holds the gun: hand copy shown, holster copy hidden.
  ParticipantsData& data = *ParticipantsData::instance();
  ASSERT_TRUE(data.OpponentCharacterPrefab);
  // Follows from the gender "Female" that Fill passes.
  EXPECT_EQ(data.OpponentCharacterPrefab->name(), "FemaleCharacter");
  ASSERT_TRUE(data.tempHand);
  EXPECT_TRUE(data.tempHand->activeSelf());
  EXPECT_FALSE(data.tempHolster->activeSelf());
  // The loading sign gives way to the opponent's attributes once they are filled in.
  EXPECT_FALSE(data.Loadings[0]->activeSelf());
  EXPECT_TRUE(data.OpponentAttsBox->activeSelf());
}

// Zero and negative times both mean that no kill has been timed. Real times drop their trailing
// zeros, so 2.0 reads "2s".
TEST_F(ParticipantsTest, FastestKillTextShowsDashesWithoutARecord) {
  EXPECT_EQ(ParticipantsData::FastestKillText(0.0f), "--");
  EXPECT_EQ(ParticipantsData::FastestKillText(-1.0f), "--");
  EXPECT_EQ(ParticipantsData::FastestKillText(0.45f), "0.45s");
  EXPECT_EQ(ParticipantsData::FastestKillText(2.0f), "2s");
}

TEST_F(ParticipantsTest, AFriendChallengeTakesNoFeeAndLoadsTheSceneTwoSecondsLater) {
  AIManager::instance()->AIIsActive = true;  // LoadScene loads locally for the computer
  MatchMakingManager::instance()->CurrentMatchMode = Mode::None;
  // Set so that the fill has something to clear: the opponent's data has come, so the challenge
  // must no longer time out.
  MatchMakingManager::instance()->BeginFriendlyMatchTimeout = true;
  Fill("Friend", 0.0f);
  EXPECT_FALSE(MatchMakingManager::instance()->BeginFriendlyMatchTimeout);
  EXPECT_FLOAT_EQ(MatchMakingManager::instance()->FriendlyMatchTimer, 0.0f);
  // The two checks bracket the delay: at 1.9 seconds the menu is still active, and at 1.9 + 0.2 =
  // 2.1 the game scene is.
  d.Seconds(1.9f);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kMenuSceneIndex);
  d.Seconds(0.2f);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kGameSceneIndex);
}

TEST_F(ParticipantsTest, TheTutorialLoadsTheSceneTwoSecondsLaterWhateverTheMode) {
  AIManager::instance()->AIIsActive = true;
  TrainingManager::instance()->IsTrainingActive = true;
  // A mode with an entry fee, unlike the friend challenge above, to show that the training flag is
  // enough to get the scene loaded.
  MatchMakingManager::instance()->CurrentMatchMode = Mode::Newbie;
  MatchMakingManager::instance()->NewbieFeesCurrency = "ch";
  Fill("Coach", 0.0f);
  d.Seconds(2.1f);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kGameSceneIndex);
}

TEST_F(ParticipantsTest, AnUnknownFeeCurrencyNeverLoadsTheScene) {
  AIManager::instance()->AIIsActive = true;
  MatchMakingManager::instance()->CurrentMatchMode = Mode::Pro;
  // Matches no currency the game charges in, so the fee step cannot lead on to the load.
  MatchMakingManager::instance()->ProFeesCurrency = "xx";
  Fill("Rival", 0.0f);
  // Well past the two-second delay, so a load that was merely pending would have shown by now.
  d.Seconds(3.0f);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kMenuSceneIndex);
}

TEST_F(ParticipantsTest, AnIdTheCatalogLacksLeavesThePreviousOpponentWholeAndLoadsNothing) {
  AIManager::instance()->AIIsActive = true;
  MatchMakingManager::instance()->CurrentMatchMode = Mode::None;
  Fill("First", 0.0f);
  d.Seconds(2.1f);
  // The first, valid fill has moved on to the game scene. Going back to the menu makes a wrong
  // load by the second fill visible in the scene index.
  d.world().LoadScene(scenes::kMenuSceneIndex);
  d.Frames(2);
  // One bad id among good ones. The name must stay "First" too, so the ids have to be checked
  // before the first field is written.
  Fill("Broken", 0.0f, "gun_colt", "hat_nobody_sells");
  const Participant& p = ParticipantsData::instance()->OpponentPlayer;
  EXPECT_EQ(p.name, "First");
  EXPECT_EQ(p.Hat->itemID, "hat");
  EXPECT_TRUE(d.world().log().Contains("FillOtherPlayerData: unknown item ids: \"hat_nobody_sells\""));
  d.Seconds(3.0f);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kMenuSceneIndex);
}

TEST_F(ParticipantsTest, LocalSideOfTheVersusScreenAndTheMissionReset) {
  ParticipantsData& data = *ParticipantsData::instance();
  data.LocalPlayer.name = "Me";
  data.LocalPlayer.kills = 3;
  // Zero is the "no record" value, so the label below shows dashes.
  data.LocalPlayer.fastestKill = 0.0f;
  data.UpdateLocalPlayerVSData();
  EXPECT_EQ(Label(&UIManager::LocalNameText), "Me");
  EXPECT_EQ(Label(&UIManager::LocalKillsText), "3");
  EXPECT_EQ(Label(&UIManager::LocalFastestKillText), "--");
  data.MissionsHeadshots = 2;
  data.MissionsKills = true;
  data.MissionsFastestKill = 0.7f;
  data.MissionsFriendlyMatch = true;
  data.ResetMissionsStats();
  EXPECT_EQ(data.MissionsHeadshots, 0);
  EXPECT_FALSE(data.MissionsKills);
  EXPECT_FALSE(data.MissionsFriendlyMatch);
  // Lower is better for this value, so it resets to a huge number that a real time will beat; 0
  // could never be beaten.
  EXPECT_FLOAT_EQ(data.MissionsFastestKill, 1e8f);
}

}  // namespace
}  // namespace dustup
