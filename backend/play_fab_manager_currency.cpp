#include <chrono>
#include <cstdlib>

#include "backend/catalog_item_reader.h"
#include "backend/currency_codes.h"
#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "duel/ai_manager.h"
#include "duel/computer_duel_record.h"
#include "duel_net/participants_data.h"
#include "matchmaking/match_making_manager.h"
#include "menu/ui_manager.h"
#include "platform/device/payment_sheet.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "progression/missions_manager.h"
#include "shop/customization_item.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_manager.h"

namespace dustup {

using scene_objects::SetLabel;
using scene_objects::Show;
using Currency = ShopData::CurrencyType;

namespace {

// Null when no inventory instance exists; the callers below check for that before touching
// balances or lists.
LocalPlayerInventory* Inventory() { return LocalPlayerInventory::instance(); }

void MissionTrigger(MissionsManager::MissionCatType category) {
  if (MissionsManager* missions = MissionsManager::instance()) missions->MissionTrigger(category, -1);
}

// Sets the balance of the result's currency to the backend's new figure.
void TakeNewBalance(const platform::ModifyUserVirtualCurrencyResult& result, bool refreshLabels) {
  // ModifyCurrencies takes both balances at once, so the current pair is read first and just the
  // currency named in the result is replaced. With 300 silver and 20 gold, a gold result of 15
  // writes 300 and 15. A currency code that is neither silver nor gold changes nothing.
  LocalPlayerInventory* inventory = Inventory();
  if (!inventory) return;
  const int silver = inventory->GetCurrencyBalance(Currency::Cash);
  const int gold = inventory->GetCurrencyBalance(Currency::Gold);
  if (result.VirtualCurrency == currency_codes::kSilver) inventory->ModifyCurrencies(result.Balance, gold, refreshLabels);
  else if (result.VirtualCurrency == currency_codes::kGold) inventory->ModifyCurrencies(silver, result.Balance, refreshLabels);
}

// Marks the catalog record with this item id as purchased and adds it to the owned list. The list
// gets the same shared record, not a copy, so a later change to it shows in both the shop and the
// inventory. Null records are skipped, and an id absent from the catalog leaves both lists as they
// were.
template <class Record>
void MarkPurchased(const std::vector<std::shared_ptr<Record>>& catalog, std::vector<std::shared_ptr<Record>>& owned,
                   const std::string& itemId) {
  for (const auto& record : catalog) {
    if (record && record->itemID == itemId) {
      record->IsPurchased = true;
      owned.push_back(record);
    }
  }
}

// These strings travel to the server as the reference of prize and fee requests, so renaming one
// changes what the server receives. The switch has no default, which lets the compiler warn about
// a new mode without a case; a value outside the enum ends as "None".
const char* ModeName(MatchMakingManager::MatchMode mode) {
  switch (mode) {
    case MatchMakingManager::MatchMode::Rockey: return "Rockey";
    case MatchMakingManager::MatchMode::Pro: return "Pro";
    case MatchMakingManager::MatchMode::Newbie: return "Newbie";
    case MatchMakingManager::MatchMode::CustomRoom: return "CustomRoom";
    case MatchMakingManager::MatchMode::None: break;
  }
  return "None";
}

// A missing matchmaking manager gives the same "None" as a match mode that has not been chosen.
std::string CurrentModeName() {
  const MatchMakingManager* matchmaking = MatchMakingManager::instance();
  return matchmaking ? ModeName(matchmaking->CurrentMatchMode) : "None";
}

// The room of the match being paid for; none against the computer, which no relay carries.
std::string MatchRoom(engine::World& world) {
  // The computer opponent is checked before the relay, so a match against it gives an empty room
  // even if the realtime client still sits in one. Without a client or a joined room the result is
  // empty too.
  const AIManager* ai = AIManager::instance();
  if (ai && ai->AIIsActive) return {};
  const platform::RealtimeClient* realtime = world.Service<platform::RealtimeClient>();
  return realtime && realtime->InRoom() ? realtime->RoomName() : std::string();
}

template <class Request>
Request Change(Currency type, int amount, std::string reason, std::string reference = {}, std::string room = {}) {
  Request request;
  request.VirtualCurrency = currency_codes::BackendCode(type);
  request.Amount = amount;
  request.Reason = std::move(reason);
  request.Reference = std::move(reference);
  request.Room = std::move(room);
  return request;
}

}  // namespace

// --- Adding currency ---
//
// Each request says why the balance changes, so the server can check the amount against
// the match, the mission, the spinner or the store; an honest phone sees no difference.

void PlayFabManager::AddCurrency(int _amount, ShopData::CurrencyType _type, bool _isWinnings, bool _isMissionReward) {
  IsWinnings = _isWinnings;
  IsMissions = _isMissionReward;
  // The spinner is the one caller that is neither a match nor a mission.
  auto request = _isWinnings        ? Change<platform::AddUserVirtualCurrencyRequest>(_type, _amount, "MatchPrize",
                                                                                       CurrentModeName(), MatchRoom(world()))
                 : _isMissionReward ? Change<platform::AddUserVirtualCurrencyRequest>(_type, _amount, "MissionReward",
                                                                                       MissionRewardName)
                                    : Change<platform::AddUserVirtualCurrencyRequest>(_type, _amount, "SpinnerPrize");
  // No relay saw a computer match: the server plays it again from what this phone
  // recorded, and pays only the win it reaches.
  if (_isWinnings && MatchRoom(world()).empty()) {
    if (std::optional<ComputerDuelRecord> duel = ComputerDuelRecord::TakeFromWorld(world())) {
      request.Replay = duel->Encode();
    }
  }
  Send(&platform::BackendClient::AddUserVirtualCurrency, request, &PlayFabManager::AddCurrencySuccess,
       &PlayFabManager::AddCurrencyFailed);
}

void PlayFabManager::AddCurrencySuccess(const platform::ModifyUserVirtualCurrencyResult& _result) {
  world().log().Log("AddCurrencySuccess");
  HideSemiFullLoading();
  // The new balance goes in before the follow-ups, because the "Silver" statistic below is read
  // from the inventory. With 500 silver and a prize of 200, the statistic sent is 700 and not 500.
  TakeNewBalance(_result, true);
  if (IsWinnings) {
    const ParticipantsData* participants = ParticipantsData::instance();
    const int kills = participants ? participants->LocalPlayer.kills : 0;
    const LocalPlayerInventory* inventory = Inventory();
    const int silver = inventory ? inventory->GetCurrencyBalance(Currency::Cash) : 0;
    UpdatePlayerStats({{"Kills", kills + 1}, {"Silver", silver}});
  }
  // Mission progress is written once the reward has been credited; AddCurrencyFailed leaves that
  // write out.
  if (IsMissions) UpdateMissions();
}

// The loading overlay is hidden here for every error code, before the code decides which popup
// appears.
void PlayFabManager::AddCurrencyFailed(const platform::BackendError& _error) {
  LogFailure("AddCurrencyFailed: ", _error);
  HideSemiFullLoading();
  if (_error.Error == platform::BackendErrorCode::ServiceUnavailable) ShowNoInternet();
  else ShowSomethingWentWrong();
}

// --- Subtracting currency: the entry fee ---

void PlayFabManager::SubtractCurrency(int _amount, ShopData::CurrencyType _type, bool _isFees) {
  IsFees = _isFees;
  // A free match has nothing to subtract, so no request is sent and no answer will come to start
  // the scene. The load is therefore scheduled here, with the same delay as after a paid fee. The
  // string must match the entry in the table returned by Methods().
  if (_amount <= 0) {
    Invoke("DelayedSceneLoad", 2.0f);
    return;
  }
  // Mode and room are read at the moment of sending, so they describe the match being entered and
  // not whatever is current when the answer arrives.
  auto request = _isFees ? Change<platform::SubtractUserVirtualCurrencyRequest>(_type, _amount, "EntryFee",
                                                                               CurrentModeName(), MatchRoom(world()))
                         : Change<platform::SubtractUserVirtualCurrencyRequest>(_type, _amount, "");
  Send(&platform::BackendClient::SubtractUserVirtualCurrency, request, &PlayFabManager::SubtractCurrencySuccess,
       &PlayFabManager::SubtractCurrencyFailed);
}

void PlayFabManager::SubtractCurrencySuccess(const platform::ModifyUserVirtualCurrencyResult& _result) {
  world().log().Log("SubtractCurrencySuccess");
  HideSemiFullLoading();
  if (auto type = currency_codes::FromBackendCode(_result.VirtualCurrency)) {
    if (UIManager* shell = UIManager::instance()) shell->CurrencyDropAnimation(-_result.BalanceChange, *type);
  }
  TakeNewBalance(_result, true);
  if (IsFees) {
    world().log().Log("LoadingScene");
    Invoke("DelayedSceneLoad", 2.0f);
  }
}

// No scene load is scheduled on this path, so a fee the backend refuses does not lead into the
// match.
void PlayFabManager::SubtractCurrencyFailed(const platform::BackendError& _error) {
  LogFailure("SubtractCurrencyFailed: ", _error);
  HideSemiFullLoading();
  StandardErrorReaction(_error);
}

// Runs after the delay, so the matchmaking manager is looked up at that moment; if it has gone by
// then, nothing loads.
void PlayFabManager::DelayedSceneLoad() {
  if (MatchMakingManager* mm = MatchMakingManager::instance()) mm->LoadScene();
}

// --- Buying a catalog item ---

void PlayFabManager::PurchaseItem(const std::string& _catalogeVersion, const std::string& _itemID, int _price,
                                  ShopData::CurrencyType _type, Object temp) {
  // Kept for ReturnToPurchasingEntry, which needs to know who asked once the answer arrives.
  returnToSuccessPurchase = temp;
  if (_price < 0) {
    // A price is never negative; asking the backend with one would wrap to a huge figure.
    world().log().Log("PurchaseItem: the price of " + _itemID + " is negative; nothing is bought");
    return;
  }
  platform::PurchaseItemRequest request;
  request.CatalogVersion = _catalogeVersion;
  request.ItemId = _itemID;
  // Negative prices have already returned, so the cast keeps the value. A price of -1 would
  // otherwise become 4294967295.
  request.Price = static_cast<std::uint32_t>(_price);
  request.VirtualCurrency = currency_codes::BackendCode(_type);
  Send(&platform::BackendClient::PurchaseItem, request,
       &PlayFabManager::PurchaseItemSuccess, &PlayFabManager::PurchaseItemFailed);
}

void PlayFabManager::PurchaseItemSuccess(const platform::PurchaseItemResult& _result) {
  HideSemiFullLoading();
  world().log().Log("PurchaseItemSuccess");
  LocalPlayerInventory* inventory = Inventory();
  ShopData* shop = ShopData::instance();
  for (const auto& item : _result.Items) {
    if (inventory) {
      const int silver = inventory->GetCurrencyBalance(Currency::Cash);
      const int gold = inventory->GetCurrencyBalance(Currency::Gold);
      const auto price = static_cast<std::int64_t>(item.UnitPrice);
      if (item.UnitCurrency == currency_codes::kSilver) {
        inventory->ModifyCurrencies(static_cast<int>(silver - price), gold, true);
        if (UIManager* shell = UIManager::instance()) shell->CurrencyDropAnimation(static_cast<int>(item.UnitPrice), Currency::Cash);
      } else if (item.UnitCurrency == currency_codes::kGold) {
        inventory->ModifyCurrencies(silver, static_cast<int>(gold - price), true);
        if (UIManager* shell = UIManager::instance()) shell->CurrencyDropAnimation(static_cast<int>(item.UnitPrice), Currency::Gold);
      }
    }
    if (!shop || !inventory) continue;
    if (item.CatalogVersion == "guns") {
      MarkPurchased(shop->GunsObjects, inventory->PurchasedGuns, item.ItemId);
      MissionTrigger(MissionsManager::MissionCatType::FirstGun);
      ReturnToPurchasingEntry();
    } else if (item.CatalogVersion == "characters") {
      MarkPurchased(shop->CharactersObjects, inventory->PurchasedCharacters, item.ItemId);
      MissionTrigger(MissionsManager::MissionCatType::FirstCharacter);
    } else if (auto type = catalog_item_reader::PartTypeOf(item.CatalogVersion)) {
      MarkPurchased(*shop->PartsOf(*type), *inventory->PurchasedPartsOf(*type), item.ItemId);
      ReturnToPurchasingEntry();
    }
  }
  if (ShopManager* showroom = ShopManager::instance()) showroom->UpdateCurrentSelection();
}

void PlayFabManager::ReturnToPurchasingEntry() {
  // The entry may have gone with its list while the purchase was on its way.
  engine::GameObject* entry = returnToSuccessPurchase.get();
  // Two things can be missing: the object itself, or the CustomizationItem component on it. Either
  // way the purchase stands and just the callback is left out.
  if (auto* item = entry ? entry->GetComponent<CustomizationItem>() : nullptr) item->PurchaseSuccessCallback();
}

void PlayFabManager::PurchaseItemFailed(const platform::BackendError& _error) {
  LogFailure("PurchaseItemFailed: ", _error);
  HideSemiFullLoading();
  StandardErrorReaction(_error);
}

// --- Converting gold into silver ---

void PlayFabManager::ConvertGoldToSilver(int _gold, int _silver) {
  // The conversion takes two requests, gold first and silver second. The silver amount waits in
  // c_silver, because the answer to the gold request says nothing about it.
  c_silver = _silver;
  c_gold = _gold;
  Send(&platform::BackendClient::SubtractUserVirtualCurrency,
       Change<platform::SubtractUserVirtualCurrencyRequest>(Currency::Gold, _gold, "Conversion"),
       &PlayFabManager::DeductGoldSuccess, &PlayFabManager::DeductGoldFailed);
}

void PlayFabManager::DeductGoldSuccess(const platform::ModifyUserVirtualCurrencyResult& _result) {
  world().log().Log("DeductGoldSuccess");
  TakeNewBalance(_result, true);
  if (UIManager* shell = UIManager::instance()) shell->CurrencyDropAnimation(-_result.BalanceChange, Currency::Gold);
  Send(&platform::BackendClient::AddUserVirtualCurrency,
       Change<platform::AddUserVirtualCurrencyRequest>(Currency::Cash, c_silver, "Conversion"),
       &PlayFabManager::AddSilverSuccess, &PlayFabManager::AddSilverFailed);
}

// The chain ends here: no silver request is sent and neither local balance is touched.
void PlayFabManager::DeductGoldFailed(const platform::BackendError& _error) {
  LogFailure("DeductGoldFailed: ", _error);
  ShowSomethingWentWrong();
  HideSemiFullLoading();
}

void PlayFabManager::AddSilverSuccess(const platform::ModifyUserVirtualCurrencyResult& _result) {
  HideSemiFullLoading();
  TakeNewBalance(_result, false);
  if (UIManager* shell = UIManager::instance()) shell->CurrencyAdditionAnimation(_result.BalanceChange, Currency::Cash);
  world().log().Log("AddSilverSuccess");
}

void PlayFabManager::AddSilverFailed(const platform::BackendError& _error) {
  LogFailure("AddSilverFailed: ", _error);
  ShowSomethingWentWrong();
  HideSemiFullLoading();
}

// --- Gold packs ---

void PlayFabManager::GrantGoldPack(int _gold) {
  if (_gold <= 0) {
    world().log().Log("GrantGoldPack: a pack of " + std::to_string(_gold) + " gold grants nothing");
    return;
  }
  // The gold is the store's to give: the player pays on the store's sheet, and the
  // backend grants the pack only when the store vouches for the receipt it handed back.
  auto request = Change<platform::AddUserVirtualCurrencyRequest>(Currency::Gold, _gold, "GoldPack");
  if (platform::PaymentSheet* sheet = world().Service<platform::PaymentSheet>()) {
    std::optional<std::string> receipt = sheet->Pay(_gold);
    if (!receipt) {
      world().log().Log("GrantGoldPack: the pack of " + std::to_string(_gold) + " gold was not paid");
      return;
    }
    request.Receipt = std::move(*receipt);
  }
  Send(&platform::BackendClient::AddUserVirtualCurrency, request, &PlayFabManager::GrantGoldPackSuccess,
       &PlayFabManager::GrantGoldPackFailed);
}

void PlayFabManager::GrantGoldPackSuccess(const platform::ModifyUserVirtualCurrencyResult& _result) {
  world().log().Log("AddCurrencySuccess");
  HideSemiFullLoading();
  TakeNewBalance(_result, true);
  if (UIManager* shell = UIManager::instance()) shell->CurrencyAdditionAnimation(_result.BalanceChange, Currency::Gold);
}

void PlayFabManager::GrantGoldPackFailed(const platform::BackendError& _error) {
  LogFailure("AddCurrencyFailed: ", _error);
  HideSemiFullLoading();
  if (_error.Error == platform::BackendErrorCode::ServiceUnavailable) ShowNoInternet();
  else ShowSomethingWentWrong();
}

}  // namespace dustup
