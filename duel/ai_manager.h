#pragma once

#include <string>
#include <vector>

#include "common/single_instance.h"
#include "shop/item_records.h"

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

  std::string_view ClassName() const override { return "AIManager"; }
};

}  // namespace dustup
