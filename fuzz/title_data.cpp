// Title data as the backend hands it over: text values under keys. The input is split
// into key/value pairs so the fuzzer can reach every key the start-up read knows.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "backend/text_values.h"
#include "backend/title_configuration.h"
#include "fuzz/fuzz_check.h"

namespace {

using dustup::fuzz::Require;

// Both ends are allowed values. A missing list passes, and so does an empty one, since the loop
// then has nothing to test.
void CheckBounds(const std::optional<std::vector<int>>& values, int low, int high, const char* what) {
  if (!values) return;
  for (int v : *values) Require(v >= low && v <= high, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::vector<std::string>& keys = dustup::StartupTitleDataKeys();
  dustup::TitleData title;
  while (input.remaining_bytes() > 0) {
    // FuzzedDataProvider takes the integer from the back of the input and the text from the front.
    // The key list must not be empty, or size() - 1 would wrap and the index would fall outside
    // it.
    const std::string& key = keys[input.ConsumeIntegralInRange<std::size_t>(0, keys.size() - 1)];
    // A key drawn twice keeps its last value.
    title[key] = input.ConsumeRandomLengthString(512);
  }
  const dustup::TitleConfiguration c = dustup::ReadTitleConfiguration(title);
  for (int amount : {c.ProFees, c.ProRewared, c.RockeyFees, c.RockeyRewared, c.NewbieFees, c.NewbieReward,
                     c.FriendlyReward}) {
    Require(amount >= 0 && amount <= dustup::kMaxTitleAmount, "a fee or reward is within its bounds");
  }
  // A count may be left out, but one that is given starts at 1: a zero must not come through here,
  // while a fee of 0 may.
  for (const auto& rounds : {c.RockeyRounds, c.ProRounds, c.FriendlyRounds, c.NewbieRounds}) {
    Require(!rounds || (*rounds >= 1 && *rounds <= dustup::kMaxTitleRounds), "a count of rounds is within bounds");
  }
  Require(c.SpinLimit >= 0 && c.SpinLimit <= dustup::kMaxTitleSpins, "the spin limit is within bounds");
  Require(!c.LeaderboardMaxRecords ||
              (*c.LeaderboardMaxRecords >= 1 && *c.LeaderboardMaxRecords <= dustup::kMaxTitleLeaderboardRecords),
          "the leaderboard size is within bounds");
  CheckBounds(c.SpinnerRewards, 0, dustup::kMaxTitleAmount, "a spinner prize is within bounds");
  CheckBounds(c.RoomFeesPresets, 0, dustup::kMaxTitleAmount, "a fee preset is within bounds");
  CheckBounds(c.RoomRewardPresets, 0, dustup::kMaxTitleAmount, "a reward preset is within bounds");
  CheckBounds(c.RoomRoundsPresets, 1, dustup::kMaxTitleRounds, "a rounds preset is within bounds");

  // Nothing here ties the length of the prize list to these eight slices. The result is not
  // checked; the call only has to survive any list the reader let through.
  std::vector<int> slices(8, 0);
  if (c.SpinnerRewards) dustup::ApplySpinnerPrizes(slices, *c.SpinnerRewards);
  dustup::ReadRoomPresets(title);

  // The text readers themselves, on the whole input as one value.
  const std::string whole(reinterpret_cast<const char*>(data), size);
  dustup::text_values::ReadInteger(whole);
  dustup::text_values::ReadDecimal(whole);
  dustup::text_values::ReadSwitch(whole);
  dustup::text_values::ReadIntegerArray(whole, "Rewards");
  dustup::text_values::ReadTextArray(whole, "IDs");
  // In valid UTF-8 a one-byte character is one unit and a four-byte one is two, so twice the byte
  // count is a loose bound. For an empty input the length must be 0.
  Require(dustup::text_values::Utf16Length(whole) <= 2 * whole.size(), "no text has more UTF-16 units than twice its bytes");
  return 0;
}
