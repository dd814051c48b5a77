#include "shop/shop_data.h"

namespace dustup {

const std::vector<item_records::PartRef>* ShopData::PartsOf(CustomizationPartType type) const {
  switch (type) {
    case CustomizationPartType::Hats: return &HatsObjects;
    case CustomizationPartType::Heads: return &HeadsObjects;
    case CustomizationPartType::Shirts: return &ShirtsObjects;
    case CustomizationPartType::Pants: return &PantsObjects;
    case CustomizationPartType::Boots: return &BootsObjects;
    case CustomizationPartType::Guns: return nullptr;
  }
  return nullptr;
}

std::vector<item_records::PartRef>* ShopData::PartsOf(CustomizationPartType type) {
  return const_cast<std::vector<item_records::PartRef>*>(std::as_const(*this).PartsOf(type));
}

item_records::PartRef ShopData::GetCustomizationPartWithID(const std::string& _itemId,
                                                           CustomizationPartType _type) const {
  const auto* parts = PartsOf(_type);
  if (!parts) return nullptr;
  item_records::PartRef found;
  for (const auto& part : *parts) {
    if (part && part->itemID == _itemId) found = part;
  }
  return found;
}

}  // namespace dustup
