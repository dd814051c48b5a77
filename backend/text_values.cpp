/*
 * Strict readers that turn backend text into numbers, switches and lists, and a length count in
 * UTF-16 units. A reader accepts its text whole or returns nothing, so callers can fall back to a
 * default without catching exceptions. The two list readers share one path: parse without
 * throwing, find the named array, then check each element before it is converted.
 */
#include "backend/text_values.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

namespace dustup::text_values {

namespace {

// The array field of a one-field JSON object, or nothing with the reason.
const nlohmann::json* ArrayField(const nlohmann::json& j, const char* field, std::string* error) {
  // A text that fails to parse arrives here as a discarded value, because the callers switch the
  // parser's exceptions off.
  if (j.is_discarded() || !j.is_object()) {
    if (error) *error = "not a JSON object";
    return nullptr;
  }
  auto it = j.find(field);
  if (it == j.end() || !it->is_array()) {
    if (error) *error = std::string("no array \"") + field + "\"";
    return nullptr;
  }
  // The pointer leads into `j`, so the caller must keep the parsed document alive while it uses
  // the array.
  return &*it;
}

bool FitsInt(const nlohmann::json& element) {
  // Unsigned values are tested first: 18446744073709551615 read as a signed 64-bit number would
  // turn into -1 and pass the range check. A number written as 3.0 is a floating-point value and
  // is refused.
  if (element.is_number_unsigned()) return element.get<std::uint64_t>() <= std::numeric_limits<int>::max();
  if (!element.is_number_integer()) return false;
  const auto v = element.get<std::int64_t>();
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

}  // namespace

std::optional<int> ReadInteger(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // All the text must be used up. "12a" stops at the 'a' and is refused, and 2147483648 is refused
  // as out of range.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<float> ReadDecimal(std::string_view text) {
  float value = 0.0f;
  const char* end = text.data() + text.size();
  // The fixed format leaves exponents out: for "1e3" parsing stops after the 1, and the check
  // below refuses the rest.
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::optional<bool> ReadSwitch(std::string_view text) {
  if (text == "true") return true;
  if (text == "false") return false;
  return std::nullopt;
}

std::optional<std::vector<int>> ReadIntegerArray(const std::string& text, const char* field,
                                                 std::string* error) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  const nlohmann::json* array = ArrayField(j, field, error);
  if (!array) return std::nullopt;
  // An empty array gives an empty list, which is a value and differs from the nothing returned on
  // an error.
  std::vector<int> values;
  for (const auto& element : *array) {
    if (!FitsInt(element)) {
      if (error) *error = std::string("\"") + field + "\" holds a value that is not an integer";
      return std::nullopt;
    }
    values.push_back(element.get<int>());
  }
  return values;
}

std::optional<std::vector<std::string>> ReadTextArray(const std::string& text, const char* field,
                                                      std::string* error) {
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  const nlohmann::json* array = ArrayField(j, field, error);
  if (!array) return std::nullopt;
  std::vector<std::string> values;
  for (const auto& element : *array) {
    if (!element.is_string()) {
      if (error) *error = std::string("\"") + field + "\" holds a value that is not a text";
      return std::nullopt;
    }
    values.push_back(element.get<std::string>());
  }
  return values;
}

// Counts the lead bytes of UTF-8 text. "aé" followed by one emoji is 1 + 2 + 4 = 7 bytes and gives
// 1 + 1 + 2 = 4 units.
std::size_t Utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte belongs to the unit before
    units += (byte >= 0xF0) ? 2 : 1;      // four-byte sequences are surrogate pairs
  }
  return units;
}

// Strictly shorter: a text of exactly `count` units gives false.
bool ShorterThanUtf16Units(std::string_view text, std::size_t count) { return Utf16Length(text) < count; }

}  // namespace dustup::text_values
