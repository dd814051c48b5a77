#include "duel/shooting_manager.h"

#include "menu/ui_manager.h"

namespace dustup {

void ShootingManager::ToggleShootingAvailability(bool _canShoot) {
  CanShoot = _canShoot;
  if (Crosshair) Crosshair->SetActive(_canShoot);
  UIManager* ui = UIManager::instance();
  if (ui && ui->ShootingButton) ui->ShootingButton->SetActive(_canShoot);
}

}  // namespace dustup
