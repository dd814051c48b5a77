/*
 * Runs the local player's shot from input to result. Update reads the trigger and ages the
 * cooldown; Shoot passes two gates, plays the gun's own effects, then casts a ray from the main
 * camera and sorts the hit by tag. A body hit goes to the headshot count, the referee, the hit
 * effect and the physics push, in that order, while sand, other surfaces and empty air end in a
 * failed-shot report. Managers are looked up at each use, and a missing one skips only its own
 * step.
 */
#include "duel/shooting_manager.h"

#include <limits>

#include "backend/play_fab_manager.h"
#include "duel/camera_rig.h"
#include "duel/game_transition_manager.h"
#include "duel/gun_effects_and_sounds.h"
#include "duel/gyro_camera.h"
#include "duel/mouse_camera.h"
#include "duel/network_game_manager.h"
#include "duel_net/participants_data.h"
#include "matchmaking/match_making_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/animator.h"
#include "platform/engine/rigidbody.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "progression/missions_progress.h"

namespace dustup {

namespace {

// A body part that is hit is knocked away from a point just in front of the player.
constexpr float kHitForce = 1000.0f;
constexpr float kHitRadius = 100.0f;
const engine::Vector3 kHitCentre{0.0f, 0.0f, 1.0f};

// Case-sensitive substring test: "Neck_01" matches "Neck", while "head" does not match "Head".
bool ContainsAny(const std::string& name, std::initializer_list<const char*> words) {
  for (const char* w : words) {
    if (name.find(w) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

void ShootingManager::Start() {
  ChooseHitEffect();
  ApplyProCrosshair();
  // The string must match the name registered in Methods().
  Invoke("CheckControllingMethods", 0.2f);
}

void ShootingManager::ChooseHitEffect() {
  // With no stored "blood" setting, the default 1 picks the uncensored effect.
  TragetHitEffect = world().settings().GetInt("blood", 1) == 1 ? UncensoredEffect : CensoredEffect;
}

void ShootingManager::ApplyProCrosshair() {
  const MatchMakingManager* mm = MatchMakingManager::instance();
  if (!mm || mm->CurrentMatchMode != MatchMakingManager::MatchMode::Pro || !Crosshair) return;
  auto* image = Crosshair->GetComponent<engine::Image>();
  const PlayFabManager* backend = PlayFabManager::instance();
  // Only the image is switched, so ToggleShootingAvailability can still turn the whole crosshair
  // object on and off without undoing this choice.
  if (image && backend) image->SetEnabled(backend->ProHasCursor);
}

void ShootingManager::CheckControllingMethods() {
  engine::Camera* camera = engine::Camera::Main(world());
  if (!camera) return;
  if (auto* mouse = FindOnObjectOrParents<MouseCamera>(camera->gameObject())) mouse->SetEnabled(false);
  if (auto* gyro = FindOnObjectOrParents<GyroCamera>(camera->gameObject())) gyro->SetEnabled(true);
}

void ShootingManager::Update() {
  if (world().input().GetMouseButtonDown(0)) Shoot();
  // A desktop debugging key: straight back to the menu, off the realtime service.
  if (world().input().GetKeyDown(engine::KeyCode::R)) LeaveForMenu();
  // Runs after the shot check, so the frame that fires also counts towards the wait. With the
  // default 0.5 timeout and frames of 0.2 seconds the timer reads 0.2, 0.4, 0.6, and the third
  // frame reopens the gun for the next frame's press.
  if (!CanShootCoolDown) {
    ShootingTimer += world().DeltaTime();
    if (ShootingTimer >= ShootingTimeout) CanShootCoolDown = true;
  }
}

void ShootingManager::LeaveForMenu() {
  if (auto* realtime = world().Service<platform::RealtimeClient>()) realtime->Disconnect();
  world().LoadScene(0);
}

void ShootingManager::ToggleShootingAvailability(bool _canShoot) {
  CanShoot = _canShoot;
  if (Crosshair) Crosshair->SetActive(_canShoot);
  UIManager* ui = UIManager::instance();
  if (ui && ui->ShootingButton) ui->ShootingButton->SetActive(_canShoot);
}

void ShootingManager::Shoot() {
  // A refused press returns before anything is changed or reported, so it is neither a miss nor a
  // restart of the cooldown.
  if (!CanShoot || !CanShootCoolDown) return;
  CanShootCoolDown = false;
  ShootingTimer = 0.0f;
  world().log().Log("ShotShot");
  // Played before the ray is cast, so the gun reacts on hits and misses alike.
  PlayFirstPersonShot();
  engine::Camera* camera = engine::Camera::Main(world());
  if (!camera) {
    ReportFailedShot();
    return;
  }
  const engine::Transform& eye = camera->transform();
  const auto hit = world().Raycast(eye.Position(), eye.Forward(), std::numeric_limits<float>::infinity());
  if (!hit) {
    ReportFailedShot();
    return;
  }
  world().log().Log("Physics Raycasy Preshot");
  const engine::GameObject& object = hit->gameObject();
  if (object.CompareTag("Target")) {
    OnBodyHit(*hit);
  } else if (object.CompareTag("Sand")) {
    OnSandHit(*hit);
  } else {
    ReportFailedShot();
  }
}

void ShootingManager::PlayFirstPersonShot() {
  const GameTransitionManager* transition = GameTransitionManager::instance();
  if (!transition || !transition->FPSWeapon) return;
  engine::GameObject& gun = *transition->FPSWeapon;
  if (auto* animator = gun.GetComponentInChildren<engine::Animator>(true)) animator->SetTrigger("Shoot");
  if (auto* effects = gun.GetComponentInChildren<GunEffectsAndSounds>(true)) effects->TakeShot();
}

void ShootingManager::OnBodyHit(const engine::RaycastHit& hit) {
  engine::GameObject& part = hit.gameObject();
  world().log().Log("Valid Shot! " + part.name());
  // Counted before the referee is told, so the headshot total already includes this hit when the
  // referee acts on it.
  CountHeadshot(part);
  if (auto* referee = NetworkGameManager::instance()) referee->LocalPlayerSingleSuccessfulShot();
  ShowBodyHitEffect(hit);
  if (auto* body = part.GetComponent<engine::Rigidbody>()) {
    // A kinematic body ignores forces, so it is released first; only the part that was hit is
    // released here, not the whole ragdoll.
    body->isKinematic = false;
    body->AddExplosionForce(kHitForce, kHitCentre, kHitRadius);
  }
}

void ShootingManager::CountHeadshot(const engine::GameObject& part) {
  if (!ContainsAny(part.name(), {"Head", "Neck"})) return;
  world().log().Log("Headshot !!");
  if (MissionsProgress* progress = MissionsProgress::instance()) progress->AnnounceHeadshotCompletions();
  if (auto* participants = ParticipantsData::instance()) participants->MissionsHeadshots += 1;
}

void ShootingManager::ShowBodyHitEffect(const engine::RaycastHit& hit) {
  if (!TragetHitEffect) return;
  engine::GameObject* effect = world().Instantiate(TragetHitEffect, hit.point, engine::math::Identity());
  if (!effect) return;
  if (engine::Camera* camera = engine::Camera::Main(world())) {
    effect->transform().LookAt(camera->transform().Position());
  }
  // The part may already be on its way out (a ragdoll falls, a scene unloads).
  if (!hit.gameObject().destroyed()) effect->transform().SetParent(&hit.gameObject().transform());
}

// Sand gets its own effect but still counts as a miss.
void ShootingManager::OnSandHit(const engine::RaycastHit& hit) {
  if (SandHitEffect) world().Instantiate(SandHitEffect, hit.point, engine::math::Identity());
  ReportFailedShot();
}

void ShootingManager::ReportFailedShot() {
  if (auto* referee = NetworkGameManager::instance()) referee->ReportLocalPlayerFailedShot();
}

}  // namespace dustup
