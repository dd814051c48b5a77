/*
 * Checks the inventory's own arithmetic and bookkeeping: health and damage totals, balances, the
 * current part of a slot, ownership marks and the chosen gun's index. The fixture makes the login
 * fail, so no catalog arrives and each test places in ShopData just the records it needs. A last
 * test builds a bare world without a phone to check how the inventory object starts up and how a
 * second copy is removed.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "shop/local_player_inventory.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

using PartType = ShopData::CustomizationPartType;
using Currency = ShopData::CurrencyType;

// A phone with the menu loaded and a backend to report to, before any catalog is read.
class Inventory : public ::testing::Test {
 protected:
  // The login failure is set before the menu starts, because the menu would otherwise log in and
  // load data over the values under test. Clearing the requests afterwards lets a test compare the
  // whole list with what it caused itself.
  void SetUp() override {
    phone_.client->FailAlways("LoginWithDeviceId", platform::BackendErrorCode::ServiceUnavailable);
    phone_.StartAtMenu();
    phone_.Run(0.1f);
    phone_.client->requests.clear();
  }
  LocalPlayerInventory& inventory() { return phone_.inventory(); }

  EmbeddedBackend embedded_;
  ProfilePhone phone_{embedded_};
};

TEST_F(Inventory, ANewPlayerHasTheHealthOfFourDefaultParts) {
  EXPECT_EQ(inventory().GetTotalHealth(), 1000);
  EXPECT_TRUE(inventory().CurrentSelectedGun);
  // A gun record exists from the start but its id is empty, so code may read the record without a
  // null check but must not take the id for a catalog gun.
  EXPECT_TRUE(inventory().CurrentSelectedGun->itemID.empty());
  inventory().CurrentPlayerHP.HatsAmount = 180;
  // The total is summed from the parts on each call: 180 + 3 * 250 = 930. Heads and guns have no
  // health amount and report 0.
  EXPECT_EQ(inventory().GetTotalHealth(), 930);
  EXPECT_EQ(inventory().GetHealthByPart(PartType::Hats), 180);
  EXPECT_EQ(inventory().GetHealthByPart(PartType::Heads), 0);
  EXPECT_EQ(inventory().GetHealthByPart(PartType::Guns), 0);
  inventory().CurrentTotalDamage = 250;
  EXPECT_EQ(inventory().GetTotalDamage(), 250);
}

struct Adjustment {
  PartType type;
  int amount;
  int total;
  friend void PrintTo(const Adjustment& c, std::ostream* os) { *os << "slot" << static_cast<int>(c.type) << "_" << c.amount; }
};

class HealthAdjustment : public Inventory, public ::testing::WithParamInterface<Adjustment> {};

// The amounts add up to 950. A shirt of 300 replaces 200 and gives 1050, a hat of 100 replaces 250
// and gives 800, and boots of 0 give 700. Heads and guns are not health slots, so the adjusted
// health is 0 for them. The damage variant returns the given amount whatever the slot.
TEST_P(HealthAdjustment, ReplacesOneSlotsAmount) {
  inventory().CurrentPlayerHP = {250, 200, 250, 250};
  EXPECT_EQ(inventory().GetTotalHealthAfterAdjustment(GetParam().type, GetParam().amount), GetParam().total);
  EXPECT_EQ(inventory().GetTotalDamageAfterAdjustment(GetParam().type, GetParam().amount), GetParam().amount);
}

INSTANTIATE_TEST_SUITE_P(Slots, HealthAdjustment,
                         ::testing::Values(Adjustment{PartType::Shirts, 300, 1050}, Adjustment{PartType::Hats, 100, 800},
                                           Adjustment{PartType::Pants, 250, 950}, Adjustment{PartType::Boots, 0, 700},
                                           Adjustment{PartType::Heads, 300, 0}, Adjustment{PartType::Guns, 300, 0}));

TEST_F(Inventory, SettingTheBalancesReportsTheSilverEvenWithoutTheLabels) {
  inventory().CashText->text = "old";
  // The last argument decides whether the labels are refreshed. With false the balances change and
  // the silver is still reported, but the text stays "old".
  inventory().ModifyCurrencies(500, 20, false);
  EXPECT_EQ(inventory().GetCurrencyBalance(Currency::Cash), 500);
  EXPECT_EQ(inventory().GetCurrencyBalance(Currency::Gold), 20);
  // A value outside the enum gives a balance of 0.
  EXPECT_EQ(inventory().GetCurrencyBalance(static_cast<Currency>(7)), 0);
  EXPECT_EQ(inventory().CashText->text, "old");
  EXPECT_EQ(phone_.client->requests, std::vector<std::string>{"UpdatePlayerStatistics Silver=500"});
  inventory().ModifyCurrencies(500, 21, true);
  // The silver is reported again although it is still 500, so each call sends a request even when
  // the amount is unchanged.
  EXPECT_EQ(phone_.client->Count("UpdatePlayerStatistics Silver=500"), 2u);
  EXPECT_EQ(inventory().CashText->text, "500");
  EXPECT_EQ(inventory().GoldText->text, "21");
}

TEST_F(Inventory, TheLabelsThatExistShowTheirBalance) {
  inventory().ModifyCurrencies(70, 3, false);
  // The two labels are independent: with the silver label gone, the gold one must still be
  // updated.
  inventory().CashText = nullptr;
  inventory().UpdateCurrenciesUI();
  EXPECT_EQ(inventory().GoldText->text, "3");
  inventory().GoldText = nullptr;
  inventory().UpdateCurrenciesUI();  // nothing to show, nothing fails
}

item_records::PartRef Part(const std::string& id, PartType type) {
  auto p = std::make_shared<item_records::CustomizationPart>();
  p->itemID = id;
  p->CustomizationPartType = type;
  return p;
}

// A selected part wins, even one that is not in the catalog. Without a selection the catalog's
// default for the player's body is returned, and null comes back when the body is unknown, when
// the catalog has no such part, or for guns.
TEST_F(Inventory, TheCurrentPartFallsBackToTheDefaultOfThePlayersBody) {
  ShopData& shop = *ShopData::instance();
  shop.HatsObjects = {Part("Male_Hat_None", PartType::Hats), Part("Female_Hat_None", PartType::Hats)};
  PlayFabManager& backend = phone_.backend();
  EXPECT_EQ(inventory().GetCurrentSelectedItem(PartType::Hats), nullptr);  // no body yet
  backend.SelectedGender = "Female";
  EXPECT_EQ(inventory().GetCurrentSelectedItem(PartType::Hats), shop.HatsObjects[1]);
  backend.SelectedGender = "Male";
  EXPECT_EQ(inventory().GetCurrentSelectedItem(PartType::Hats), shop.HatsObjects[0]);
  EXPECT_EQ(inventory().GetCurrentSelectedItem(PartType::Shirts), nullptr);  // no such shirt in the catalog
  inventory().CurrentSelectedHat = Part("Male_Hat_Cowboy", PartType::Hats);
  EXPECT_EQ(inventory().GetCurrentSelectedItem(PartType::Hats)->itemID, "Male_Hat_Cowboy");
  EXPECT_EQ(inventory().GetCurrentSelectedItem(PartType::Guns), nullptr);
}

// Matching goes by id and not by object: the owned boots are a separate record, and both catalog
// copies with that id are marked.
TEST_F(Inventory, OwnedItemsMarkEveryCatalogRecordWithTheirId) {
  ShopData& shop = *ShopData::instance();
  shop.BootsObjects = {Part("Male_Boots_Brown", PartType::Boots), Part("Male_Boots_Spurs", PartType::Boots),
                       Part("Male_Boots_Brown", PartType::Boots)};
  shop.BootsObjects[1]->IsPurchased = true;
  inventory().PurchasedBoots = {Part("Male_Boots_Brown", PartType::Boots)};
  inventory().UpdateShopItemsWithPlayerInventory();
  EXPECT_TRUE(shop.BootsObjects[0]->IsPurchased);
  EXPECT_TRUE(shop.BootsObjects[1]->IsPurchased);  // nothing is ever cleared
  EXPECT_TRUE(shop.BootsObjects[2]->IsPurchased);
}

// With guns 1 and 3 marked the later one wins, giving 3. With no mark, or with no guns at all, the
// index is 0, so an index of 0 does not prove that a gun exists.
TEST_F(Inventory, TheShowroomGunIsTheLastOneMarkedOrTheFirst) {
  ShopData& shop = *ShopData::instance();
  for (int i = 0; i < 4; ++i) shop.GunsObjects.push_back(std::make_shared<item_records::Guns>());
  shop.GunsObjects[1]->IsSelected = true;
  shop.GunsObjects[3]->IsSelected = true;
  inventory().InitSelectedCharacterGunOnLaunch();
  EXPECT_EQ(inventory().SelectedGunIndex, 3);
  for (auto& gun : shop.GunsObjects) gun->IsSelected = false;
  inventory().InitSelectedCharacterGunOnLaunch();
  EXPECT_EQ(inventory().SelectedGunIndex, 0);
  shop.GunsObjects.clear();
  inventory().InitSelectedCharacterGunOnLaunch();
  EXPECT_EQ(inventory().SelectedGunIndex, 0);
}

TEST(InventoryCreation, DeleteDataClearsTheStoredSettingsOfTheRun) {
  engine::World world;
  engine::World::Scope scope(world);
  world.settings().SetInt("Tut", 1);
  {
    engine::World::Build build(world);
    auto& inventory = world.CreateGameObject("Inventory").AddComponent<LocalPlayerInventory>();
    // The flag is set after the component has been added and still takes effect, because the
    // inventory acts on it when the Build scope closes. Setting it after that brace would be too
    // late for the check below.
    inventory.deleteData = true;
  }
  EXPECT_FALSE(world.settings().HasKey("Tut"));
  // A second copy (the one of a later menu load) is removed and deletes nothing.
  world.settings().SetInt("Tut", 1);
  {
    engine::World::Build build(world);
    world.CreateGameObject("Inventory2").AddComponent<LocalPlayerInventory>().deleteData = true;
  }
  world.Tick(0.0f);
  EXPECT_TRUE(world.settings().HasKey("Tut"));
  EXPECT_EQ(world.FindObjectsOfType<LocalPlayerInventory>().size(), 1u);
}

}  // namespace
}  // namespace dustup::testing
