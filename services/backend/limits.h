#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dustup::services::backend {

// Bounds on what a client may send. They are far above what the game writes and only
// keep a broken or hostile client from filling the store.
struct Limits {
  static constexpr std::size_t kMaxIdBytes = 256;        // device ids, player ids, item ids
  static constexpr std::size_t kMaxKeyBytes = 128;       // player data, title data, statistics
  static constexpr std::size_t kMaxValueBytes = 300000;  // one player data value
  static constexpr std::size_t kMaxKeysPerWrite = 50;
  static constexpr std::int64_t kMaxLifetimeSeconds = 100LL * 365 * 24 * 60 * 60;  // a century
  static constexpr std::size_t kMinDisplayName = 3;  // characters
  static constexpr std::size_t kMaxDisplayName = 25;
  static constexpr std::size_t kMaxPushSubjectBytes = 256;
  static constexpr std::size_t kMaxPushBodyBytes = 2048;
  static constexpr int kMaxLeaderboardEntries = 100;
  static constexpr int kMaxNewsItems = 100;
};

// Text checks shared by the features.
class TextRules {
 public:
  static bool IsValidUtf8(std::string_view text);
  // Characters (code points) of valid UTF-8 text.
  static std::size_t CountCharacters(std::string_view text);
  // A non-empty, valid UTF-8 name of at most max_bytes without control characters.
  static bool IsValidName(std::string_view text, std::size_t max_bytes);
};

}  // namespace dustup::services::backend
