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
  // The first body hit of a round is also its timed hit, before the damage: the round's
  // result and its kill time are known when a lethal hit ends the match.
  if (!LocalPlayerSuccessfulShot) ReportLocalPlayerSuccessfulShot();
  ApplyLocalHit();
}

void NetworkGameManager::ApplyLocalHit() {
  if (!IsComputerMatch()) SendToOthers("OpponentSingleSuccessfulShot");
  world().log().Log("LocalPlayerSingleSuccessfulShot");
  OpponentPlayerHealth -= static_cast<float>(LocalPlayerDamage);
  FireTrigger(P2NameText, "TakeHit");
  DisableRigidbodies* character = world().FindObjectOfType<DisableRigidbodies>();
  if (character) {
    if (auto* animator = character->gameObject().GetComponent<engine::Animator>()) animator->SetTrigger("Hit");
  }
  Fill(OpponentPlayerHealthBarImage, OpponentPlayerHealth, FullOpponentPlayerHealth);
  if (OpponentPlayerHealth > 0.0f || GameIsFinished) return;
  if (!IsComputerMatch() && HasPeer()) {
    ClaimLethalHit(true, SharedTime());
    return;
  }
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
  if (GameIsFinished) return;  // the match was decided; a late hit changes nothing
  if (TakeOpponentHit()) {
    if (HasPeer()) {
      ClaimLethalHit(false, info.SentServerTime);
    } else {
      LoseToLethalHit();
    }
  }
  PlayOpponentShot();
}

// ----- Lethal hits between two phones -----
//
// Each phone learns of its own lethal hit at once and of the other's a moment later, so
// two lethal hits can cross on the way and each phone would see itself the winner. The
// master client decides once, by the hits' stamps on the shared clock, and tells the
// other phone; until then both hold their fire and nothing is paid or recorded.

void NetworkGameManager::ClaimLethalHit(bool _localShooter, double _stamp) {
  LethalHitPending = true;
  SuspendShooting(true);
  if (!IsMasterClient()) return;  // the master's decision follows
  const bool masterWins = _localShooter;
  if (!lethalClaim_) {
    lethalClaim_ = LethalClaim{masterWins, _stamp};
    Invoke("DecideLethalHits", LethalHitVerdictDelay);
  } else if (_stamp < lethalClaim_->stamp) {
    lethalClaim_ = LethalClaim{masterWins, _stamp};  // an earlier hit that was on its way
  }
}

void NetworkGameManager::DecideLethalHits() {
  if (!lethalClaim_ || GameIsFinished) return;
  const bool masterWon = lethalClaim_->masterWins;
  world().log().Log(std::string("Lethal hits decided: ") + (masterWon ? "the master client won" : "the other player won"));
  SendToOthers("LethalHitVerdict", nlohmann::json::array({masterWon ? 1 : 0}));
  ApplyMatchVerdict(masterWon);
}

void NetworkGameManager::ReceiveLethalHitVerdict(const platform::RemoteCall& call, const platform::MessageInfo& info) {
  const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  const bool fromMaster = realtime && !realtime->IsMasterClient() && info.senderId == realtime->MasterClientActorNumber();
  if (!fromMaster || call.Args.size() != 1 || !call.Args[0].is_number_integer()) {
    world().log().Log("LethalHitVerdict: ignored a decision that did not come from the master client");
    return;
  }
  LethalHitVerdict(call.Args[0].get<int>() == 1);
}

void NetworkGameManager::LethalHitVerdict(bool _masterWon) { ApplyMatchVerdict(!_masterWon); }

void NetworkGameManager::ApplyMatchVerdict(bool _localWon) {
  if (GameIsFinished) return;
  LethalHitPending = false;
  SuspendShooting(true);
  if (_localWon) {
    FinishGame(true);
    if (DisableRigidbodies* character = world().FindObjectOfType<DisableRigidbodies>()) character->EnableRagdoll();
  } else {
    // A lost or drawn round has dropped the view already.
    if (roundOutcome_ != RoundOutcome::Lost && roundOutcome_ != RoundOutcome::Draw) DeadCamera();
    FinishGame(false);
  }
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
