#include "progression/spinner_element.h"

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "menu/ui_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"
#include "progression/spinner_manager.h"
#include "shop/local_player_inventory.h"

namespace dustup {

void SpinnerElement::SetReward(int _reward) {
  Prize = _reward;
  scene_objects::SetLabel(PrizeText, std::to_string(_reward));
}

void SpinnerElement::GotHit() {
  world().log().Log("Got Hit no." + std::to_string(Prize) + " " + gameObject().name());
  const auto type = IsGold ? ShopData::CurrencyType::Gold : ShopData::CurrencyType::Cash;
  if (LocalPlayerInventory* inventory = LocalPlayerInventory::instance()) {
    // The balance shows the prize at once; the backend's answer brings the real figure.
    const int silver = inventory->GetCurrencyBalance(ShopData::CurrencyType::Cash);
    const int gold = inventory->GetCurrencyBalance(ShopData::CurrencyType::Gold);
    if (IsGold) inventory->ModifyCurrencies(silver, gold + Prize, false);
    else inventory->ModifyCurrencies(silver + Prize, gold, false);
  }
  if (UIManager* shell = UIManager::instance()) shell->CurrencyAdditionAnimation(Prize, type);
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->AddCurrency(Prize, type, false, false);
  if (SpinnerManager* spinner = SpinnerManager::instance()) spinner->FinishedSpin();
}

}  // namespace dustup
