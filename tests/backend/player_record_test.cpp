/*
 * Follows an account's data from the backend into the game: catalog items into shop lists, the
 * user record into the inventory's fields, owned items and balances, the spinner lock and the
 * first writes of a new account. Some tests shape the title first and let the whole start-up chain
 * run over it. Others wait for the chain to end and then hand a prepared result straight to a
 * handler, which avoids storing it on the backend. The start-up steps depend on one another, so a
 * catalog without usable items ends the chain and leaves the loading screen up.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "backend/catalog_item_reader.h"
#include "duel/training_manager.h"
#include "progression/missions_progress.h"
#include "social/push_notification_manager.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

using Currency = item_records::CurrencyType;
using platform::BackendErrorCode;

// Makes a catalog entry whose display name equals its id. The custom data is raw text, so that
// missing or malformed data can be put into a title too.
core::CatalogItem Item(const std::string& version, const std::string& id, std::map<std::string, std::uint32_t> prices,
                       const std::string& customData) {
  core::CatalogItem item;
  item.catalog_version = version;
  item.item_id = id;
  item.display_name = id;
  item.prices = std::move(prices);
  item.custom_data = customData;
  return item;
}

// Compares whole ids and returns the first match, or null when there is none, so a test can state
// absence with EXPECT_FALSE.
item_records::PartRef FindPart(const std::vector<item_records::PartRef>& list, const std::string& id) {
  for (const auto& p : list) {
    if (p->itemID == id) return p;
  }
  return nullptr;
}

struct PriceCase {
  std::map<std::string, std::uint32_t> prices;
  Currency currency;
  std::uint32_t amount;
  // Joins code and price for each entry in the map's sorted order: CH 800 with GD 5 gives
  // "CH800_GD5_". An empty map is labelled "none", as it would otherwise have no name.
  friend void PrintTo(const PriceCase& c, std::ostream* os) {
    std::string label;
    for (const auto& [code, price] : c.prices) label += code + std::to_string(price) + "_";
    *os << TestLabel(label.empty() ? "none" : label);
  }
};

class CatalogPrice : public ::testing::TestWithParam<PriceCase> {};

TEST_P(CatalogPrice, TakesSilverBeforeGoldAndNothingAsFree) {
  const auto price = catalog_item_reader::PriceOf(GetParam().prices);
  EXPECT_EQ(price.currency, GetParam().currency);
  EXPECT_EQ(price.amount, GetParam().amount);
}

// The presence of a silver price decides, not its size: CH 0 beside GD 500 is free silver, not 500
// gold. An unknown code counts as no price, so XX 9 is free as well.
INSTANTIATE_TEST_SUITE_P(Prices, CatalogPrice,
                         ::testing::Values(PriceCase{{{"CH", 0}, {"GD", 500}}, Currency::Cash, 0},
                                           PriceCase{{{"GD", 30}}, Currency::Gold, 30},
                                           PriceCase{{{"CH", 800}, {"GD", 5}}, Currency::Cash, 800},
                                           PriceCase{{}, Currency::Cash, 0},
                                           PriceCase{{{"XX", 9}}, Currency::Cash, 0}));

// A title whose clothing catalogs hold the awkward cases next to the default items.
class CatalogRead : public ::testing::Test {
 protected:
  void SetUp() override {
    // The additions come on top of the default items, so the catalogs stay usable and the chain
    // can reach its end despite the odd entries.
    auto title = DefaultTitle();
    title.catalog_items.push_back(Item("Hats", "Male_Hat_Freebie", {{"CH", 0}, {"GD", 500}}, R"({"Health":260})"));
    title.catalog_items.push_back(Item("Boots", "Male_Boots_Unpriced", {}, R"({"Health":240,"Gender":"Male"})"));
    title.catalog_items.push_back(Item("Hats", "Female_Hat_Gold", {{"GD", 25}}, R"({"Health":300,"Gender":"Female"})"));
    title.catalog_items.push_back(Item("Hats", "Hat_NoData", {{"CH", 10}}, ""));
    title.catalog_items.push_back(Item("Hats", "Hat_ArrayData", {{"CH", 10}}, "[1,2]"));
    title.catalog_items.push_back(Item("Hats", "Hat_BadHealth", {{"CH", 10}}, R"({"Health":"lots","Gender":"Male"})"));
    title.catalog_items.push_back(Item("guns", "gun_nomodel", {{"CH", 10}}, R"({"Damage":999})"));
    // The backend takes the finished title and the phone takes the backend, so neither can be
    // built earlier; that is why both members are pointers.
    embedded_ = std::make_unique<EmbeddedBackend>(title);
    phone_ = std::make_unique<ProfilePhone>(*embedded_);
    phone_->StartAtMenu();
    phone_->Run(3.0f);
  }

  // Declared before the phone so that it is destroyed after it.
  std::unique_ptr<EmbeddedBackend> embedded_;
  std::unique_ptr<ProfilePhone> phone_;
};

TEST_F(CatalogRead, FreePartsAreOwnedFromTheStartInTheirOwnSlot) {
  const ShopData& shop = *ShopData::instance();
  LocalPlayerInventory& inventory = phone_->inventory();
  auto freebie = FindPart(shop.HatsObjects, "Male_Hat_Freebie");
  ASSERT_TRUE(freebie);
  EXPECT_TRUE(freebie->IsPurchased);
  // The item also lists 500 gold, which is ignored because a silver price of 0 is present.
  EXPECT_EQ(freebie->currencyType, Currency::Cash);
  EXPECT_EQ(freebie->Price, 0u);
  // The free part must appear both in the shop list and among the purchased hats, as the same
  // record.
  EXPECT_EQ(FindPart(inventory.PurchasedHats, "Male_Hat_Freebie"), freebie);
  auto unpriced = FindPart(shop.BootsObjects, "Male_Boots_Unpriced");
  ASSERT_TRUE(unpriced);
  EXPECT_EQ(FindPart(inventory.PurchasedBoots, "Male_Boots_Unpriced"), unpriced);
  // Each free part goes to the purchased list of its own catalog; one shared list would put the
  // boots among the hats.
  EXPECT_FALSE(FindPart(inventory.PurchasedHats, "Male_Boots_Unpriced"));
  auto gold = FindPart(shop.HatsObjects, "Female_Hat_Gold");
  ASSERT_TRUE(gold);
  // Its only price is 25 gold, so it is neither free nor owned.
  EXPECT_FALSE(gold->IsPurchased);
  EXPECT_EQ(gold->currencyType, Currency::Gold);
  EXPECT_EQ(gold->Price, 25u);
  EXPECT_EQ(gold->CustomizationGenderType, item_records::CutomizaionGender::Female);
  // Impact takes the "Health" number of the custom data.
  EXPECT_EQ(gold->Impact, 300);
}

TEST_F(CatalogRead, APartWithoutObjectCustomDataIsLeftOutAndABadMemberKeepsItsDefault) {
  const ShopData& shop = *ShopData::instance();
  // Two ways to have no object: empty text, and valid JSON that is an array. Both drop the part
  // and log a line.
  EXPECT_FALSE(FindPart(shop.HatsObjects, "Hat_NoData"));
  EXPECT_FALSE(FindPart(shop.HatsObjects, "Hat_ArrayData"));
  EXPECT_TRUE(phone_->LoggedPrefix("GetCatalogSuccess: Hat_NoData: custom data not a JSON object; the part is left out"));
  EXPECT_TRUE(phone_->LoggedPrefix("GetCatalogSuccess: Hat_ArrayData: custom data not a JSON object"));
  // Here the custom data is an object and only one member is of the wrong type, so the part stays
  // and its Impact keeps 0.
  auto bad = FindPart(shop.HatsObjects, "Hat_BadHealth");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->Impact, 0);
  EXPECT_TRUE(phone_->LoggedPrefix("GetCatalogSuccess: Hat_BadHealth: custom data \"Health\" is not a number"));
  // A gun without a model is not in the catalog list; the chain still reached its end.
  for (const auto& gun : shop.GunsObjects) EXPECT_NE(gun->itemID, "gun_nomodel");
  // The loading screen closes at the end of the chain, so finding it hidden shows that the bad
  // entries did not stop the start-up.
  EXPECT_FALSE(ProfilePhone::Shown(phone_->ui().Loading));
}

TEST_F(CatalogRead, GunsTakeTheirDamageAndModelFromTheCatalog) {
  const ShopData& shop = *ShopData::instance();
  // Five guns, so the added "gun_nomodel" was left out. The ASSERT also protects the indexing
  // below.
  ASSERT_EQ(shop.GunsObjects.size(), 5u);
  EXPECT_EQ(shop.GunsObjects[0]->itemID, "gun_rsilver");
  EXPECT_EQ(shop.GunsObjects[0]->Damage, 200);
  // The model path is the item id under "guns/".
  EXPECT_EQ(shop.GunsObjects[0]->GunPrefab.path, "guns/gun_rsilver");
  EXPECT_EQ(shop.CharactersObjects.size(), 4u);
}

TEST(CatalogChain, ACatalogLeftEmptyIsNotReadAgain) {
  auto title = DefaultTitle();
  // Takes out every item of one catalog, so the request for it succeeds with an empty list.
  std::erase_if(title.catalog_items, [](const core::CatalogItem& i) { return i.catalog_version == "Heads"; });
  EmbeddedBackend embedded(title);
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  phone.Run(3.0f);
  // Three seconds leave ample time for a repeat, so a count of 1 shows that the catalog is asked
  // for once. Neither the next catalog nor the inventory is requested after it.
  EXPECT_EQ(phone.client->Count("GetCatalogItems Heads"), 1u);
  EXPECT_EQ(phone.client->Count("GetCatalogItems Shirts"), 0u);
  EXPECT_EQ(phone.client->Count("GetUserInventory"), 0u);
  EXPECT_TRUE(phone.Logged("GetCatalogSuccess: the catalog \"Heads\" has no usable item; the start-up stops here"));
  EXPECT_TRUE(ProfilePhone::Shown(phone.ui().Loading));
}

TEST(CatalogChain, GunsWithoutModelsStopTheChainAfterTheBoots) {
  auto title = DefaultTitle();
  for (auto& item : title.catalog_items) {
    // The catalog still has its items, but no model goes with the changed ids. A list of guns that
    // cannot be used ends the chain just as an empty catalog does.
    if (item.catalog_version == "guns") item.item_id = "unmodelled_" + item.item_id;
  }
  EmbeddedBackend embedded(title);
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  phone.Run(3.0f);
  EXPECT_TRUE(ShopData::instance()->GunsObjects.empty());
  // The boots and the guns were each read once, and the inventory request that would follow is
  // missing.
  EXPECT_EQ(phone.client->Count("GetCatalogItems Boots"), 1u);
  EXPECT_EQ(phone.client->Count("GetCatalogItems guns"), 1u);
  EXPECT_EQ(phone.client->Count("GetUserInventory"), 0u);
  EXPECT_TRUE(ProfilePhone::Shown(phone.ui().Loading));
}

// A phone whose start-up chain has run, for the handlers of the player record.
class PlayerRecord : public ::testing::Test {
 protected:
  // The request log is not cleared here, unlike in the currency tests, because some tests look at
  // what the start-up itself wrote. Tests that count their own requests clear it themselves.
  void SetUp() override {
    phone_.StartAtMenu();
    phone_.Run(3.0f);
  }
  // Wraps plain strings in the shape of a reply, so a test can call the handler directly and leave
  // the stored record alone.
  static platform::GetUserDataResult Data(std::map<std::string, std::string> values) {
    platform::GetUserDataResult result;
    for (auto& [k, v] : values) result.Data[k].Value = v;
    return result;
  }

  EmbeddedBackend embedded_;
  ProfilePhone phone_{embedded_};
};

TEST_F(PlayerRecord, AStoredIdSelectsEveryRecordItContainsAndTheLastOneWins) {
  ShopData& shop = *ShopData::instance();
  // A gun whose id contains another gun's id, "gun_navy", added at the end of the list.
  auto longer = std::make_shared<item_records::Guns>();
  longer->itemID = "gun_navy_engraved";
  shop.GunsObjects.push_back(longer);
  // The stored text is searched for each gun's id, so both "gun_navy" and "gun_navy_engraved"
  // match it. Gender and Health are included so that the reply neither opens the character choice
  // nor writes default totals.
  phone_.backend().GetUserDataSuccess(Data({{"CGID", "gun_navy_engraved"}, {"Gender", "Male"}, {"Health", "1"}}));
  int selected = 0;
  for (const auto& gun : shop.GunsObjects) selected += gun->IsSelected ? 1 : 0;
  EXPECT_EQ(selected, 2);  // "gun_navy" is part of the stored id
  EXPECT_EQ(phone_.inventory().CurrentSelectedGun, longer);
  // The later match overwrites the earlier one, and the added gun is last, hence size minus one.
  EXPECT_EQ(phone_.inventory().SelectedGunIndex, static_cast<int>(shop.GunsObjects.size()) - 1);
  // A second record has to clear the old flags as well as set new ones, otherwise both guns would
  // stay selected.
  phone_.backend().GetUserDataSuccess(Data({{"CGID", "gun_rsilver"}, {"Gender", "Male"}, {"Health", "1"}}));
  EXPECT_FALSE(longer->IsSelected);
  EXPECT_EQ(phone_.inventory().CurrentSelectedGun->itemID, "gun_rsilver");
  EXPECT_EQ(phone_.inventory().SelectedGunIndex, 0);
}

TEST_F(PlayerRecord, ValuesOfTheRecordLandInTheirFields) {
  LocalPlayerInventory& inventory = phone_.inventory();
  phone_.backend().GetUserDataSuccess(Data({{"CHID", "Female_Hat_Sunhat"},
                                            {"Gender", "Female"},
                                            {"Health", "1100"},
                                            {"Damage", "250"},
                                            {"HP", R"({"HatsAmount":180,"ShirtsAmount":250,"PantsAmount":250,"BootsAmount":250})"},
                                            {"noads", "[true]"}}));
  EXPECT_EQ(inventory.CurrentSelectedHat->itemID, "Female_Hat_Sunhat");
  EXPECT_EQ(phone_.backend().SelectedGender, "Female");
  EXPECT_EQ(inventory.CurrentTotalHealth, 1100);
  EXPECT_EQ(inventory.CurrentTotalDamage, 250);
  // The sum of the four slots, 180 + 3 * 250 = 930. It is independent of the stored "Health" of
  // 1100, which goes to CurrentTotalHealth.
  EXPECT_EQ(inventory.GetTotalHealth(), 930);
  // The flag is stored as a JSON array, "[true]", not as a bare word.
  EXPECT_TRUE(phone_.backend().NoAds);
}

TEST_F(PlayerRecord, MalformedNumbersAndHealthRecordsKeepWhatWasThere) {
  LocalPlayerInventory& inventory = phone_.inventory();
  // Values set beforehand, so that the test can tell "kept" from "reset to zero" when the record
  // cannot be read.
  inventory.CurrentTotalHealth = 1000;
  inventory.CurrentTotalDamage = 200;
  inventory.CurrentPlayerHP.HatsAmount = 300;
  // The handler goes on after a bad value: both the malformed "Health" and the cut-off JSON of
  // "HP" get their own log line.
  phone_.backend().GetUserDataSuccess(
      Data({{"Gender", "Male"}, {"Health", "a lot"}, {"Damage", "2e2"}, {"HP", "{\"HatsAmount\":"}}));
  EXPECT_EQ(inventory.CurrentTotalHealth, 1000);
  EXPECT_EQ(inventory.CurrentTotalDamage, 200);
  EXPECT_EQ(inventory.CurrentPlayerHP.HatsAmount, 300);
  EXPECT_TRUE(phone_.Logged("GetUserDataSuccess: \"Health\" is not a decimal integer; it stays 1000"));
  EXPECT_TRUE(phone_.LoggedPrefix("GetUserDataSuccess: \"HP\" not a JSON object"));
}

TEST_F(PlayerRecord, HealthWithoutDamageWritesNoDefaults) {
  phone_.client->requests.clear();
  // A new account has this popup open after start-up, so it is closed first; a popup seen later
  // would then come from this record.
  phone_.ui().ChooseCharacterPopup->SetActive(false);
  // 222 differs from the default damage of 200, so an unwanted write of the defaults would be
  // visible here.
  phone_.inventory().CurrentTotalDamage = 222;
  phone_.backend().GetUserDataSuccess(Data({{"Health", "900"}, {"Gender", "Male"}}));
  phone_.Run(0.2f);
  // One of the two totals is enough to count the record as filled; the defaults are written only
  // when both are missing.
  EXPECT_EQ(phone_.client->Count("UpdateUserData Damage,HP,Health"), 0u);
  EXPECT_EQ(phone_.inventory().CurrentTotalDamage, 222);
  EXPECT_FALSE(ProfilePhone::Shown(phone_.ui().ChooseCharacterPopup));
}

TEST_F(PlayerRecord, ARecordWithoutHealthAndDamageGetsTheDefaults) {
  phone_.client->requests.clear();
  phone_.backend().GetUserDataSuccess(Data({{"Gender", "Male"}}));
  phone_.Run(0.2f);
  // The three defaults go out in a single request, so they are stored together.
  EXPECT_EQ(phone_.client->Count("UpdateUserData Damage,HP,Health"), 1u);
  const auto stored = phone_.StoredData({"Health", "Damage", "HP"});
  EXPECT_EQ(stored.at("Health"), "1000");
  EXPECT_EQ(stored.at("Damage"), "200");
  // Four slots of 250 add up to the stored "Health" of 1000. The comparison is on text, so the
  // alphabetical order of the keys matters.
  EXPECT_EQ(stored.at("HP"), R"({"BootsAmount":250,"HatsAmount":250,"PantsAmount":250,"ShirtsAmount":250})");
}

TEST_F(PlayerRecord, ANewAccountWritesItsFiveStatisticsOnceWithTheFirstSuccessfulWrite) {
  // The full list of statistics in the order in which they are sent. The log still holds the
  // start-up requests, which is where this one is found.
  const std::string initial = "UpdatePlayerStatistics Deaths=0,FastestKill=0,Kills=0,TotalHealth=1000,TotalDamage=200";
  EXPECT_EQ(phone_.client->Count(initial), 1u);
  // The flag is dropped once the first write of user data has succeeded, and that is what keeps
  // the five zeroed statistics from being sent again over real ones.
  EXPECT_FALSE(phone_.backend().isNew);
  const int first = phone_.client->IndexOf(initial);
  // The defaults' write comes later and writes only the two totals.
  EXPECT_GT(phone_.client->IndexOf("UpdatePlayerStatistics TotalHealth=1000,TotalDamage=200"), first);
  const auto stats = phone_.StoredStatistics();
  EXPECT_EQ(stats.at("Kills"), 0);
  EXPECT_EQ(stats.at("TotalDamage"), 200);
}

TEST(PlayerRecordWrite, AFailedFirstWriteKeepsTheAccountNewAndWritesNoStatistics) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  // Set before the start-up, so that even the very first write fails.
  phone.client->FailAlways("UpdateUserData", BackendErrorCode::InternalError);
  phone.StartAtMenu();
  phone.Run(3.0f);
  // The account has to stay new after a failure, so that the initial statistics are still due at
  // the next successful write.
  EXPECT_TRUE(phone.backend().isNew);
  // Only the five-part request starts with "Deaths", so this check leaves other statistics
  // requests out of account.
  for (const auto& r : phone.client->requests) EXPECT_NE(r.rfind("UpdatePlayerStatistics Deaths", 0), 0u) << r;
  EXPECT_TRUE(phone.LoggedPrefix("UpdateUserDataFailed: InternalError (1500)"));
  EXPECT_TRUE(ProfilePhone::Shown(phone.backend().SomethingWentWrongPopup));
}

TEST_F(PlayerRecord, AnAccountWithoutGenderChoosesTheFemaleCharacter) {
  // A new account has no gender: the choice popup is up once the record has been read.
  ASSERT_TRUE(ProfilePhone::Shown(phone_.ui().ChooseCharacterPopup));
  // Marks the tutorial as not yet played, which makes the choice lead to the welcome canvas
  // instead of the main one.
  phone_.world().settings().SetInt("Tut", 0);
  ASSERT_TRUE(engine::PressButton(phone_.world(), "FemaleCharacterButton"));
  EXPECT_FALSE(ProfilePhone::Shown(phone_.ui().ChooseCharacterPopup));
  // Visible between the press and the reply; the run that follows lets the write finish and take
  // it down.
  EXPECT_TRUE(ProfilePhone::Shown(phone_.ui().SemiFullLoading));
  phone_.Run(0.2f);
  EXPECT_FALSE(ProfilePhone::Shown(phone_.ui().SemiFullLoading));
  EXPECT_EQ(phone_.backend().SelectedGender, "Female");
  // The choice stores a complete starting outfit with the gender, one id per slot plus the gun, so
  // that the next login finds a selection for each slot.
  const auto stored = phone_.StoredData({"Gender", "CHID", "CHDID", "CSID", "CPID", "CBID", "CGID"});
  EXPECT_EQ(stored, (std::map<std::string, std::string>{{"Gender", "Female"},
                                                       {"CHID", "Female_Hat_None"},
                                                       {"CHDID", "Female_Head_Normal"},
                                                       {"CSID", "Female_Shirt_White"},
                                                       {"CPID", "Female_Pants_Blue"},
                                                       {"CBID", "Female_Boots_Brown"},
                                                       {"CGID", "gun_rsilver"}}));
  // Before the tutorial duel the welcome canvas leads to it.
  EXPECT_TRUE(ProfilePhone::Shown(TrainingManager::instance()->WelcomeCanvas));
  EXPECT_FALSE(ProfilePhone::Shown(TrainingManager::instance()->MainCanvas));
}

TEST_F(PlayerRecord, AnInventoryWithoutEitherCurrencyHasNoBalance) {
  // Non-zero balances first, so that the zeros below show a reset and not an untouched start.
  phone_.inventory().ModifyCurrencies(500, 20, true);
  // An empty reply lists no currency at all. A missing currency is read as 0, and the label is
  // refreshed along with it.
  phone_.backend().GetUserInventorySuccess({});
  EXPECT_EQ(phone_.inventory().GetCurrencyBalance(Currency::Cash), 0);
  EXPECT_EQ(phone_.inventory().GetCurrencyBalance(Currency::Gold), 0);
  EXPECT_EQ(phone_.inventory().CashText->text, "0");
}

TEST_F(PlayerRecord, OwnedItemsOfTheInventoryMarkTheCatalog) {
  platform::GetUserInventoryResult result;
  platform::ItemInstance gun;
  gun.CatalogVersion = "guns";
  gun.ItemId = "gun_navy";
  gun.UnitCurrency = "CH";
  gun.UnitPrice = 1500;
  // Copied from the gun, so only the catalog and the id need changing; currency and price carry
  // over.
  platform::ItemInstance boots = gun;
  boots.CatalogVersion = "Boots";
  boots.ItemId = "Male_Boots_Spurs";
  result.Inventory = {gun, boots};
  result.VirtualCurrency = {{"CH", 70}, {"GD", 3}};
  phone_.backend().GetUserInventorySuccess(result);
  const ShopData& shop = *ShopData::instance();
  EXPECT_TRUE(shop.GunsObjects[1]->IsPurchased);
  // The neighbour in the list is checked too, so that marking the whole catalog would not pass.
  EXPECT_FALSE(shop.GunsObjects[2]->IsPurchased);
  EXPECT_TRUE(FindPart(shop.BootsObjects, "Male_Boots_Spurs")->IsPurchased);
  // The inventory item carries no model path here, so a filled one shows that the purchased entry
  // was taken from the shop's gun.
  EXPECT_EQ(phone_.inventory().PurchasedGuns.back()->GunPrefab.path, "guns/gun_navy");
  // The balances come from the same reply as the items and replace the starting 1000 and 20.
  EXPECT_EQ(phone_.inventory().GetCurrencyBalance(Currency::Cash), 70);
  EXPECT_EQ(phone_.inventory().GetCurrencyBalance(Currency::Gold), 3);
}

// An expiration relative to the backend's clock, the lock in seconds it should give and the log
// line that goes with it.
struct SpinnerCase {
  std::optional<std::int64_t> expiresIn;  // seconds from the server's now; none: no expiration
  double lock;
  const char* line;
  friend void PrintTo(const SpinnerCase& c, std::ostream* os) { *os << (c.expiresIn ? std::to_string(*c.expiresIn) : "none"); }
};

class SpinnerItemLock : public PlayerRecord, public ::testing::WithParamInterface<SpinnerCase> {};

TEST_P(SpinnerItemLock, IsTheDistanceToTheExpiration) {
  platform::GetUserInventoryResult result;
  platform::ItemInstance item;
  item.CatalogVersion = "SideItems";
  item.ItemId = "spin_availability";
  // Based on the embedded backend's clock and not on the machine's, so the difference comes out
  // exact.
  if (GetParam().expiresIn) item.Expiration = embedded_.clock->Now() + std::chrono::seconds(*GetParam().expiresIn);
  result.Inventory = {item};
  // A leftover value that fits none of the cases, so the free case must really write 0 and not
  // merely leave the field alone.
  phone_.backend().Spinner.RemainingTime = 12345.0;
  phone_.backend().GetSpinnerSideItemSuccess(result);
  // The remaining time is worked out against the backend's time, which is requested first, so the
  // phone has to run before the lock can be read.
  phone_.Run(0.1f);
  EXPECT_DOUBLE_EQ(phone_.backend().Spinner.RemainingTime, GetParam().lock);
  EXPECT_TRUE(phone_.Logged(GetParam().line));
}

// The lock is the size of the difference: 90 seconds ahead and 90 seconds ago both give 90.0, and
// only the log line keeps the sign.
INSTANTIATE_TEST_SUITE_P(
    Expirations, SpinnerItemLock,
    ::testing::Values(SpinnerCase{90, 90.0, "Spin Remaining Time: 90"}, SpinnerCase{-90, 90.0, "Spin Remaining Time: -90"},
                      SpinnerCase{std::nullopt, 0.0,
                                  "Spin Remaining Time: the spinner item has no expiration; the spinner is free"}));

TEST_F(PlayerRecord, BuyingTheSpinnerItemLocksTheSpinnerForItsLifetime) {
  // The argument does not decide what is bought: any text leads to the spinner item.
  phone_.backend().PurchaseSideItem("anything");
  phone_.Run(0.1f);
  EXPECT_TRUE(phone_.Logged("PurchaseSideItemSuccess"));
  // 86400 seconds is one day, the lifetime of the bought item.
  EXPECT_DOUBLE_EQ(phone_.backend().Spinner.RemainingTime, 86400.0);
  // Returning to the menu while it is owned restores the lock; after it has run out the
  // backend drops it and the spinner is free.
  embedded_.clock->Advance(std::chrono::seconds(3600));
  // An hour has passed on the backend's clock, so reading the item again gives 86400 - 3600 =
  // 82800.
  phone_.backend().GetSpinnerSideItem();
  phone_.Run(0.1f);
  EXPECT_DOUBLE_EQ(phone_.backend().Spinner.RemainingTime, 82800.0);
  // Now 90000 seconds have passed since the purchase, more than the item's 86400.
  embedded_.clock->Advance(std::chrono::seconds(86400));
  // A second phone with the same device id stands for a later start; the equal player ids below
  // confirm that it is the same account.
  ProfilePhone later(embedded_, Phone("phone-1"));
  later.StartAtMenu();
  later.Run(3.0f);
  EXPECT_EQ(later.backend().PlayfabPlayerID, phone_.backend().PlayfabPlayerID);
  EXPECT_EQ(later.client->Count("GetTime"), 0u);  // no spinner item: nothing to measure
  EXPECT_DOUBLE_EQ(later.backend().Spinner.RemainingTime, 0.0);
}

// The lock asks the phone for a reminder when it ends, in the phone's language; the
// reminder shows once, when the day is over.
class SpinnerReminder : public PlayerRecord, public ::testing::WithParamInterface<const char*> {};

TEST_P(SpinnerReminder, ShowsOnceWhenTheLockEnds) {
  const bool arabic = std::string(GetParam()) == "Arabic";
  // Set before the purchase, since buying the item is what queues the reminder.
  phone_.world().SetSystemLanguage(GetParam());
  PushNotificationManager& push = *PushNotificationManager::Instance();
  phone_.backend().PurchaseSideItem("anything");
  phone_.Run(0.1f);
  // The purchase alone queues one reminder; nothing has been shown yet.
  ASSERT_EQ(push.Waiting(), 1u);
  const std::string expected =
      arabic ? phone_.world().Shape("لفات مجانية اسبحت متوفرة") : std::string("Spins are available!!");
  // Brings the world to about a minute before the end of the lock, and the 120 seconds that follow
  // carry it past the end. The gap on each side keeps the 0.1 seconds already run from mattering.
  phone_.world().Advance(86400.0f - 60.0f, 30.0f);
  EXPECT_TRUE(push.Shown().empty());  // not before the lock ends
  phone_.world().Advance(120.0f, 1.0f);
  // Comparing the whole list checks the text and the number of reminders at once.
  EXPECT_EQ(push.Shown(), std::vector<std::string>{expected});
  EXPECT_EQ(push.Waiting(), 0u);
  EXPECT_EQ(phone_.LogCount("Local notification: " + expected), 1u);
}

INSTANTIATE_TEST_SUITE_P(Languages, SpinnerReminder, ::testing::Values("English", "Arabic"),
                         [](const ::testing::TestParamInfo<const char*>& language) {
                           // The language itself names the test; it has to be alphanumeric, as
                           // googletest requires of parameter names.
                           return std::string(language.param);
                         });

TEST_F(PlayerRecord, APlayerWithoutMissionsGetsTheInitialListWritten) {
  EXPECT_TRUE(phone_.Logged("Missions Key Not Found"));
  const auto stored = phone_.StoredData({"Missions"});
  ASSERT_EQ(stored.count("Missions"), 1u);
  // Compared with the list in memory, serialised the same way, so a change to the initial missions
  // needs no change here.
  EXPECT_EQ(stored.at("Missions"), MissionsProgress::ToJson(MissionsProgress::instance()->Missions));
}

}  // namespace
}  // namespace dustup::testing
