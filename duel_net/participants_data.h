#pragma once

#include <string>
#include <vector>

#include "common/participant.h"
#include "common/scheduled_methods.h"
#include "common/single_instance.h"
#include "shop/shop_data.h"

namespace dustup {

// The two fighters of the next or current duel and the duel's mission counters; it also
// fills the opponent's side of the versus screen and takes the entry fee. Long-lived.
class ParticipantsData : public SingleInstance<ParticipantsData> {
 public:
  Participant LocalPlayer;
  Participant OpponentPlayer;
  std::vector<engine::Ref<engine::GameObject>> Loadings;
  engine::Ref<engine::GameObject> OpponentAttsBox;
  engine::Ref<engine::GameObject> OpponentCharacterPos;
  engine::Ref<engine::GameObject> OpponentCharacterPrefab;
  engine::Ref<engine::GameObject> tempHolster, tempHand;
  int MissionsHeadshots = 0;
  bool MissionsKills = false;
  float MissionsFastestKill = 1e8f;
  bool MissionsFriendlyKills = false;
  bool MissionsFriendlyMatch = false;

  void FillOtherPlayerData(const std::string& _playfabID, const std::string& _displayName,
                           const std::string& _characterID, const std::string& _gunID, int _kills,
                           int _deaths, float _fastestKill, int _silverCount, int _goldCount,
                           const std::string& _hatID, const std::string& _headID,
                           const std::string& _shirtID, const std::string& _pantsID,
                           const std::string& _bootsID, int _totalHealth, int _totalDamage,
                           const std::string& _gender);
  void AttachGunToOpponentCharacter();
  void ToggleOpponentLoading(bool _toggle);
  void DeductFees(int _amount, ShopData::CurrencyType _type);
  void DelayedSceneLoad();
  void UpdateLocalPlayerVSData();
  void ResetMissionsStats();

  // "--" without a record, else the seconds in their shortest decimal form and "s".
  static std::string FastestKillText(float seconds);

  const engine::MethodTable* Methods() const override {
    static const auto table = ScheduledMethods<ParticipantsData>({{"DelayedSceneLoad", &ParticipantsData::DelayedSceneLoad}});
    return &table;
  }
  std::string_view ClassName() const override { return "ParticipantsData"; }

 private:
  void FillOpponentRecord(const std::string& _playfabID, const std::string& _displayName,
                          const std::string& _characterID, const std::string& _gunID, int _kills,
                          int _deaths, float _fastestKill, int _silverCount, int _goldCount,
                          const std::string& _hatID, const std::string& _headID,
                          const std::string& _shirtID, const std::string& _pantsID,
                          const std::string& _bootsID, int _totalHealth, int _totalDamage,
                          const std::string& _gender);
  void CreateOpponentCharacter();
  void WriteOpponentVersusData();
  void TakeEntryFee();
  void TakeCustomRoomFee();
  // Which of the catalog lookups of the last attributes found nothing.
  std::vector<std::string> MissingOpponentItems() const;
  std::vector<std::string> missing_items_;
};

}  // namespace dustup
