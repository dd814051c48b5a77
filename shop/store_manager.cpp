/*
 * Switches the store between its gold and silver tabs; one flag drives both pairs of objects, so
 * they stay opposite.
 */
#include "shop/store_manager.h"

#include "common/scene_objects.h"

namespace dustup {

void StoreManager::GoldSelection() { ShowTab(true); }

void StoreManager::SilverSelection() { ShowTab(false); }

void StoreManager::ShowTab(bool gold) {
  scene_objects::Show(GoldSelectionBox, gold);
  scene_objects::Show(GoldMiddleMenu, gold);
  scene_objects::Show(SilverSelectionBox, !gold);
  scene_objects::Show(SilverMiddleMenu, !gold);
}

}  // namespace dustup
