#include "shop/shop_manager.h"

#include "shop/shop_data.h"

namespace dustup {

namespace {

template <class List>
auto LastWithId(const List& list, const std::string& id) -> typename List::value_type {
  typename List::value_type found;
  for (const auto& item : list) {
    if (item && item->itemID == id) found = item;
  }
  return found;
}

}  // namespace

item_records::GunRef ShopManager::GetGunWithItemID(const std::string& _gunID) const {
  const ShopData* catalog = ShopData::instance();
  return catalog ? LastWithId(catalog->GunsObjects, _gunID) : nullptr;
}

item_records::CharacterRef ShopManager::GetCharacterWithItemID(const std::string& _characterID) const {
  const ShopData* catalog = ShopData::instance();
  return catalog ? LastWithId(catalog->CharactersObjects, _characterID) : nullptr;
}

}  // namespace dustup
