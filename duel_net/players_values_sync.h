#pragma once

#include "platform/engine/animator.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math.h"
#include "platform/engine/resources.h"

namespace dustup {

// One fighter's avatar in the game scene: the first-person rig shown on the phone that
// owns it, the third-person character shown to the other side, and the character's
// strafing while the fighters get ready.
class PlayersValuesSync : public engine::Component {
 public:
  enum class Starfing { Right = 0, Left = 1, None = 2 };
  using Object = engine::Ref<engine::GameObject>;

  Object LocalPlayer, OpponentPlayer, LocalWeaponHolster, FPSWeapon, WorldCanvas;
  Object OpponentWeaponHolster, OpponentWeaponHand;
  engine::Ref<engine::Animator> OpponentAnimator;
  Object ReadyButton;
  // The character model the fallen body is rebuilt from; without one, the model of the
  // fighter's body ("characters/MaleCharacter" or "characters/FemaleCharacter").
  engine::Prefab RagdollReference;
  Object RagdollTransformReference;
  bool IsAI = false;
  engine::Vector3 FPSGunRefPos{0.0f};
  engine::Quaternion FPSGunRefRot{1.0f, 0.0f, 0.0f, 0.0f};
  Object EnglishText, ArabicText;
  float AutoReadyTimer = 0.0f;
  float AutoReadyTimeoutLimit = 8.0f;
  bool StartTimer = false;
  Starfing CurrentStrafing = Starfing::None;
  bool IsStrafingFlipped = false;
  Object StrafingLeftEndPoint, StrafingRightEndPoint;
  float StrafSpeed = 1.0f;

  void CharacterStrafing(Starfing _strafing);
  // Shows the side of the avatar this phone should see and puts it in its place.
  void InitThis();
  // Replaces the guns of this avatar's visible side by copies of its fighter's gun.
  void WeaponAttachment();
  // The opponent's body wears the clothes its participant record names.
  void DressOpponent();
  // The ready button, and the ready time-out.
  void PlayerIsReady();
  void FlipStrafingEndPoints();
  // Stands up a fresh character for the next round where the first one started, and
  // takes its gun points and animator; `_rebind` restarts the animator from its start.
  void RebuildCharacter(const std::string& _gender, bool _rebind);
  void GunFlip();
  void GunFlipReset();
  // Whether this phone owns the avatar (its own fighter). Plain copies in a computer
  // match are owned; networked creation sets it for the other phone's avatar.
  bool IsMine() const { return mine_; }
  void SetMine(bool mine) { mine_ = mine; }
  std::string_view ClassName() const override { return "PlayersValuesSync"; }

 protected:
  void Start() override;
  void Update() override;

 private:
  bool IsLocalFightersAvatar() const;
  void ShowLanguageCaption();
  void InitComputerMatch();
  void InitTwoPhoneMatch();
  void MoveTo(const Object& place);
  void UseDefaultGunIfNone();
  bool mine_ = true;
};

}  // namespace dustup
