/*
 * Asks the backend to grant this pack's gold, and only logs without one.
 */
#include "shop/iap_item.h"

#include "backend/play_fab_manager.h"

namespace dustup {

void IAPItem::GiveCurrency() {
  world().log().Log("Currency Given!!");
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->GrantGoldPack(InGameCurrency);
}

}  // namespace dustup
