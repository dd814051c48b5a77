#pragma once

#include <vector>

#include "common/single_instance.h"
#include "platform/engine/ui.h"

namespace dustup {

// The menu scene's objects, handed to the long-lived components each time the menu
// scene starts: they outlive the scene, so after a duel they still point at the objects
// of the menu that was destroyed. One per menu scene.
class SceneObjectsHolder : public SingleInstance<SceneObjectsHolder> {
 public:
  using Object = engine::Ref<engine::GameObject>;
  using Label = engine::Ref<engine::Text>;

  Object GunPos, CharacterPos, CameraGunPos, CameraCharacterPos;
  Object MatchMakingCameraPos, OpponentCharacterPos;
  Label ProFeesText, ProRewardText, RockeyFeesText, RockeyRewardText, NewbieFeesText, NewbieRewardText;
  Object VSScreen;
  Label CashCountText, GoldCountText;
  std::vector<Object> Loadings;
  Object OpponentAttsBox;
  Object UpdateGamePopup, BanPopup, TitleNewsPopup, NoInternetPopup, SomethingWentWrongPopup,
      PlayerInfoPopupObject;
  Label TitleNewsBodyText, TitleNewsTitleText, ItemDisplayNameText;
  Object MainCanvas, WelcomeCanvas;
  Label ProRoundsText, RookieRoundsText, NewbieRoundsText;
  Object NoAdsPopup;
  // The mission entries of the missions screen; the list starts empty.
  std::vector<Object> MissionItems;
  Object MissionsBadge;
  Object SceneSyncManagerObject;
  Object CustomizationPartTemplate, CustomizationGunTemplate;

  // Re-links the long-lived components to this scene's objects and refreshes what a
  // duel changed. Runs once per menu load: the menu shell calls it when the scene starts,
  // and this component's own start does it when the shell has not.
  void CleanAndReassign();

  std::string_view ClassName() const override { return "SceneObjectsHolder"; }

 protected:
  void Start() override;

 private:
  void RelinkMatchMaking();
  void RelinkBackend();
  void RelinkParticipantsTrainingAndShop();
  void MenuTutorial();
  bool reassigned_ = false;
};

}  // namespace dustup
