#pragma once

#include <string>

#include "common/single_instance.h"
#include "common/item_records.h"

namespace dustup {

// The shop showroom. Its browsing and buying come with the shop screens; the lookups
// below are what the duel's participants need now.
class ShopManager : public SingleInstance<ShopManager> {
 public:
  // The last catalog record with exactly this id, or none.
  item_records::GunRef GetGunWithItemID(const std::string& _gunID) const;
  item_records::CharacterRef GetCharacterWithItemID(const std::string& _characterID) const;

  std::string_view ClassName() const override { return "ShopManager"; }
};

}  // namespace dustup
