#include "shop/inventory_records.h"

namespace dustup::inventory_records {

namespace {

std::optional<nlohmann::json> ParseObject(const std::string& text, std::string* error) {
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  return j;
}

void ReadInt(const nlohmann::json& j, const char* key, int& out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_number_integer()) {
    out = it->get<int>();
  } else if (it->is_string()) {
    // Designers sometimes type numbers as text in the catalog tool.
    try {
      std::size_t used = 0;
      const std::string s = it->get<std::string>();
      const int v = std::stoi(s, &used);
      if (used == s.size()) {
        out = v;
        return;
      }
    } catch (...) {
    }
    if (error) *error = std::string("\"") + key + "\" is not a number";
  } else if (error) {
    *error = std::string("\"") + key + "\" is not a number";
  }
}

void ReadString(const nlohmann::json& j, const char* key, std::string& out, std::string* error) {
  auto it = j.find(key);
  if (it == j.end()) return;
  if (it->is_string()) {
    out = it->get<std::string>();
  } else if (error) {
    *error = std::string("\"") + key + "\" is not a text";
  }
}

}  // namespace

void to_json(nlohmann::json& j, const CharacterItemData& d) { j = {{"Gender", d.Gender}, {"Health", d.Health}}; }
void to_json(nlohmann::json& j, const WeaponItemData& d) { j = {{"Gender", d.Gender}, {"Damage", d.Damage}}; }
void to_json(nlohmann::json& j, const HealthPoints& d) {
  j = {{"HatsAmount", d.HatsAmount},
       {"ShirtsAmount", d.ShirtsAmount},
       {"PantsAmount", d.PantsAmount},
       {"BootsAmount", d.BootsAmount}};
}

std::optional<CharacterItemData> ParseCharacterItemData(const std::string& text, std::string* error) {
  auto j = ParseObject(text, error);
  if (!j) return std::nullopt;
  CharacterItemData d;
  ReadString(*j, "Gender", d.Gender, error);
  ReadInt(*j, "Health", d.Health, error);
  return d;
}

std::optional<WeaponItemData> ParseWeaponItemData(const std::string& text, std::string* error) {
  auto j = ParseObject(text, error);
  if (!j) return std::nullopt;
  WeaponItemData d;
  ReadString(*j, "Gender", d.Gender, error);
  ReadInt(*j, "Damage", d.Damage, error);
  return d;
}

std::optional<HealthPoints> ParseHealthPoints(const std::string& text, std::string* error) {
  auto j = ParseObject(text, error);
  if (!j) return std::nullopt;
  HealthPoints d;
  ReadInt(*j, "HatsAmount", d.HatsAmount, error);
  ReadInt(*j, "ShirtsAmount", d.ShirtsAmount, error);
  ReadInt(*j, "PantsAmount", d.PantsAmount, error);
  ReadInt(*j, "BootsAmount", d.BootsAmount, error);
  return d;
}

std::string ToJsonText(const HealthPoints& hp) { return nlohmann::json(hp).dump(); }

}  // namespace dustup::inventory_records
