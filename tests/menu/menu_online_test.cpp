#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bot/duel_bot.h"
#include "duel/training_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/animator.h"
#include "shop/shop_manager.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/ui.h"
#include "tests/support/online_phones.h"

namespace dustup::testing {
namespace {

using Mode = MatchMakingManager::MatchMode;

// A phone on the embedded relay, driven through the menu's buttons as a player does.
class MenuOnline : public OnlinePhones {
 protected:
  bool Press(OnlinePhone& phone, const std::string& button) {
    const bool pressed = phone.With([&] { return engine::PressButton(phone.world, button); });
    Step(30);
    return pressed;
  }
  static bool Shown(OnlinePhone& phone, const std::string& name) { return phone.world.Find(name) != nullptr; }

  // A phone in the lobby whose player has played the tutorial before: the welcome steps
  // aside for the menu, as on a phone that stored the tutorial's win.
  OnlinePhone& MenuPhone(const std::string& device) {
    OnlinePhone& phone = LobbyPhone(device);
    phone.With([&] {
      phone.world.settings().SetInt("Tut", 1);
      if (engine::GameObject* welcome = phone.world.Find("WelcomeCanvas")) welcome->SetActive(false);
      if (TrainingManager* training = TrainingManager::instance(); training && training->MainCanvas) {
        training->MainCanvas->SetActive(true);
      }
    });
    Step();
    return phone;
  }

  // The lobby's quick challenge, with nobody else searching.
  bool QuickChallenge(OnlinePhone& phone) {
    return Press(phone, "PlayButton") && Press(phone, "QuickChallengeButton");
  }
};

TEST_F(MenuOnline, TheCancelButtonOfASearchLeavesItsRoomAndBringsTheMenuBack) {
  OnlinePhone& phone = MenuPhone("cancelling");
  ASSERT_TRUE(QuickChallenge(phone));
  ASSERT_TRUE(StepUntil([&] { return Shown(phone, "CancelMatchButton"); }, 5.0f)) << "alone in its room";
  ASSERT_TRUE(phone.realtime->InRoom());
  MatchMakingManager& mm = *phone.With([] { return MatchMakingManager::instance(); });
  EXPECT_EQ(mm.CurrentMatchMode, Mode::Rockey);
  ASSERT_TRUE(Press(phone, "CancelMatchButton"));
  EXPECT_TRUE(StepUntil([&] { return !phone.realtime->InRoom(); }, 2.0f));
  EXPECT_EQ(mm.CurrentMatchMode, Mode::None);
  EXPECT_FALSE(mm.isTranslateToMatchMaking);
  // The search's time-out is stopped: no computer comes after the cancel.
  Step(60 * 12);
  EXPECT_EQ(phone.world.ActiveSceneIndex(), scenes::kMenuSceneIndex);
  EXPECT_EQ(Photon(phone).matchMakingTimer, 0.0f);
}

// What the player sees: the object and every parent above it shown.
bool Visible(const engine::Ref<engine::GameObject>& object) { return object && object->activeInHierarchy(); }

// The search takes the gun off the stand and its cancel puts it back, rolls the versus
// screen away and raises the lower menu. A visit to the store with the camera at home
// leaves no move home pending, so a later cancel does all of that as well.
TEST_F(MenuOnline, ACancelRollsTheVersusScreenAwayAndRaisesTheLowerMenuAlsoAfterAStoreVisit) {
  OnlinePhone& phone = MenuPhone("cancel-after-store");
  UIManager& ui = *phone.With([] { return UIManager::instance(); });
  const ShopManager& shop = *phone.With([] { return ShopManager::instance(); });
  const auto* lower = ui.LowerMenu->GetComponent<engine::Animator>();
  const auto searchAndCancel = [&](bool gunOnTheStand) {
    ASSERT_TRUE(QuickChallenge(phone));
    if (gunOnTheStand) {
      EXPECT_FALSE(Visible(shop.activeGunItem)) << "the search hides the gun on the stand";
    }
    ASSERT_TRUE(StepUntil([&] { return Shown(phone, "CancelMatchButton"); }, 5.0f));
    EXPECT_TRUE(Shown(phone, "VSScreen"));
    const std::size_t risesBefore = lower->TriggerCount("Rise");
    ASSERT_TRUE(Press(phone, "CancelMatchButton"));
    Step(30);
    EXPECT_FALSE(Shown(phone, "VSScreen"));
    EXPECT_EQ(lower->TriggerCount("Rise"), risesBefore + 1);
    EXPECT_TRUE(Visible(shop.activeGunItem));
    EXPECT_FALSE(ui.isVSTransition);
    ASSERT_TRUE(StepUntil([&] { return !phone.realtime->InRoom() && !ui.MovingHome(); }, 3.0f));
  };
  ASSERT_TRUE(Visible(shop.activeGunItem));
  searchAndCancel(true);
  ASSERT_TRUE(Press(phone, "StoreButton"));
  ASSERT_TRUE(Press(phone, "BackFromStoreButton"));
  EXPECT_FALSE(ui.MovingHome());
  searchAndCancel(false);
}

// The sounds and blood switches left on the settings screen, read by the duel the quick
// challenge then brings: the duel's own sounds muted or not, the hits bloody or censored.
struct SwitchCase {
  const char* name;
  std::vector<std::string> switches;  // pressed on the settings screen
  bool muted;
  const char* hitEffect;
  const char* otherEffect;
};

class SettingsInTheDuel : public MenuOnline, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(SettingsInTheDuel, AreHonouredByTheGameScene) {
  const SwitchCase& c = GetParam();
  OnlinePhone& phone = MenuPhone(std::string("switches-") + c.name);
  ASSERT_TRUE(Press(phone, "SettingsButton"));
  for (const std::string& s : c.switches) ASSERT_TRUE(Press(phone, s));
  ASSERT_TRUE(Press(phone, "CloseSettingsButton"));
  ASSERT_TRUE(QuickChallenge(phone));
  // Nobody else searches: after its wait the computer stands in and the duel loads.
  ASSERT_TRUE(StepUntil([&] { return phone.world.ActiveSceneIndex() == scenes::kGameSceneIndex && Shown(phone, "Sounds"); },
                        30.0f))
      << Dump(phone);
  Step();  // the scene's first frame starts its components
  EXPECT_EQ(phone.world.Find("Sounds")->GetComponent<engine::AudioSource>()->mute, c.muted);
  bot::DuelBot player(phone.world, bot::BotSkill{}, 5);
  bool seen = false, other = false;
  for (int frame = 0; frame < 60 * 120 && !seen; ++frame) {
    player.BeforeFrame();
    Step();
    seen = Shown(phone, c.hitEffect);
    other = other || Shown(phone, c.otherEffect);
  }
  EXPECT_TRUE(seen) << "no hit in the duel";
  EXPECT_FALSE(other);
}

INSTANTIATE_TEST_SUITE_P(Switches, SettingsInTheDuel,
                         ::testing::Values(SwitchCase{"Untouched", {}, false, "BloodHit", "CensoredHit"},
                                           SwitchCase{"BothOff", {"SoundsSwitch", "BloodSwitch"}, true, "CensoredHit",
                                                      "BloodHit"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace dustup::testing
