/*
 * Checks how ShopData fills the lists of the customization screen from the catalog and which
 * scroll view is visible afterwards. Both list methods replace the contents of one shared entry
 * list, so a test must read the entries before it opens the next list. Parts are filtered by the
 * current gender, while guns are listed for everybody. Icon paths are checked on a lone record
 * without any phone.
 */
#include <gtest/gtest.h>

#include "menu/ui_manager.h"
#include "shop/customization_item.h"
#include "shop/shop_data.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

using PartType = ShopData::CustomizationPartType;
using Gender = ShopData::CutomizaionGender;

// A phone with the default catalog read, for the customization screen's lists.
class CustomizationList : public ::testing::Test {
 protected:
  // Three seconds of running let the login and the catalog read finish. Before that the lists
  // would have nothing to build from.
  void SetUp() override {
    phone_.StartAtMenu();
    phone_.Run(3.0f);
  }
  ShopData& shop() { return *ShopData::instance(); }
  // Skips null and destroyed entries, so the result is what the player would still see and not
  // just what the list holds.
  std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : shop().CustomizaionsItemsList) {
      if (entry && !entry->destroyed()) names.push_back(entry->GetComponent<CustomizationItem>()->DisplayName);
    }
    return names;
  }

  EmbeddedBackend embedded_;
  ProfilePhone phone_{embedded_};
};

TEST_F(CustomizationList, AFemalePlayerSeesEveryGunButOnlyTheFemaleHats) {
  // The gender is set both on the backend object and in the shop, so the two agree before a list
  // is built. The list is filtered by the shop's value.
  phone_.backend().SelectedGender = "Female";
  shop().CurrentSelectedGender = Gender::Female;
  shop().ConvertGunsToCustomizationItem();
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Silver Revolver", "Navy Six", "Peacemaker", "Schofield", "Golden Eagle"}));
  EXPECT_TRUE(ProfilePhone::Shown(phone_.ui().CustomizationGunsTypesScrollView));
  EXPECT_FALSE(ProfilePhone::Shown(phone_.ui().CustomizationTypesScrollView));
  const auto* entry = shop().CustomizaionsItemsList[0]->GetComponent<CustomizationItem>();
  EXPECT_EQ(entry->ItemImage->sprite, "guns/GunIcons/gun_rsilver");
  // The list's entries sit beside their template.
  EXPECT_EQ(shop().CustomizaionsItemsList[0]->transform().Parent(), shop().CustomizationGunPartTemplate->transform().Parent());

  // Despite its name this call fills the list with the parts of the given slot. It also shows the
  // parts view and hides the gun view opened above.
  shop().UnloadItems(PartType::Hats);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"No Hat", "Sun Hat", "Cowgirl Hat", "Feathered Hat"}));
  EXPECT_EQ(shop().CustomizaionsItemsList[1]->GetComponent<CustomizationItem>()->ItemImage->sprite,
            "ItemIcons/Female/Female_Hat_Sunhat");
  EXPECT_TRUE(ProfilePhone::Shown(phone_.ui().CustomizationPartsScrollView));
  EXPECT_FALSE(ProfilePhone::Shown(phone_.ui().CustomizationGunsTypesScrollView));
}

TEST_F(CustomizationList, APartOfNoBodyIsNotListedAndAnotherListReplacesTheEntries) {
  auto none = std::make_shared<item_records::CustomizationPart>();
  none->itemID = "Hat_Nobody";
  none->DisplayName = "Nobody's Hat";
  none->CustomizationGenderType = Gender::None;
  // The extra hat sits in the same catalog list as the real ones, so nothing but its gender of
  // None can keep it out. The four male hats remain.
  shop().HatsObjects.push_back(none);
  shop().CurrentSelectedGender = Gender::Male;
  shop().UnloadItems(PartType::Hats);
  const auto hats = Entries();
  EXPECT_EQ(hats.size(), 4u);
  EXPECT_EQ(std::count(hats.begin(), hats.end(), "Nobody's Hat"), 0);
  // The reference is kept across the next call, because that call empties the list and the old
  // entry could not be reached through it any more.
  const auto first = shop().CustomizaionsItemsList.front();
  shop().UnloadItems(PartType::Boots);
  EXPECT_TRUE(first->destroyed());
  EXPECT_EQ(Entries().size(), 4u);
  shop().BackButtonFromCustomizationParts();
  EXPECT_TRUE(ProfilePhone::Shown(phone_.ui().CustomizationTypesScrollView));
  EXPECT_FALSE(ProfilePhone::Shown(phone_.ui().CustomizationPartsScrollView));
}

// Parts take their folder from the gender, so a part with None has no icon and gets an empty path.
// Guns ignore the gender, and the same record gets a path again once its type is Guns.
TEST(CustomizationIcons, FollowTheItemsKindAndBody) {
  item_records::CustomizationPart part;
  part.itemID = "X";
  part.CustomizationPartType = PartType::Boots;
  part.CustomizationGenderType = Gender::Male;
  EXPECT_EQ(ShopData::IconPathOf(part), "ItemIcons/Male/X");
  part.CustomizationGenderType = Gender::None;
  EXPECT_EQ(ShopData::IconPathOf(part), "");
  part.CustomizationPartType = PartType::Guns;
  EXPECT_EQ(ShopData::IconPathOf(part), "guns/GunIcons/X");
}

}  // namespace
}  // namespace dustup::testing
