/*
 * Stores a computer account as the active opponent and passes it on as the other player's duel
 * data. Ids are first resolved to shared catalog records, which AIParticipantInstance keeps;
 * ParticipantsData then receives ids again, taken from those records or, where the lookup failed,
 * from the arguments. The shop has to be filled before the call for the records to be found.
 */
#include "duel/ai_manager.h"

#include "duel_net/participants_data.h"
#include "shop/shop_data.h"
#include "shop/shop_manager.h"

namespace dustup {

namespace {

// The id of a looked-up item, or the id asked for when the catalog lacks it, so the
// participants can name what is missing.
template <class ItemRef>
std::string IdOf(const ItemRef& item, const std::string& asked) {
  return item ? item->itemID : asked;
}

}  // namespace

// Overwrites the whole profile and tuning on each call, so nothing of an earlier opponent remains.
// AIIsActive is not touched here.
void AIManager::FillActiveAIData(const std::string& _playfabID, const std::string& _displayName,
                                 const std::string& _characterID, const std::string& _gunID, int _kills,
                                 int _deaths, float _fastestKill, int _silverCount, int _goldCount,
                                 float _accuracyProp, float _maxKill, float _minKill, float _decRatio,
                                 const std::string& _hatID, const std::string& _headID,
                                 const std::string& _shirtID, const std::string& _pantsID,
                                 const std::string& _bootsID, int _totalHealth, int _totalDamage,
                                 const std::string& _Gender) {
  AIParticipant& p = AIParticipantInstance;
  p.name = _displayName;
  p.PlayfabID = _playfabID;
  const ShopManager* shop = ShopManager::instance();
  // With no shop or no match the record is null, so readers of AIParticipantInstance have to check
  // it before use.
  p.selectedCharacter = shop ? shop->GetCharacterWithItemID(_characterID) : nullptr;
  p.selectedGun = shop ? shop->GetGunWithItemID(_gunID) : nullptr;
  p.kills = _kills;
  p.deaths = _deaths;
  p.fastestKill = _fastestKill;
  p.silverCount = _silverCount;
  p.goldCount = _goldCount;
  const ShopData* catalog = ShopData::instance();
  // Clothing comes from ShopData, not ShopManager, so either lookup can work without the other.
  // With no catalog the outfit's default parts are used.
  const ShopData::Outfit outfit =
      catalog ? catalog->GetOutfitWithIDs(_hatID, _headID, _shirtID, _pantsID, _bootsID) : ShopData::Outfit{};
  p.Hat = outfit.Hat;
  p.Head = outfit.Head;
  p.Shirt = outfit.Shirt;
  p.Pants = outfit.Pants;
  p.Boots = outfit.Boots;
  p.TotalHealth = _totalHealth;
  p.TotalDamage = _totalDamage;
  p.Gender = _Gender;

  AISupportValuesInstance.AccuracyProp = _accuracyProp;
  // The parameters arrive as maximum then minimum, the reverse of these two lines; both are
  // floats, so the compiler would not notice a swap.
  AISupportValuesInstance.MinKill = _minKill;
  AISupportValuesInstance.MaxKill = _maxKill;
  AISupportValuesInstance.decRatio = _decRatio;

  // Without a ParticipantsData the profile and tuning above are still stored; only the hand-over
  // is skipped.
  if (auto* participants = ParticipantsData::instance()) {
    participants->FillOtherPlayerData(
        p.PlayfabID, p.name, IdOf(p.selectedCharacter, _characterID), IdOf(p.selectedGun, _gunID), p.kills,
        p.deaths, p.fastestKill, p.silverCount, p.goldCount, IdOf(p.Hat, _hatID), IdOf(p.Head, _headID),
        IdOf(p.Shirt, _shirtID), IdOf(p.Pants, _pantsID), IdOf(p.Boots, _bootsID), p.TotalHealth,
        p.TotalDamage, p.Gender);
  }
}

}  // namespace dustup
