#pragma once

#include <string>

#include "platform/engine/ui.h"
#include "shop/character_parts_manager.h"
#include "shop/customizaion_selection_manager.h"
#include "shop/shop_manager.h"
#include "shop/store_manager.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {

// A new player's phone past the start-up chain, who has chosen a body on the character
// popup, driven through the menu's buttons.
class ShowroomPhone {
 public:
  explicit ShowroomPhone(EmbeddedBackend& embedded, const std::string& body = "MaleCharacterButton",
                         const std::string& device = "phone-1")
      : phone(embedded, Phone(device, "1.0.0", 1)) {
    phone.StartAtMenu();
    phone.Run(3.0f);
    // An empty name skips the tap and leaves the character choice unmade.
    if (!body.empty()) Press(body);
    phone.client->requests.clear();
  }

  // Taps a button by its object's name and lets the answers arrive.
  bool Press(const std::string& name) {
    const bool pressed = engine::PressButton(phone.world(), name);
    // Time passes even when no button was pressed, so a timing check has to count 0.1 s for each
    // Press.
    phone.Run(0.1f);
    return pressed;
  }
  void OpenInventory() { EXPECT_TRUE(Press("InventoryButton")); }

  ShopManager& shop() { return *ShopManager::instance(); }
  CharacterPartsManager& body() { return *CharacterPartsManager::instance(); }
  CustomizaionSelectionManager& screen() { return *CustomizaionSelectionManager::instance(); }
  LocalPlayerInventory& inventory() { return phone.inventory(); }
  UIManager& ui() { return phone.ui(); }
  int Silver() { return inventory().GetCurrencyBalance(item_records::CurrencyType::Cash); }
  int Gold() { return inventory().GetCurrencyBalance(item_records::CurrencyType::Gold); }
  static std::string Text(const engine::Ref<engine::GameObject>& object) {
    const auto* label = object ? object->GetComponent<engine::Text>() : nullptr;
    return label ? label->text : "<none>";
  }
  static bool Shown(const engine::Ref<engine::GameObject>& object) { return ProfilePhone::Shown(object); }
  static std::string NameOf(const engine::Ref<engine::GameObject>& object) { return object ? object->name() : "<none>"; }

  ProfilePhone phone;
};

}  // namespace dustup::testing
