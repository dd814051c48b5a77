/*
 * Loads the menu scene one or more times on a simulated phone and checks how the scene's holder
 * passes its objects to components that outlive a reload. Links are compared by pointer, because a
 * reload replaces the scene's objects while the long-lived components stay. The number of "Clean
 * And Reassign" log entries shows how often the relinking ran, which has to be once per menu load.
 */
#include <gtest/gtest.h>

#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "duel_net/scene_sync_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/scene_objects_holder.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

TEST(SceneObjectsHolder, TheFirstMenuStartLinksEverythingButLeavesTheReadsToTheLogin) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  EXPECT_EQ(phone.LogCount("Clean And Reassign"), 1u);
  // Only the login has been asked for: the chain reads the rest itself.
  EXPECT_EQ(phone.client->requests, std::vector<std::string>{"LoginWithDeviceId"});
  SceneObjectsHolder& holder = *SceneObjectsHolder::instance();
  EXPECT_EQ(phone.backend().BanPopup.get(), holder.BanPopup.get());
  EXPECT_EQ(phone.inventory().CashText.get(), holder.CashCountText.get());
  EXPECT_EQ(MatchMakingManager::instance()->RockeyFeesText.get(), holder.RockeyFeesText.get());
  EXPECT_EQ(ShopData::instance()->CustomizaionPartTemplate.get(), holder.CustomizationPartTemplate.get());
}

TEST(SceneObjectsHolder, AMenuReloadRelinksTheLongLivedComponentsAndResetsWhatTheDuelSet) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded, Phone("phone", "1.0.0", 1));
  phone.StartAtMenu();
  phone.Run(3.0f);
  // Kept only as an address to compare after the reload; it must not be dereferenced then, because
  // the object belongs to the scene being replaced.
  engine::GameObject* oldCash = phone.inventory().CashText->gameObject().world().Find("CashCountText");
  MatchMakingManager& mm = *MatchMakingManager::instance();
  mm.CurrentMatchMode = MatchMakingManager::MatchMode::Pro;
  SceneSyncManager::instance()->MySceneIsLoaded = true;
  // The balance lives in the inventory, not in the scene, so 777 must reappear in the new text
  // object after the reload.
  phone.inventory().ModifyCurrencies(777, 5, false);
  phone.world().LoadScene(0);
  phone.Run(0.1f);

  // Fetched after the reload, since the holder belongs to the scene and an earlier reference would
  // point at the old one.
  SceneObjectsHolder& holder = *SceneObjectsHolder::instance();
  EXPECT_EQ(phone.LogCount("Clean And Reassign"), 2u);
  ASSERT_TRUE(phone.inventory().CashText);
  EXPECT_NE(&phone.inventory().CashText->gameObject(), oldCash);
  EXPECT_EQ(phone.inventory().CashText->text, "777");
  EXPECT_EQ(mm.CurrentMatchMode, MatchMakingManager::MatchMode::None);
  EXPECT_EQ(mm.NewbieFeesText->text, "50");
  EXPECT_EQ(mm.ProRoundsText->text, "5");
  EXPECT_EQ(mm.VSScreen.get(), holder.VSScreen.get());
  EXPECT_FALSE(SceneSyncManager::instance()->MySceneIsLoaded);
  EXPECT_EQ(ParticipantsData::instance()->OpponentAttsBox.get(), holder.OpponentAttsBox.get());
  EXPECT_EQ(TrainingManager::instance()->WelcomeCanvas.get(), holder.WelcomeCanvas.get());
  EXPECT_EQ(phone.backend().TitleNewsTitleText.get(), holder.TitleNewsTitleText.get());
}

TEST(SceneObjectsHolder, TheMenuTutorialIsShownOnceAfterTheTutorialDuel) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded, Phone("phone", "1.0.0", 0));
  phone.StartAtMenu();
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().UITutorial));
  // The stored value takes effect at the next menu load. That load shows the tutorial and stores
  // menu_tut as 1, which keeps it hidden on the load after.
  phone.world().settings().SetInt("Tut", 1);
  phone.world().LoadScene(0);
  phone.Run(0.1f);
  EXPECT_TRUE(ProfilePhone::Shown(phone.ui().UITutorial));
  EXPECT_EQ(phone.world().settings().GetInt("menu_tut"), 1);
  phone.world().LoadScene(0);
  phone.Run(0.1f);
  EXPECT_FALSE(ProfilePhone::Shown(phone.ui().UITutorial));
}

TEST(SceneObjectsHolder, ReassignsOncePerMenuLoadWhoeverAsksFirst) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  phone.world().LoadScene(0);
  phone.world().Tick(0.0f);  // builds the menu: the shell's start asks, then the holder's own start
  // A second frame gives a late, repeated reassign the chance to show up in the count.
  phone.world().Tick(0.0f);
  EXPECT_EQ(phone.LogCount("Clean And Reassign"), 1u);
}

}  // namespace
}  // namespace dustup::testing
