#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace dustup::inventory_records {

// The custom data of a clothing part in the catalog.
struct CharacterItemData {
  std::string Gender;
  int Health = 0;
};

// The custom data of a gun in the catalog.
struct WeaponItemData {
  std::string Gender;
  int Damage = 0;
};

// The most health one part may add and the most damage one gun may do. Outside values
// above it (or below 0) are refused, so the four-part health total and every sum the duel
// makes of these stay far inside an int.
inline constexpr int kMaxItemAmount = 1'000'000;

// Health added by the worn hat, shirt, pants and boots; stored as the player data "HP".
struct HealthPoints {
  int HatsAmount = 250;
  int ShirtsAmount = 250;
  int PantsAmount = 250;
  int BootsAmount = 250;
  int Sum() const { return HatsAmount + ShirtsAmount + PantsAmount + BootsAmount; }
};

void to_json(nlohmann::json& j, const CharacterItemData& d);
void to_json(nlohmann::json& j, const WeaponItemData& d);
void to_json(nlohmann::json& j, const HealthPoints& d);

// Catalog custom data and stored values come from outside: these parse without
// throwing, give nothing when the text is not a JSON object, and keep the record's
// defaults for members that are missing, of the wrong type or outside 0 to
// `kMaxItemAmount` (`error` says which).
std::optional<CharacterItemData> ParseCharacterItemData(const std::string& text, std::string* error = nullptr);
std::optional<WeaponItemData> ParseWeaponItemData(const std::string& text, std::string* error = nullptr);
std::optional<HealthPoints> ParseHealthPoints(const std::string& text, std::string* error = nullptr);

std::string ToJsonText(const HealthPoints& hp);

}  // namespace dustup::inventory_records
