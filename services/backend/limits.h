#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dustup::services::backend {

// Bounds on what a client may send. They are far above what the game writes and only
// keep a broken or hostile client from filling the store.
struct Limits {
  static constexpr std::size_t kMaxIdBytes = 256;        // device ids, player ids, item ids
  static constexpr std::size_t kMaxReceiptBytes = 4096;  // a payment provider's receipt
  static constexpr std::size_t kMaxKeyBytes = 128;       // player data, title data, statistics
  static constexpr std::size_t kMaxValueBytes = 300000;  // one player data value
  static constexpr std::size_t kMaxKeysPerWrite = 50;
  static constexpr std::int64_t kMaxLifetimeSeconds = 100LL * 365 * 24 * 60 * 60;  // a century
  static constexpr std::size_t kMinDisplayName = 3;  // characters
  static constexpr std::size_t kMaxDisplayName = 25;
  static constexpr std::size_t kMaxPushSubjectBytes = 256;
  static constexpr std::size_t kMaxPushBodyBytes = 2048;
  // What one player may keep in player data, keys and values together. The game stores a
  // handful of short records; this leaves room for growth, not for a disk's worth.
  static constexpr std::size_t kMaxPlayerDataKeys = 100;
  static constexpr std::size_t kMaxPlayerDataBytes = 1024 * 1024;
  // Pushes: how many one player may send, and one player may receive from everyone, in
  // each window; a sender the receiver has not added back gets only a few, enough for
  // the friend notice and a challenge.
  static constexpr std::int64_t kPushWindowSeconds = 10 * 60;
  static constexpr int kMaxPushesPerSender = 20;
  static constexpr int kMaxPushesPerTarget = 20;
  static constexpr int kMaxPushesToNonFriend = 2;
  // All strangers together (senders the receiver has not added back) have this much of a
  // receiver's window, apart from the friends' allowance: accounts made to flood a player
  // cannot spend what the player's real friends may send.
  static constexpr int kMaxStrangerPushesPerTarget = 5;
  // Messages a device has not taken yet: past this the oldest go, as with any push channel.
  static constexpr int kMaxQueuedPushesPerDevice = 100;
  // Registered devices per account: registering one more gives up the oldest.
  static constexpr int kMaxPushDevicesPerPlayer = 10;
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
