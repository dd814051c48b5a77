#pragma once

#include <string>

#include "common/item_records.h"

namespace dustup {

// One fighter's duel record. The holder keeps one for each side and reuses them.
struct Participant {
  std::string name;
  std::string playfabID;
  item_records::CharacterRef selectedCharacter;
  item_records::GunRef selectedGun;
  item_records::PartRef Hat, Head, Shirt, Pants, Boots;
  int TotalHealth = 0;
  int TotalDamage = 0;
  std::string Gender;
  int kills = 0;
  int deaths = 0;
  float fastestKill = 0.0f;  // seconds; 0 or less: no record
  int silverCount = 0;
  int goldCount = 0;
};

}  // namespace dustup
