// The referee's shot handlers: damage on both sides, the computer opponent's shooting
// chain and the camera effects of being hit.

#include "common/scene_objects.h"
#include "duel/ai_manager.h"
#include "duel/camera_rig.h"
#include "duel/gun_effects_and_sounds.h"
#include "duel/gyro_camera.h"
#include "duel/mouse_camera.h"
#include "duel/network_game_manager.h"
#include "duel_net/disable_rigidbodies.h"
#include "platform/engine/animator.h"
#include "platform/engine/collider.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/world.h"

namespace dustup {

namespace {

using scene_objects::Decimal;
using scene_objects::Show;

constexpr float kDeadCameraRoll = 25.0f;

void FireTrigger(const engine::Ref<engine::Text>& label, const std::string& trigger) {
  if (!label) return;
  if (auto* animator = label->gameObject().GetComponent<engine::Animator>()) animator->SetTrigger(trigger);
}

void Fill(const engine::Ref<engine::Image>& bar, float health, float full) {
  if (bar && full > 0.0f) bar->fillAmount = health / full;
}

// The engine cannot take a component off an object, so a camera that fell keeps its
// body and box switched off; falling again switches them back on.
template <class T>
T& EnsureEnabled(engine::GameObject& object) {
  T* component = object.GetComponent<T>();
  if (!component) return object.AddComponent<T>();
  component->SetEnabled(true);
  return *component;
}

template <class T>
bool HasEnabled(const engine::GameObject& object) {
  const T* component = object.GetComponent<T>();
  return component && component->enabled();
}

}  // namespace

// ----- The local player's shots -----

void NetworkGameManager::LocalPlayerSingleSuccessfulShot() {
  if (GameIsFinished) return;  // a decided match takes no more hits (see FinishGame)
  if (!IsComputerMatch()) SendToOthers("OpponentSingleSuccessfulShot");
  world().log().Log("LocalPlayerSingleSuccessfulShot");
  OpponentPlayerHealth -= static_cast<float>(LocalPlayerDamage);
  FireTrigger(P2NameText, "TakeHit");
  DisableRigidbodies* character = world().FindObjectOfType<DisableRigidbodies>();
  if (character) {
    if (auto* animator = character->gameObject().GetComponent<engine::Animator>()) animator->SetTrigger("Hit");
  }
  Fill(OpponentPlayerHealthBarImage, OpponentPlayerHealth, FullOpponentPlayerHealth);
  if (OpponentPlayerHealth > 0.0f) return;
  FinishGame(true);
  SuspendShooting(true);
  if (character) character->EnableRagdoll();
}

void NetworkGameManager::ReportLocalPlayerFailedShot() {
  if (!IsComputerMatch()) SendToOthers("OpponentFailedShot");
}

// ----- The opponent's shots -----

bool NetworkGameManager::TakeOpponentHit() {
  LocalPlayerHealth -= static_cast<float>(OpponentPlayerDamage);
  Fill(LocalPlayerHealthBarImage, LocalPlayerHealth, FullLocalPlayerHealth);
  Show(TakenHitObject, true);
  FireTrigger(P1NameText, "TakeHit");
  return LocalPlayerHealth <= 0.0f;
}

void NetworkGameManager::LoseToLethalHit() {
  DeadCamera();
  SuspendShooting(true);
  FinishGame(false);
}

void NetworkGameManager::PlayOpponentShot() {
  for (PlayersValuesSync* avatar : OpponentAvatars()) {
    if (avatar->OpponentAnimator) avatar->OpponentAnimator->SetTrigger("Fire");
    if (!avatar->OpponentWeaponHand) continue;
    if (auto* gun = avatar->OpponentWeaponHand->GetComponentInChildren<GunEffectsAndSounds>(true)) gun->TakeShot();
  }
}

void NetworkGameManager::OpponentSingleSuccessfulShot(const platform::MessageInfo& info) {
  world().log().Log("OpponentSingleSuccessfulShot: " + Decimal(info.SentServerTime));
  // Both lethal hits may be on their way at once. This phone's result came first and
  // stands: the late hit neither hurts nor turns a won match into a lost one.
  if (GameIsFinished) return;
  if (TakeOpponentHit()) LoseToLethalHit();
  PlayOpponentShot();
}

void NetworkGameManager::OpponentFailedShot() { PlayOpponentShot(); }

// ----- The computer opponent's shooting chain -----

bool NetworkGameManager::ComputerMayShoot() const {
  return !GameIsFinished && GameIsActive && !LocalPlayerSuccessfulShot && !OpponentPlayerSuccessfulShot;
}

void NetworkGameManager::AIShootingBalancer() {
  if (!ComputerMayShoot()) return;
  world().log().Log("AIShootingBalancer");
  const AIManager* ai = AIManager::instance();
  const float accuracy = ai ? ai->AISupportValuesInstance.AccuracyProp : 0.0f;
  const float ratio = ai ? ai->AISupportValuesInstance.decRatio : 0.0f;
  if (world().random().Value() <= accuracy) {
    AIOpponentSingleSuccessfulShot();
  } else {
    AIOpponentFailedShot(AIAccuracyTimeout * ratio);
  }
}

void NetworkGameManager::AIOpponentSingleSuccessfulShot() {
  world().log().Log("AIOpponentSingleSuccessfulShot");
  if (TakeOpponentHit()) {
    LoseToLethalHit();  // the killing shot plays no firing animation
    return;
  }
  const AIManager* ai = AIManager::instance();
  AIOpponentFailedShot(AIAccuracyTimeout * (ai ? ai->AISupportValuesInstance.decRatio : 0.0f));
}

void NetworkGameManager::AIOpponentFailedShot(float _delay) {
  world().log().Log("AIFailedShot");
  PlayOpponentShot();
  if (ComputerMayShoot()) Invoke("AIShootingBalancer", _delay);
}

// ----- The camera when hit -----

void NetworkGameManager::DeadCamera() {
  engine::Camera* camera = engine::Camera::Main(world());
  if (!camera) return;
  engine::GameObject& eye = camera->gameObject();
  DefaultCameraPos = eye.transform().Position();
  DefaultCameraRot = eye.transform().Rotation();
  if (auto* mouse = FindOnObjectOrParents<MouseCamera>(eye)) mouse->SetEnabled(false);
  if (auto* gyro = FindOnObjectOrParents<GyroCamera>(eye)) gyro->SetEnabled(false);
  EnsureEnabled<engine::Rigidbody>(eye).velocity = engine::Vector3(0.0f);
  EnsureEnabled<engine::BoxCollider>(eye);
  eye.transform().Rotate({0.0f, 0.0f, kDeadCameraRoll});
}

void NetworkGameManager::ResetDeadCamera() {
  engine::Camera* camera = engine::Camera::Main(world());
  if (!camera) return;
  engine::GameObject& eye = camera->gameObject();
  if (!HasEnabled<engine::Rigidbody>(eye) && !HasEnabled<engine::BoxCollider>(eye)) return;
  if (auto* body = eye.GetComponent<engine::Rigidbody>()) body->SetEnabled(false);
  if (auto* box = eye.GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
  eye.transform().SetPosition(DefaultCameraPos);
  eye.transform().SetRotation(DefaultCameraRot);
  if (auto* mouse = FindOnObjectOrParents<MouseCamera>(eye)) mouse->SetEnabled(false);
  if (auto* gyro = FindOnObjectOrParents<GyroCamera>(eye)) gyro->SetEnabled(true);
}

void NetworkGameManager::BloodyCamera() {
  Show(BloodFrame, true);
  Show(BloodSplash, true);
}

}  // namespace dustup
