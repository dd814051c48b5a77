#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dustup::text_values {

// Values the backend keeps as text (title data, player data) come from outside; these
// readers never throw and give nothing when the text is not exactly of the form.

// A decimal integer that fits 32 bits: an optional '-' and digits, nothing else.
std::optional<int> ReadInteger(std::string_view text);
// A decimal number with a point as the separator ("0.6", "2", "-1.5").
std::optional<float> ReadDecimal(std::string_view text);
// "true" or "false"; anything else is nothing.
std::optional<bool> ReadSwitch(std::string_view text);

// The JSON object `{"<field>": [integers]}`. Nothing when the text is not such an object
// or any element is not an integer, so a list is never taken half.
std::optional<std::vector<int>> ReadIntegerArray(const std::string& text, const char* field,
                                                 std::string* error = nullptr);
// The JSON object `{"<field>": [texts]}`, the same way.
std::optional<std::vector<std::string>> ReadTextArray(const std::string& text, const char* field,
                                                      std::string* error = nullptr);

// Whether `text` is shorter than `count` UTF-16 units (the length the display-name and
// search rules count in).
bool ShorterThanUtf16Units(std::string_view text, std::size_t count);
std::size_t Utf16Length(std::string_view text);

}  // namespace dustup::text_values
