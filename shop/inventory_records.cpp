/*
 * Turns JSON text into small records and the health record back into text. Each Parse function
 * first requires an object, then starts from a default record and lets ReadInt and ReadString
 * overwrite the members that pass their checks. One bad member therefore costs only itself, and a
 * caller can receive both a record and an error. Each failure overwrites the error text, so it
 * names the last one.
 */
#include "shop/inventory_records.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <cstdint>

namespace dustup::inventory_records {

namespace {

std::optional<nlohmann::json> ParseObject(const std::string& text, std::string* error) {
  // The final false makes the parser return a discarded value on bad text instead of throwing.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "not a JSON object";
    return std::nullopt;
  }
  return j;
}

// The integer value of a member, whatever its JSON form (number or decimal text), read
// at full width, so a stored 10737418237 is seen for what it is rather than wrapped into
// something that looks plausible.
std::optional<long long> IntegerOf(const nlohmann::json& value) {
  // Tested first because is_number_integer is also true for unsigned values, and reading a huge
  // one as signed would wrap. Here it is capped at the long long maximum, which ReadInt then
  // refuses.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    return static_cast<long long>(std::min<std::uint64_t>(v, std::numeric_limits<long long>::max()));
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  if (!value.is_string()) return std::nullopt;
  // Designers sometimes type numbers as text in the catalog tool.
  const std::string& s = value.get_ref<const std::string&>();
  long long v = 0;
  const char* end = s.data() + s.size();
  auto [ptr, ec] = std::from_chars(s.data(), end, v);
  // The whole text must be the number: "250" passes, while "250hp", " 250" and "+250" do not.
  if (s.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return v;
}

void ReadInt(const nlohmann::json& j, const char* key, int& out, std::string* error) {
  auto it = j.find(key);
  // A missing member is not an error: the default and the error text both stay as they are.
  if (it == j.end()) return;
  const std::optional<long long> value = IntegerOf(*it);
  if (!value) {
    if (error) *error = std::string("\"") + key + "\" is not a number";
    return;
  }
  // Checked at full width before the narrowing cast; 0 and the maximum itself are accepted.
  if (*value < 0 || *value > kMaxItemAmount) {
    if (error) *error = std::string("\"") + key + "\" is outside 0 to " + std::to_string(kMaxItemAmount);
    return;
  }
  out = static_cast<int>(*value);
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
// ParseHealthPoints reads these same keys; a key renamed on one side only would read back as the
// default 250.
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
  // Starts with 250 in each slot, so the text "{}" gives a sum of 1000.
  HealthPoints d;
  ReadInt(*j, "HatsAmount", d.HatsAmount, error);
  ReadInt(*j, "ShirtsAmount", d.ShirtsAmount, error);
  ReadInt(*j, "PantsAmount", d.PantsAmount, error);
  ReadInt(*j, "BootsAmount", d.BootsAmount, error);
  return d;
}

std::string ToJsonText(const HealthPoints& hp) { return nlohmann::json(hp).dump(); }

}  // namespace dustup::inventory_records
