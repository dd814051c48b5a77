#pragma once

#include "common/single_instance.h"
#include "platform/engine/game_object.h"

namespace dustup {

// The currency store: a gold tab with the gold packs and a silver tab where gold buys
// silver. One per menu scene; it always opens on the gold tab.
class StoreManager : public SingleInstance<StoreManager> {
 public:
  using Object = engine::Ref<engine::GameObject>;

  Object GoldSelectionBox, SilverSelectionBox;
  Object GoldMiddleMenu, SilverMiddleMenu;

  void GoldSelection();
  void SilverSelection();

  std::string_view ClassName() const override { return "StoreManager"; }

 private:
  void ShowTab(bool gold);
};

}  // namespace dustup
