#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dustup::room_values {

// The values a custom room carries come from another phone, so every reader takes them
// through these: plain decimal digits inside the key's range, or nothing at all. "3x",
// "-5", " 7" and an out-of-range number never reach a fee, a prize or a round limit.

struct Range {
  int min = 0;
  int max = 0;
};

// "f" and "r": an amount of currency.
inline constexpr Range kAmount{0, INT32_MAX};
// "th" and "td": the creator's totals as the list shows them.
inline constexpr Range kTotal{0, INT32_MAX};
// "ro": a match has at least one round; more than 99 is no duel anybody set up.
inline constexpr Range kRounds{1, 99};

// Decimal digits only (no sign, no spaces), within `range`.
std::optional<int> ParseDecimal(std::string_view text, Range range);

// "true" or "false", exactly.
std::optional<bool> ParseFlag(std::string_view text);

using Properties = std::map<std::string, std::string>;

// One number read back from a room: the key's value, or `whenAbsent` when the key is
// missing. A present but malformed value also gives `whenAbsent`, with `malformed` set so
// that the caller can say so in its log.
struct Number {
  int value = 0;
  bool malformed = false;
};
Number ReadNumber(const Properties& properties, const std::string& key, Range range, int whenAbsent);

// Whether the room's amounts are in silver: a room without "s" is a silver room; one with
// it is silver only when "s" is "true" (the prize's reading: when it holds "true"), and a
// gold room otherwise. A value other than "true" or "false" is `malformed`, so that the
// caller can say so in its log.
enum class SilverReading { Equals, Contains };
struct Flag {
  bool value = true;
  bool malformed = false;
};
Flag ReadSilver(const Properties& properties, SilverReading reading = SilverReading::Equals);

// The log line of a value that was refused.
std::string RefusedLine(const std::string& key, const Properties& properties);

}  // namespace dustup::room_values
