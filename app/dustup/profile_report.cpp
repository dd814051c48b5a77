/*
 * Prints the profile of one device's account as a few indented lines of text. WriteProfile logs
 * in, asks for every section in a single request, loads the catalogs to turn item ids into
 * readable names, and then passes the same answer to one writer per section. The login comes first
 * because its session ticket is needed by each later call. Failing to log in or to read the
 * profile ends the report with a reason and false, while a section absent from the answer is left
 * out or shown as none or zero.
 */
#include "app/dustup/profile_report.h"

#include <map>
#include <utility>
#include <vector>

#include "backend/statistics_encoding.h"
#include "services/backend/backend_core.h"

namespace dustup::app {

namespace {

namespace core = services::backend;

using Names = std::map<std::string, std::string>;

// The catalogs a profile's items come from.
const std::vector<std::string> kCatalogs{"characters", "guns", "Hats", "Heads", "Shirts", "Pants", "Boots", "SideItems"};

// What the fighter has chosen, by the player-data key that holds it.
const std::vector<std::pair<std::string, std::string>> kChosen{
    {"CCID", "character"}, {"CGID", "gun"}, {"CHID", "hat"}, {"CHDID", "head"},
    {"CSID", "shirt"},     {"CPID", "pants"}, {"CBID", "boots"}};

// A code without a word of its own is printed as it stands, so its balance still shows up.
std::string CurrencyName(const std::string& code) {
  if (code == "CH") return "silver";
  if (code == "GD") return "gold";
  return code;
}

// Merges the catalogs into one map from item id to display name. A catalog that cannot be fetched
// is skipped rather than failing the report: its items then appear by id. If two catalogs list the
// same id, the later one in kCatalogs wins.
Names DisplayNames(core::BackendCore& backend, const std::string& ticket) {
  Names names;
  for (const std::string& version : kCatalogs) {
    auto items = backend.GetCatalogItems(ticket, version);
    if (!items.ok()) continue;
    for (const core::CatalogItem& item : items.value()) names[item.item_id] = item.display_name;
  }
  return names;
}

// Falls back to the id both when the item is unknown and when its display name is empty, so the
// reader gets something to go by.
std::string NameOf(const Names& names, const std::string& id) {
  auto it = names.find(id);
  return it == names.end() || it->second.empty() ? id : it->second;
}

void WriteBalances(const core::CombinedInfo& info, std::ostream& out) {
  out << "  Balances:";
  // An absent section and an empty one read the same here, but only a present one may be looped
  // over below.
  if (!info.currencies || info.currencies->empty()) out << " none";
  bool first = true;
  if (info.currencies) {
    for (const auto& [code, amount] : *info.currencies) {
      out << (first ? " " : ", ") << amount << ' ' << CurrencyName(code);
      first = false;
    }
  }
  out << '\n';
}

void WriteStatistics(const core::CombinedInfo& info, std::ostream& out) {
  std::map<std::string, int> values;
  if (info.statistics) {
    for (const core::StatisticValue& s : *info.statistics) values[s.name] = s.value;
  }
  // A statistic the account does not have counts as 0, so a new player's lines still print in
  // full.
  auto value = [&values](const std::string& name) {
    auto it = values.find(name);
    return it == values.end() ? 0 : it->second;
  };
  out << "  Duels: " << value("Kills") << " won, " << value("Deaths") << " lost";
  // Zero means no such statistic is held, so the phrase is dropped; a positive value is in an
  // encoded form and must be decoded before it is shown as seconds.
  const int fastest = value("FastestKill");
  if (fastest > 0) out << ", fastest kill " << statistics_encoding::DecodeFastestKill(fastest) << " s";
  out << "\n  Fighter: health " << value("TotalHealth") << ", damage " << value("TotalDamage") << '\n';
}

void WriteChosen(const core::DataMap& data, const Names& names, std::ostream& out) {
  if (auto gender = data.find("Gender"); gender != data.end()) out << "  Body: " << gender->second.value << '\n';
  std::string worn;
  // Goes by the order of kChosen, not the map's key order, so the character comes first and the
  // boots last. With only a gun named Colt and a hat named Derby chosen, the line is "Wears: gun
  // Colt, hat Derby".
  for (const auto& [key, label] : kChosen) {
    auto it = data.find(key);
    if (it == data.end() || it->second.value.empty()) continue;
    worn += (worn.empty() ? "" : ", ") + label + " " + NameOf(names, it->second.value);
  }
  if (!worn.empty()) out << "  Wears: " << worn << '\n';
}

void WriteItems(const core::CombinedInfo& info, const Names& names, std::ostream& out) {
  if (!info.inventory || info.inventory->empty()) return;
  out << "  Owns:";
  bool first = true;
  for (const core::ItemInstance& item : *info.inventory) {
    // The name carried by the owned item itself wins; the catalogs are asked only when it is
    // empty.
    const std::string name = item.display_name.empty() ? NameOf(names, item.item_id) : item.display_name;
    out << (first ? " " : ", ") << name;
    first = false;
  }
  out << '\n';
}

}  // namespace

bool WriteProfile(core::BackendCore& backend, const std::string& deviceId, std::ostream& out) {
  core::LoginRequest login;
  login.device_id = deviceId;
  // Makes the login fail for a device without an account instead of creating one, which keeps
  // looking at a profile from adding players.
  login.create_account = false;
  auto session = backend.LoginWithDevice(login);
  if (!session.ok()) {
    out << "No account on the backend for this device: " << session.error().message << '\n';
    return false;
  }
  core::CombinedInfoRequest request;
  request.profile = request.statistics = request.currencies = request.player_data = request.inventory = true;
  // A reference into `session`, which therefore has to stay alive until the last call that uses
  // the ticket.
  const std::string& ticket = session.value().session_ticket;
  auto info = backend.GetCombinedInfo(ticket, request);
  if (!info.ok()) {
    out << "The profile cannot be read: " << info.error().message << '\n';
    return false;
  }
  const core::CombinedInfo& profile = info.value();
  const Names names = DisplayNames(backend, ticket);
  out << "Profile of " << (profile.profile && !profile.profile->display_name.empty() ? profile.profile->display_name
                                                                                     : std::string("a player with no name yet"))
      << " (player " << profile.player_id << ")\n";
  WriteBalances(profile, out);
  WriteStatistics(profile, out);
  // Without player data an empty map stands in, and WriteChosen then prints nothing.
  WriteChosen(profile.player_data.value_or(core::DataMap{}), names, out);
  WriteItems(profile, names, out);
  return true;
}

}  // namespace dustup::app
