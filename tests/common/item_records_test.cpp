/*
 * Checks the plain records behind items and health: conversion of a gun to a customization part,
 * resource paths built from ids, parsing of the JSON texts, and lookup in the catalog. Only the
 * lookup needs a DuelWorld, because ShopData is reached through its instance; the other tests call
 * free functions on values.
 */
#include <gtest/gtest.h>

#include "common/item_records.h"
#include "shop/inventory_records.h"
#include "shop/shop_data.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using namespace item_records;
using namespace inventory_records;

// The gun's Damage of 200 must come out as Impact, the field a customization part has for its
// strength, while id, price, currency and ownership carry over unchanged.
TEST(ItemRecords, AGunConvertedForTheCustomizationListCarriesItsDamageAsImpact) {
  Guns gun;
  gun.itemID = "gun_rgold";
  gun.DisplayName = "Golden";
  gun.Damage = 200;
  gun.Price = 40;
  gun.currencyType = CurrencyType::Gold;
  gun.IsPurchased = true;
  PartRef part = ConvertGunToCustomizationPart(gun);
  EXPECT_EQ(part->Impact, 200);
  EXPECT_EQ(part->CustomizationPartType, CustomizationPartType::Guns);
  EXPECT_EQ(part->itemID, "gun_rgold");
  EXPECT_EQ(part->Price, 40u);
  EXPECT_EQ(part->currencyType, CurrencyType::Gold);
  EXPECT_TRUE(part->IsPurchased);
}

TEST(ItemRecords, ResourcePathsFollowTheItemIds) {
  EXPECT_EQ(GunResourcePath("gun_rsilver"), "guns/gun_rsilver");
  EXPECT_EQ(GunIconResourcePath("gun_rsilver"), "guns/GunIcons/gun_rsilver");
  EXPECT_EQ(CharacterResourcePath("character_mustachebrown"), "characters/character_mustachebrown");
}

// A new record sums to 4 * 250 = 1000. With the hat at 180 the sum is 180 + 3 * 250 = 930, and the
// 180 must also survive being written to text and parsed again.
TEST(HealthPointsRecord, NewRecordHas250PerSlotAndASingleChangeSumsUp) {
  EXPECT_EQ(HealthPoints{}.Sum(), 1000);
  auto hp = ParseHealthPoints(R"({"HatsAmount":180,"ShirtsAmount":250,"PantsAmount":250,"BootsAmount":250})");
  ASSERT_TRUE(hp);
  EXPECT_EQ(hp->Sum(), 930);
  auto back = ParseHealthPoints(ToJsonText(*hp));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->HatsAmount, 180);
}

// Parsing and reporting are separate outcomes: a text can parse and still report an error, when
// one member is bad but the object itself is readable.
struct CustomDataCase {
  const char* text;
  bool parses;
  int health;
  std::string gender;
  bool reportsError;
};

class ClothingCustomData : public ::testing::TestWithParam<CustomDataCase> {};

TEST_P(ClothingCustomData, ParsesWithoutThrowingAndKeepsDefaultsForBadMembers) {
  const auto& c = GetParam();
  std::string error;
  auto d = ParseCharacterItemData(c.text, &error);
  ASSERT_EQ(d.has_value(), c.parses);
  EXPECT_EQ(!error.empty(), c.reportsError);
  // Nothing more to compare when the text did not parse; the health and gender of such a case are
  // fillers.
  if (!d) return;
  EXPECT_EQ(d->Health, c.health);
  EXPECT_EQ(d->Gender, c.gender);
}

// A number inside a string is accepted, so "45" gives 45 without an error. "lots" and a numeric
// Gender leave the defaults 0 and "" and report an error. An array, plain words and an empty text
// give no record at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClothingCustomData,
    ::testing::Values(CustomDataCase{R"({"Gender":"Female","Health":60})", true, 60, "Female", false},
                      CustomDataCase{R"({"Gender":"Male","Health":"45"})", true, 45, "Male", false},
                      CustomDataCase{R"({"Gender":"Male","Health":"lots"})", true, 0, "Male", true},
                      CustomDataCase{R"({"Gender":7})", true, 0, "", true},
                      CustomDataCase{R"([1,2])", false, 0, "", true},
                      CustomDataCase{"not json", false, 0, "", true},
                      CustomDataCase{"", false, 0, "", true}));

TEST(WeaponCustomData, ReadsDamage) {
  auto d = ParseWeaponItemData(R"({"Gender":"None","Damage":35})");
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Damage, 35);
}

// Both records share an id, so the Impact 20 copy added last must be returned. Ids match
// case-sensitively, and asking for the Guns type finds nothing here.
TEST(CatalogLookup, LastRecordWithTheIdWinsAndOtherSlotsOrGunsFindNothing) {
  testing::DuelWorld d;
  ShopData& catalog = *ShopData::instance();
  auto first = std::make_shared<CustomizationPart>();
  first->itemID = "Male_Hat_Cowboy";
  first->Impact = 10;
  auto second = std::make_shared<CustomizationPart>(*first);
  second->Impact = 20;
  catalog.HatsObjects = {first, second};
  EXPECT_EQ(catalog.GetCustomizationPartWithID("Male_Hat_Cowboy", CustomizationPartType::Hats), second);
  EXPECT_EQ(catalog.GetCustomizationPartWithID("male_hat_cowboy", CustomizationPartType::Hats), nullptr);
  EXPECT_EQ(catalog.GetCustomizationPartWithID("Male_Hat_Cowboy", CustomizationPartType::Heads), nullptr);
  EXPECT_EQ(catalog.GetCustomizationPartWithID("Male_Hat_Cowboy", CustomizationPartType::Guns), nullptr);
}

}  // namespace
}  // namespace dustup
