/*
 * Loads the player's record at start-up as a chain in which each success handler sends the next
 * request: the catalogs, the inventory, the stored player data, then the account info. The order
 * matters, because stored selections are ids that are looked up in the shop lists filled from the
 * catalogs. The catalog part finds its place by checking which shop lists are still empty. Writes
 * of player data go through UpdateUserData, whose success handler then sends the matching
 * statistics.
 */
#include <cstdlib>

#include "backend/catalog_item_reader.h"
#include "backend/currency_codes.h"
#include "backend/play_fab_manager.h"
#include "backend/statistics_encoding.h"
#include "backend/text_values.h"
#include "common/scene_objects.h"
#include "duel/training_manager.h"
#include "menu/ui_manager.h"
#include "platform/backend_client/backend_json.h"
#include "shop/inventory_records.h"
#include "shop/local_player_inventory.h"

namespace dustup {

using scene_objects::SetLabel;
using scene_objects::Show;
using PartType = ShopData::CustomizationPartType;

namespace {

// One link of the catalog chain: the version to request and a test for whether its shop list is
// still empty. A filled list is what marks the step as done.
struct CatalogStep {
  const char* version;
  bool (*empty)(const ShopData&);
};

// The catalogs after "guns", in the order the chain reads them.
const CatalogStep kCatalogSteps[] = {
    {"characters", [](const ShopData& s) { return s.CharactersObjects.empty(); }},
    {"Hats", [](const ShopData& s) { return s.HatsObjects.empty(); }},
    {"Heads", [](const ShopData& s) { return s.HeadsObjects.empty(); }},
    {"Shirts", [](const ShopData& s) { return s.ShirtsObjects.empty(); }},
    {"Pants", [](const ShopData& s) { return s.PantsObjects.empty(); }},
    {"Boots", [](const ShopData& s) { return s.BootsObjects.empty(); }},
};

const std::string kSpinnerItem = "spin_availability";

// Marks every record of `list` whose id occurs in the stored value, and returns the last
// one marked (the stored value may name an id that is part of another).
template <class Record>
std::shared_ptr<Record> SelectStored(const std::vector<std::shared_ptr<Record>>& list, const std::string& stored) {
  // Stays null when nothing matches, which the callers take as a sign to keep the current
  // selection.
  std::shared_ptr<Record> selected;
  for (const auto& record : list) {
    if (!record) continue;
    // Every record's mark is rewritten, so earlier marks do not survive. With a stored "hat_12",
    // the records "hat_1" and "hat_12" are both marked and the later one in the list is returned.
    // An empty id is excluded because it would be found in any text.
    record->IsSelected = !record->itemID.empty() && stored.find(record->itemID) != std::string::npos;
    if (record->IsSelected) selected = record;
  }
  return selected;
}

}  // namespace

// --- Catalogs ---

void PlayFabManager::GetCatalogItems(const std::string& _catalogVersion) {
  // Remembered so that ContinueCatalogChain can tell a catalog that came back without usable items
  // from one that was not requested yet.
  catalogs_requested_.push_back(_catalogVersion);
  Send(&platform::BackendClient::GetCatalogItems, {_catalogVersion},
       &PlayFabManager::GetCatalogSuccess, &PlayFabManager::GetCatalogError);
}

void PlayFabManager::GetCatalogSuccess(const platform::GetCatalogItemsResult& _result) {
  world().log().Log("GetCatalogSuccess: " + platform::ToText(_result));
  // All items are filed before the chain goes on, because the next step is chosen by which lists
  // are still empty.
  for (const auto& item : _result.Catalog) FileCatalogItem(item);
  ContinueCatalogChain();
}

// Sorts one item into the shop by its own CatalogVersion, not by the version last requested. Items
// of an unknown version are dropped, and a reader's complaint is logged at the end without
// stopping the other items.
void PlayFabManager::FileCatalogItem(const platform::CatalogItem& item) {
  ShopData* shop = ShopData::instance();
  if (!shop) return;
  std::string problem;
  if (item.CatalogVersion == "guns") {
    if (auto gun = catalog_item_reader::ReadGun(item, world().resources(), &problem)) shop->GunsObjects.push_back(gun);
  } else if (item.CatalogVersion == "characters") {
    if (auto character = catalog_item_reader::ReadCharacter(item, world().resources())) {
      shop->CharactersObjects.push_back(character);
    }
  } else if (auto type = catalog_item_reader::PartTypeOf(item.CatalogVersion)) {
    if (auto part = catalog_item_reader::ReadPart(item, *type, &problem)) {
      // A part that costs nothing is owned from the start. The shop and the inventory then share
      // the same record, so a change made through one is seen through the other.
      if (part->Price == 0) {
        part->IsPurchased = true;
        LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
        if (auto* owned = inventory ? inventory->PurchasedPartsOf(*type) : nullptr) owned->push_back(part);
      }
      shop->PartsOf(*type)->push_back(part);
      world().log().Log(catalog_item_reader::PartDoneLine(*type));
    }
  }
  if (!problem.empty()) world().log().Log("GetCatalogSuccess: " + problem);
}

// Takes one step per catalog reply. After "guns" the characters list is empty and not yet
// requested, so "characters" is sent; once that list is filled the loop passes it and sends
// "Hats", and so on. When no step is left, the inventory is read.
void PlayFabManager::ContinueCatalogChain() {
  const ShopData* shop = ShopData::instance();
  if (!shop) return;
  for (const CatalogStep& step : kCatalogSteps) {
    if (!step.empty(*shop)) continue;
    const bool asked = std::find(catalogs_requested_.begin(), catalogs_requested_.end(), step.version) !=
                       catalogs_requested_.end();
    if (asked) {
      // Reading it again would give the same empty list for ever.
      world().log().Log(std::string("GetCatalogSuccess: the catalog \"") + step.version +
                        "\" has no usable item; the start-up stops here");
      return;
    }
    GetCatalogItems(step.version);
    return;
  }
  // The guns have no entry in the step table, since their catalog is read before it, so their list
  // is checked separately here.
  if (shop->GunsObjects.empty()) {
    world().log().Log("GetCatalogSuccess: no gun of the catalog has a model; the start-up stops here");
    return;
  }
  GetUserInventory();
}

void PlayFabManager::GetCatalogError(const platform::BackendError& _error) {
  LogFailure("GetCatalogError: ", _error);
  StandardErrorReaction(_error);
}

// --- Inventory ---

void PlayFabManager::GetUserInventory() {
  Send(&platform::BackendClient::GetUserInventory, {},
       &PlayFabManager::GetUserInventorySuccess, &PlayFabManager::GetUserInventoryFailed);
}

// Builds the owned items from the inventory reply, sorted by catalog version as in
// FileCatalogItem. These are new records, separate from the shop's, until
// UpdateShopItemsWithPlayerInventory brings the two together.
void PlayFabManager::GetUserInventorySuccess(const platform::GetUserInventoryResult& _result) {
  world().log().Log("GetUserInventorySuccess");
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  // A currency that the reply does not list counts as a balance of 0.
  auto balance = [&_result](std::string_view code) {
    auto it = _result.VirtualCurrency.find(std::string(code));
    return it == _result.VirtualCurrency.end() ? 0 : it->second;
  };
  if (inventory) inventory->ModifyCurrencies(balance(currency_codes::kSilver), balance(currency_codes::kGold), true);
  const platform::ItemInstance* spinnerItem = nullptr;
  for (const auto& item : _result.Inventory) {
    // Checked before the inventory test below, so the spinner is found even without a
    // LocalPlayerInventory. If the item occurs more than once, the last one counts.
    if (item.CatalogVersion == "SideItems" && item.ItemId == kSpinnerItem) {
      spinnerItem = &item;
      continue;
    }
    if (!inventory) continue;
    const auto currency = currency_codes::FromUnitCurrency(item.UnitCurrency);
    if (item.CatalogVersion == "guns") {
      auto gun = std::make_shared<item_records::Guns>();
      gun->itemID = item.ItemId;
      gun->DisplayName = item.DisplayName;
      gun->currencyType = currency;
      gun->Price = item.UnitPrice;
      gun->GunPrefab = world().resources().Load(item_records::GunResourcePath(item.ItemId));
      inventory->PurchasedGuns.push_back(gun);
    } else if (item.CatalogVersion == "characters") {
      auto character = std::make_shared<item_records::Characters>();
      character->itemID = item.ItemId;
      character->DisplayName = item.DisplayName;
      character->currencyType = currency;
      character->Price = item.UnitPrice;
      character->CharacterPrefab = world().resources().Load(item_records::CharacterResourcePath(item.ItemId));
      inventory->PurchasedCharacters.push_back(character);
    } else if (auto type = catalog_item_reader::PartTypeOf(item.CatalogVersion)) {
      auto part = std::make_shared<item_records::CustomizationPart>();
      part->itemID = item.ItemId;
      part->DisplayName = item.DisplayName;
      part->CustomizationPartType = *type;
      part->currencyType = currency;
      part->Price = item.UnitPrice;
      part->IsPurchased = true;
      inventory->PurchasedPartsOf(*type)->push_back(part);
    }
  }
  // Called in either case: a player without the spinner item is reported as nullopt. The item is
  // copied because the pointer refers into the reply.
  RestoreSpinnerLock(spinnerItem ? std::optional<platform::ItemInstance>(*spinnerItem) : std::nullopt);
  // Has to follow the loop, when the purchased lists are complete.
  if (inventory) inventory->UpdateShopItemsWithPlayerInventory();
  GetUserData(StartupUserDataKeys());
}

void PlayFabManager::GetUserInventoryFailed(const platform::BackendError& _error) {
  LogFailure("GetUserInventoryFailed: ", _error);
  StandardErrorReaction(_error);
}

// --- Player data ---

void PlayFabManager::GetUserData(const std::vector<std::string>& _list) {
  platform::GetUserDataRequest request;
  // The success handler reads an absent key as never stored. A list without "Gender" therefore
  // opens the character choice, and one without both "Health" and "Damage" writes the default
  // values.
  request.Keys = _list;
  Send(&platform::BackendClient::GetUserData, request,
       &PlayFabManager::GetUserDataSuccess, &PlayFabManager::GetUserDataFailed);
}

void PlayFabManager::GetUserDataSuccess(const platform::GetUserDataResult& _result) {
  world().log().Log("GetUserDataSuccess");
  for (const auto& [key, record] : _result.Data) world().log().Log(key + " " + record.Value);
  // Entries are applied before the checks below, so that defaults and the launch selection build
  // on what was stored.
  for (const auto& [key, record] : _result.Data) ApplyUserDataEntry(key, record.Value);
  // No stored gender means that the player has not chosen a character yet; CharacterChoice answers
  // this popup and stores one.
  if (!_result.Data.count("Gender")) {
    if (UIManager* ui = UIManager::instance()) Show(ui->ChooseCharacterPopup, true);
  }
  // Defaults are written only when both keys are absent. With "Health" stored and "Damage" not,
  // the stored health is kept and nothing is written.
  if (!_result.Data.count("Health") && !_result.Data.count("Damage")) InitializeHealthAndDamage();
  if (LocalPlayerInventory* inventory = LocalPlayerInventory::instance()) inventory->InitSelectedCharacterGunOnLaunch();
  GetLocalUserAccountInfo();
}

// Turns one stored key into state on the phone. Both the start-up read and CharacterChoice use it,
// so a fresh choice and a later start go through the same code. Unknown keys are ignored, and
// values that cannot be read leave the present state alone.
void PlayFabManager::ApplyUserDataEntry(const std::string& key, const std::string& value) {
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  ShopData* shop = ShopData::instance();
  auto selectPart = [&](PartType type) {
    if (!shop || !inventory) return;
    // An id that matches no part in the shop leaves the current selection in place.
    if (auto selected = SelectStored(*shop->PartsOf(type), value)) *inventory->CurrentSelectionOf(type) = selected;
  };
  // On text that is not an integer the target keeps its value, and the log names both the key and
  // the value kept.
  auto readInteger = [&](int& target) {
    if (auto number = text_values::ReadInteger(value)) target = *number;
    else world().log().Log("GetUserDataSuccess: \"" + key + "\" is not a decimal integer; it stays " +
                           std::to_string(target));
  };
  if (key == "CGID") {
    if (shop && inventory) {
      if (auto gun = SelectStored(shop->GunsObjects, value)) inventory->CurrentSelectedGun = gun;
    }
  } else if (key == "CCID") {
    if (shop && inventory) {
      if (auto character = SelectStored(shop->CharactersObjects, value)) inventory->CurrentSelectedCharacter = character;
    }
  } else if (key == "CHID") {
    selectPart(PartType::Hats);
  } else if (key == "CHDID") {
    selectPart(PartType::Heads);
  } else if (key == "CSID") {
    selectPart(PartType::Shirts);
  } else if (key == "CPID") {
    selectPart(PartType::Pants);
  } else if (key == "CBID") {
    selectPart(PartType::Boots);
  } else if (key == "Gender") {
    SelectedGender = value;
  } else if (key == "noads") {
    // Searches for the word instead of comparing the whole text, so surrounding characters do no
    // harm. A value with neither word leaves NoAds unchanged.
    if (value.find("true") != std::string::npos) NoAds = true;
    else if (value.find("false") != std::string::npos) NoAds = false;
  } else if (key == "Health") {
    if (inventory) readInteger(inventory->CurrentTotalHealth);
  } else if (key == "Damage") {
    if (inventory) readInteger(inventory->CurrentTotalDamage);
  } else if (key == "HP") {
    if (!inventory) return;
    std::string error;
    if (auto hp = inventory_records::ParseHealthPoints(value, &error)) inventory->CurrentPlayerHP = *hp;
    else world().log().Log("GetUserDataSuccess: \"HP\" " + error + "; the health per part stays");
  }
}

void PlayFabManager::GetUserDataFailed(const platform::BackendError& _error) {
  LogFailure("GetUserDataFailed: ", _error);
  StandardErrorReaction(_error);
}

void PlayFabManager::UpdateUserData(const std::map<std::string, std::string>& _listDict,
                                    const std::vector<std::string>& _keysToRemove,
                                    platform::UserDataPermission _permissions) {
  platform::UpdateUserDataRequest request;
  request.Data = _listDict;
  request.KeysToRemove = _keysToRemove;
  request.Permission = _permissions;
  Send(&platform::BackendClient::UpdateUserData, request,
       &PlayFabManager::UpdateUserDataSuccess, &PlayFabManager::UpdateUserDataFailed);
}

// Every successful write of player data ends here, whichever method sent it, and is followed by a
// statistics update. A new account gets its starting statistics once; after that each write sends
// the current health and damage totals.
void PlayFabManager::UpdateUserDataSuccess(const platform::UpdateUserDataResult&) {
  HideSemiFullLoading();
  world().log().Log("UpdateUserDataSuccess");
  if (!isNew) {
    const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
    if (inventory) {
      UpdatePlayerStats({{"TotalHealth", inventory->GetTotalHealth()}, {"TotalDamage", inventory->CurrentTotalDamage}});
    }
    return;
  }
  UpdatePlayerStats(statistics_encoding::NewAccountStatistics());
  // Cleared as soon as the starting statistics have been sent, without waiting for their reply, so
  // the next write takes the branch above.
  isNew = false;
}

void PlayFabManager::UpdateUserDataFailed(const platform::BackendError& _error) {
  LogFailure("UpdateUserDataFailed: ", _error);
  StandardErrorReaction(_error);
}

// Gives the phone and the backend the same starting values, so the next start reads back what the
// player already has. The write happens even when there is no inventory to set.
void PlayFabManager::InitializeHealthAndDamage() {
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  const inventory_records::HealthPoints hp;
  if (inventory) {
    inventory->CurrentPlayerHP = hp;
    inventory->CurrentTotalHealth = DefaultHealth;
    inventory->CurrentTotalDamage = DefaultDamage;
  }
  UpdateUserData({{"Health", std::to_string(DefaultHealth)},
                  {"Damage", std::to_string(DefaultDamage)},
                  {"HP", inventory_records::ToJsonText(hp)}});
}

void PlayFabManager::CharacterChoice(int _index) {
  if (UIManager* ui = UIManager::instance()) {
    Show(ui->SemiFullLoading, true);
    Show(ui->ChooseCharacterPopup, false);
  }
  std::map<std::string, std::string> write;
  // Index 0 is "Male" and 1 is "Female". Any other index keeps the gender already held: with
  // "Female" loaded, index 2 writes the female default items and no "Gender" entry.
  if (_index == 0 || _index == 1) {
    SelectedGender = _index == 0 ? "Male" : "Female";
    write["Gender"] = SelectedGender;
  }
  if (SelectedGender == "Male" || SelectedGender == "Female") {
    const bool male = SelectedGender == "Male";
    write["CHID"] = male ? DefaultHatMaleItemID : DefaultHatFemaleItemID;
    write["CHDID"] = male ? DefaultHeadMaleItemID : DefaultHeadFemaleItemID;
    write["CSID"] = male ? DefaultShirtMaleItemID : DefaultShirtFemaleItemID;
    write["CPID"] = male ? DefaultPantsMaleItemID : DefaultPantsFemaleItemID;
    write["CBID"] = male ? DefaultBootsMaleItemID : DefaultBootsFemaleItemID;
    write["CGID"] = DefaultGunItemID;
  }
  // The phone wears what it just stored, as the next start's read would make it: without
  // this a new player fights its first duels with no clothes selected, and the other
  // phone cannot look its outfit up.
  for (const auto& [key, value] : write) {
    // The gender is left out because SelectedGender was already set above.
    if (key != "Gender") ApplyUserDataEntry(key, value);
  }
  // Needs the selections made by the loop, just as it follows the stored entries in
  // GetUserDataSuccess.
  if (LocalPlayerInventory* inventory = LocalPlayerInventory::instance()) inventory->InitSelectedCharacterGunOnLaunch();
  // The loading screen shown at the top is hidden by UpdateUserDataSuccess once this write has
  // gone through.
  UpdateUserData(write);
  if (TrainingManager* training = TrainingManager::instance()) {
    // A "Tut" setting of 0 leads to the welcome canvas and any other value to the main canvas;
    // exactly one of the two is shown.
    const bool tutorialDone = world().settings().GetInt("Tut") != 0;
    Show(training->MainCanvas, tutorialDone);
    Show(training->WelcomeCanvas, !tutorialDone);
  }
}

// Writes to the backend only: unlike CharacterChoice it does not apply the items on the phone, and
// it leaves the stored gun untouched.
void PlayFabManager::InitialCustomizaionDataUpdate() {
  UpdateUserData({{"CHID", DefaultHatMaleItemID},
                  {"CHDID", DefaultHeadMaleItemID},
                  {"CSID", DefaultShirtMaleItemID},
                  {"CPID", DefaultPantsMaleItemID},
                  {"CBID", DefaultBootsMaleItemID},
                  {"Gender", SelectedGender}});
}

}  // namespace dustup
