#pragma once

#include "common/scheduled_methods.h"
#include "common/single_instance.h"
#include "platform/engine/collider.h"
#include "platform/engine/resources.h"

namespace dustup {

// The local player's gun: the cooldown between shots, the permission to shoot, the shot
// cast from the camera, the hit effects, and one report to the referee per shot.
class ShootingManager : public SingleInstance<ShootingManager> {
 public:
  bool CanShoot = false;
  engine::Ref<engine::GameObject> Crosshair;
  float PokeForce = 100.0f;
  engine::Prefab TragetHitEffect;
  engine::Prefab CensoredEffect, UncensoredEffect;
  engine::Prefab SandHitEffect;
  bool CanShootCoolDown = true;
  float ShootingTimeout = 0.5f;
  float ShootingTimer = 0.0f;

  void Shoot();
  void ToggleShootingAvailability(bool _canShoot);
  void CheckControllingMethods();

  const engine::MethodTable* Methods() const override {
    static const auto table = ScheduledMethods<ShootingManager>(
        {{"CheckControllingMethods", &ShootingManager::CheckControllingMethods}});
    return &table;
  }
  std::string_view ClassName() const override { return "ShootingManager"; }

 protected:
  void Start() override;
  void Update() override;

 private:
  void LeaveForMenu();
  void ChooseHitEffect();
  void ApplyProCrosshair();
  void PlayFirstPersonShot();
  void OnBodyHit(const engine::RaycastHit& hit);
  void CountHeadshot(const engine::GameObject& part);
  void ShowBodyHitEffect(const engine::RaycastHit& hit);
  void OnSandHit(const engine::RaycastHit& hit);
  void ReportFailedShot();
};

}  // namespace dustup
