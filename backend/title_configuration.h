#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "progression/spinner_values.h"

namespace dustup {

// The title-wide values the start-up read lands in the game, read from the backend's
// title data. Absent keys keep the defaults below ("unchanged" ones are empty optionals);
// a value that is not of its key's form, or lies outside its bounds below, counts as absent and leaves a line in `Problems`,
// so a typo in the title's configuration is visible in the log and never half applied.
// The bounds a title value must lie within to count: fees, rewards and prizes from 0,
// rounds from 1, spins per day from 0, leaderboard rows from 1.
inline constexpr int kMaxTitleAmount = 10'000'000;
inline constexpr int kMaxTitleRounds = 99;
inline constexpr int kMaxTitleSpins = 1'000;
inline constexpr int kMaxTitleLeaderboardRecords = 1'000;

struct TitleConfiguration {
  // The fourteen match attributes: 0 and the empty text when absent.
  int ProFees = 0, ProRewared = 0, RockeyFees = 0, RockeyRewared = 0, NewbieFees = 0, NewbieReward = 0,
      FriendlyReward = 0;
  std::string ProFeesCurrency, ProRewardCurrency, RockeyFeesCurrency, RockeyRewardCurrency,
      NewbieFeesCurrency, NewbieRewardCurrency, FriendlyRewardCurrecy;

  std::optional<bool> GlobalChat;  // only "true" or "false" count
  std::optional<std::vector<int>> SpinnerRewards;
  std::optional<std::vector<int>> RoomFeesPresets, RoomRewardPresets, RoomRoundsPresets;
  int SpinLimit = 3;
  std::vector<std::string> NormalAiIds, HardAiIds;
  std::optional<int> LeaderboardMaxRecords;
  std::optional<bool> VersionLock;
  std::optional<std::string> LiveVersion;
  std::optional<int> RockeyRounds, ProRounds, FriendlyRounds, NewbieRounds;
  bool FriendlyRewardPresent = false;
  std::optional<bool> ProHasCursor;  // false only for exactly "false"

  std::vector<std::string> Problems;
};

using TitleData = std::map<std::string, std::string>;

TitleConfiguration ReadTitleConfiguration(const TitleData& data);

// The three room-preset keys of the presets reload, each only when present and valid.
struct RoomPresets {
  std::optional<std::vector<int>> Fees, Rewards, Rounds;
  std::vector<std::string> Problems;
};
RoomPresets ReadRoomPresets(const TitleData& data);

// "spinnerrewards", when present and valid.
std::optional<std::vector<int>> ReadSpinnerRewards(const TitleData& data, std::vector<std::string>& problems);

// Gives slice i the i-th prize; slices past the list keep theirs. A list longer than the
// wheel fills every slice and the extra prizes are dropped; the returned line says so
// (empty when all fitted).
std::string ApplySpinnerPrizes(std::vector<int>& slicePrizes, const std::vector<int>& prizes,
                               std::size_t slices = kSpinnerSlices);

// The 31 keys of the start-up read, in the order the request lists them.
const std::vector<std::string>& StartupTitleDataKeys();

}  // namespace dustup
