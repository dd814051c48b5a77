/*
 * Turns a computer account's backend answer into a playable opponent in two steps.
 * ReadComputerOpponentProfile lays the account's data and statistics over the profile's defaults,
 * and ResolveComputerOpponentItems then checks the item ids against the catalog and swaps unknown
 * ones for defaults. The steps run in that order, because reading accepts an id without checking
 * that it exists. Both append to the caller's problems list and leave earlier entries in place.
 */
#include "duel/computer_opponent_profile.h"

#include <functional>
#include <map>

#include "backend/statistics_encoding.h"
#include "backend/text_values.h"
#include "shop/shop_data.h"

namespace dustup {

namespace {

using PartType = ShopData::CustomizationPartType;

// Each table maps a backend key to the profile field it fills, grouped by how the value is parsed.
// A new key needs only an entry in the table of its type.
void ReadData(const std::map<std::string, platform::UserDataRecord>& data, ComputerOpponentProfile& p,
              std::vector<std::string>& problems) {
  const std::map<std::string, std::string*> texts{
      {"CCID", &p.characterID}, {"CGID", &p.gunID},   {"CHID", &p.hatID},  {"CHDID", &p.headID},
      {"CSID", &p.shirtID},     {"CPID", &p.pantsID}, {"CBID", &p.bootsID}, {"Gender", &p.gender}};
  const std::map<std::string, int*> integers{
      {"AICH", &p.silver}, {"AIGD", &p.gold}, {"Health", &p.health}, {"Damage", &p.damage}};
  const std::map<std::string, float*> decimals{{"accuracyprop", &p.accuracyProp},
                                               {"maxkill", &p.maxKill},
                                               {"minkill", &p.minKill},
                                               {"decratio", &p.decRatio}};
  for (const auto& [key, record] : data) {
    const std::string& value = record.Value;
    // Text is taken as it stands, so an empty value also replaces the default. Keys found in none
    // of the tables are ignored without a problem line.
    if (auto t = texts.find(key); t != texts.end()) {
      *t->second = value;
    } else if (auto i = integers.find(key); i != integers.end()) {
      // The field is written only after a successful parse: "Health" with "120" sets 120, while
      // "abc" leaves the default 0 and adds a problem line.
      if (auto v = text_values::ReadInteger(value)) *i->second = *v;
      else problems.push_back("\"" + key + "\" is not a decimal integer: \"" + value + "\"");
    } else if (auto d = decimals.find(key); d != decimals.end()) {
      if (auto v = text_values::ReadDecimal(value)) *d->second = *v;
      else problems.push_back("\"" + key + "\" is not a decimal number: \"" + value + "\"");
    }
  }
}

void ReadStatistics(const std::vector<platform::StatisticValue>& statistics, ComputerOpponentProfile& p,
                    std::vector<std::string>& statLines) {
  for (const auto& s : statistics) {
    // The line is added before the name is looked at, so statistics the profile does not use are
    // listed too.
    statLines.push_back("stats: " + std::to_string(s.Value));
    // Kills and Deaths are taken as sent, but FastestKill arrives encoded and has to be decoded. A
    // statistic that is absent keeps its default.
    if (s.StatisticName == "Kills") p.kills = s.Value;
    else if (s.StatisticName == "Deaths") p.deaths = s.Value;
    else if (s.StatisticName == "FastestKill") p.fastestKill = statistics_encoding::DecodeFastestKill(s.Value);
  }
}

// Keeps `id` when `known` accepts it, else falls back to `fallback`; false when neither is known.
bool Resolve(const char* key, std::string& id, const std::string& fallback,
             const std::function<bool(const std::string&)>& known, std::vector<std::string>& problems) {
  // A known id returns before the fallback is looked at, so a missing default matters only when
  // the account's own id is unknown.
  if (known(id)) return true;
  if (known(fallback)) {
    problems.push_back(std::string("unknown ") + key + " \"" + id + "\"; using \"" + fallback + "\"");
    id = fallback;
    return true;
  }
  // The unknown id stays in the profile here, so the caller has to heed the false result.
  problems.push_back(std::string("unknown ") + key + " \"" + id + "\" and no default \"" + fallback + "\"");
  return false;
}

template <class Record>
bool HasItem(const std::vector<std::shared_ptr<Record>>& list, const std::string& id) {
  for (const auto& r : list) {
    // Empty entries in the list are skipped, not dereferenced.
    if (r && r->itemID == id) return true;
  }
  return false;
}

}  // namespace

ComputerOpponentProfile ReadComputerOpponentProfile(const platform::GetPlayerCombinedInfoResult& result,
                                                    std::vector<std::string>& problems,
                                                    std::vector<std::string>& statLines) {
  ComputerOpponentProfile p;
  p.playfabID = result.PlayFabId;
  const auto& payload = result.InfoResultPayload;
  // An account without a player profile leaves the display name empty.
  if (payload.PlayerProfile) p.displayName = payload.PlayerProfile->DisplayName;
  ReadData(payload.UserData, p, problems);
  ReadStatistics(payload.PlayerStatistics, p, statLines);
  return p;
}

bool ResolveComputerOpponentItems(ComputerOpponentProfile& profile, const ShopData& catalog,
                                  std::vector<std::string>& problems) {
  // A fresh profile supplies the fallback ids, so they cannot drift from the defaults that reading
  // starts with.
  const ComputerOpponentProfile defaults;
  // Builds the check for one part type. The returned lambda outlives this call, so it copies type,
  // while the catalog can be held by reference for the whole function.
  auto part = [&catalog](PartType type) {
    return [&catalog, type](const std::string& id) { return catalog.GetCustomizationPartWithID(id, type) != nullptr; };
  };
  bool ok = true;
  // &= evaluates its right side even when ok is already false, so all seven items are checked and
  // reported. If the gun and its default are both missing, an unknown hat is still replaced, and
  // the result is false.
  ok &= Resolve("CCID", profile.characterID, defaults.characterID,
                [&catalog](const std::string& id) { return HasItem(catalog.CharactersObjects, id); }, problems);
  ok &= Resolve("CGID", profile.gunID, defaults.gunID,
                [&catalog](const std::string& id) { return HasItem(catalog.GunsObjects, id); }, problems);
  ok &= Resolve("CHID", profile.hatID, defaults.hatID, part(PartType::Hats), problems);
  ok &= Resolve("CHDID", profile.headID, defaults.headID, part(PartType::Heads), problems);
  ok &= Resolve("CSID", profile.shirtID, defaults.shirtID, part(PartType::Shirts), problems);
  ok &= Resolve("CPID", profile.pantsID, defaults.pantsID, part(PartType::Pants), problems);
  ok &= Resolve("CBID", profile.bootsID, defaults.bootsID, part(PartType::Boots), problems);
  return ok;
}

}  // namespace dustup
