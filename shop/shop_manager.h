#pragma once

#include <string>

#include "common/item_records.h"
#include "common/single_instance.h"

namespace dustup {

// The shop showroom.
class ShopManager : public SingleInstance<ShopManager> {
 public:
  // The last catalog record with exactly this id, or none.
  item_records::GunRef GetGunWithItemID(const std::string& _gunID) const;
  item_records::CharacterRef GetCharacterWithItemID(const std::string& _characterID) const;

  std::string_view ClassName() const override { return "ShopManager"; }
};

}  // namespace dustup
