#include "matchmaking/room_property_values.h"

#include <charconv>

namespace dustup::room_values {

std::optional<int> ParseDecimal(std::string_view text, Range range) {
  if (text.empty()) return std::nullopt;
  for (const char c : text) {
    // Needed because from_chars would take a leading minus; leading zeros pass, so "007" gives 7.
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // The 64-bit value lets 5000000000 parse and then fail here against the range, which also keeps
  // the cast to int lossless; longer numbers already fail in from_chars.
  if (value < range.min || value > range.max) return std::nullopt;
  return static_cast<int>(value);
}

std::optional<bool> ParseFlag(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

Number ReadNumber(const Properties& properties, const std::string& key, Range range, int whenAbsent) {
  const auto it = properties.find(key);
  if (it == properties.end()) return {whenAbsent, false};
  if (const auto parsed = ParseDecimal(it->second, range)) return {*parsed, false};
  return {whenAbsent, true};
}

Flag ReadSilver(const Properties& properties, SilverReading reading) {
  const auto it = properties.find("s");
  if (it == properties.end()) return {true, false};
  const std::string& text = it->second;
  const bool silver = reading == SilverReading::Equals ? text == "true" : text.find("true") != std::string::npos;
  return {silver, !ParseFlag(text).has_value()};
}

std::string RefusedLine(const std::string& key, const Properties& properties) {
  const auto it = properties.find(key);
  // A missing key is logged as an empty value.
  const std::string value = it == properties.end() ? std::string() : it->second;
  return "Room value refused: \"" + key + "\" = \"" + value + "\"";
}

}  // namespace dustup::room_values
