#pragma once

#include <string>
#include <vector>

#include "common/item_records.h"
#include "common/single_instance.h"

namespace dustup {

// The computer opponent: candidate accounts, the chosen profile and its tuning, and the
// flag that tells the whole game the duel is against the computer. Long-lived.
class AIManager : public SingleInstance<AIManager> {
 public:
  struct AIParticipant {
    std::string name;
    std::string PlayfabID;
    item_records::CharacterRef selectedCharacter;
    item_records::GunRef selectedGun;
    item_records::PartRef Hat, Head, Shirt, Pants, Boots;
    int TotalHealth = 0;
    int TotalDamage = 0;
    std::string Gender;
    int kills = 0;
    int deaths = 0;
    float fastestKill = 0.0f;
    int silverCount = 0;
    int goldCount = 0;
  };

  struct AISupportValues {
    float AccuracyProp = 0.0f;
    float MaxKill = 0.0f;
    float MinKill = 0.0f;
    float decRatio = 0.0f;
  };

  struct AIIDs {
    std::vector<std::string> IDs;
  };

  std::vector<std::string> NormalAiIdsList;
  std::vector<std::string> HardAiIdsList;
  bool AIIsActive = false;
  AISupportValues AISupportValuesInstance;
  AIParticipant AIParticipantInstance;

  // Takes over the chosen computer account's profile and tuning, and makes it the
  // opponent of the next duel.
  void FillActiveAIData(const std::string& _playfabID, const std::string& _displayName,
                        const std::string& _characterID, const std::string& _gunID, int _kills,
                        int _deaths, float _fastestKill, int _silverCount, int _goldCount,
                        float _accuracyProp, float _maxKill, float _minKill, float _decRatio,
                        const std::string& _hatID, const std::string& _headID,
                        const std::string& _shirtID, const std::string& _pantsID,
                        const std::string& _bootsID, int _totalHealth, int _totalDamage,
                        const std::string& _Gender);

  std::string_view ClassName() const override { return "AIManager"; }
};

}  // namespace dustup
