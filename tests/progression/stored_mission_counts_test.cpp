/*
 * Checks that counts in a stored missions list stay within bounds when read, whatever number the
 * JSON holds. The parameterised cases feed single numbers to FromJson; the last test sends an
 * extreme count through a backend and then adds a kill to it.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/progression/progression_phone.h"

namespace dustup::testing {
namespace {

using Item = MissionsProgress::MissionProgressItem;
constexpr int kCeiling = MissionsProgress::kMaxMissionCount;

// The number is kept as JSON text because some of the cases do not fit in an int, or even in a
// signed 64-bit integer.
struct CountCase {
  const char* json;
  int expected;
  friend void PrintTo(const CountCase& c, std::ostream* os) { *os << c.json; }
};

class StoredMissionCount : public ::testing::TestWithParam<CountCase> {};

// The stored list is the player's progress: a count out of range is brought within
// bounds rather than costing the whole list, and never left where one more kill wraps.
TEST_P(StoredMissionCount, IsBroughtWithinBounds) {
  // The same number goes into Progress and Limit, so each case checks the bounds of both.
  const std::string text = std::string(R"([{"Name":"Slinger","ArabicName":"x","Progress":)") + GetParam().json +
                           R"(,"Limit":)" + GetParam().json +
                           R"(,"IsCompleted":false,"IsCollected":false,"IsNotified":false}])";
  std::string problem;
  const auto list = MissionsProgress::FromJson(text, problem);
  ASSERT_TRUE(list.has_value()) << problem;
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ(list->front().Progress, GetParam().expected);
  EXPECT_EQ(list->front().Limit, GetParam().expected);
}

// The large values catch careless narrowing. Cut to 32 bits, 10737418237 would read as 2147483645,
// and 18446744073709551615 taken as signed is -1, which would end up as 0 instead of the ceiling.
INSTANTIATE_TEST_SUITE_P(Values, StoredMissionCount,
                         ::testing::Values(CountCase{"2147483647", kCeiling}, CountCase{"10737418237", kCeiling},
                                           CountCase{"18446744073709551615", kCeiling}, CountCase{"-5", 0},
                                           CountCase{"-9223372036854775808", 0}, CountCase{"1000000000", kCeiling},
                                           CountCase{"7", 7}));

TEST(StoredMissionCount, AKillOnAStoredCountAtTheTopDoesNotWrap) {
  EmbeddedBackend embedded;
  {
    ProgressionPhone phone(embedded);
    phone.StartAndLoad();
    for (Item& record : phone.progress().Missions) {
      // Set directly on the record, past the bounds that reading applies. The check below confirms
      // that saving wrote the number unchanged, so the second phone really has to deal with it.
      if (record.Name == "Slinger") record.Progress = 2147483647;
    }
    phone.backend().UpdateMissions();
    phone.Run(0.1f);
    ASSERT_NE(phone.StoredData({"Missions"}).at("Missions").find(R"("Progress":2147483647)"), std::string::npos);
  }
  ProgressionPhone again(embedded);
  again.StartAndLoad();
  again.Run(1.0f);
  ASSERT_EQ(again.Record("Slinger").Progress, kCeiling);
  again.missions().MissionTrigger(MissionsManager::MissionCatType::Kill, -1);
  // The bound is applied on reading, not on counting: the kill still adds one and goes just over
  // the ceiling, which lies far enough below the largest int for that.
  EXPECT_EQ(again.Record("Slinger").Progress, kCeiling + 1);
  EXPECT_TRUE(again.Record("Slinger").IsCompleted);
}

}  // namespace
}  // namespace dustup::testing
