#pragma once

#include <string>
#include <vector>

#include "platform/backend_client/backend_models.h"

namespace dustup {

class ShopData;
class ShopManager;

// A computer opponent as its backend account describes it. Every field starts at the
// default the game plays with when the account lacks that key.
struct ComputerOpponentProfile {
  std::string playfabID;
  std::string displayName;
  std::string characterID = "character_mustachebrown";
  std::string gunID = "gun_rsilver";
  std::string hatID = "Male_Hat_None";
  std::string headID = "Male_Head_Normal";
  std::string shirtID = "Male_Shirt_Black";
  std::string pantsID = "Male_Pants_Green";
  std::string bootsID = "Male_Boots_Navy";
  std::string gender = "Male";
  int health = 0;
  int damage = 0;
  int silver = 2000;
  int gold = 1000;
  float accuracyProp = 0.6f;
  float maxKill = 1.5f;
  float minKill = 0.5f;
  float decRatio = 0.6f;
  int kills = 0;
  int deaths = 0;
  float fastestKill = 20.0f;
};

// Reads the account's player data and statistics over the defaults. A value of the wrong
// form keeps its default and adds a line to `problems`; `statLines` gets the "stats: "
// line of each statistic, in order.
ComputerOpponentProfile ReadComputerOpponentProfile(const platform::GetPlayerCombinedInfoResult& result,
                                                    std::vector<std::string>& problems,
                                                    std::vector<std::string>& statLines);

// An opponent whose items the catalog lacks cannot be shown; each unknown id is replaced
// by the default of its key when the catalog has that one. False when some item is still
// unknown after that (the profile cannot be played); `problems` says which.
bool ResolveComputerOpponentItems(ComputerOpponentProfile& profile, const ShopData& catalog,
                                  std::vector<std::string>& problems);

}  // namespace dustup
