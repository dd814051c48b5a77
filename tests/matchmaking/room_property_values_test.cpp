#include "matchmaking/room_property_values.h"

#include <gtest/gtest.h>

#include <optional>

namespace dustup::room_values {
namespace {

struct DecimalCase {
  const char* text;
  Range range;
  std::optional<int> expected;
};

class Decimal : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(Decimal, OnlyPlainDigitsInsideTheRangeAreAValue) {
  EXPECT_EQ(ParseDecimal(GetParam().text, GetParam().range), GetParam().expected) << '"' << GetParam().text << '"';
}

// The same text can pass or fail by its range: "0" is an amount but not a number of rounds, and
// rounds stop at 99. 2147483647 is the largest 32-bit int, one more is refused, and the twenty
// nines would overflow even 64 bits. Leading zeros are accepted, so "0050" is 50.
INSTANTIATE_TEST_SUITE_P(
    Texts, Decimal,
    ::testing::Values(DecimalCase{"3", kRounds, 3}, DecimalCase{"99", kRounds, 99}, DecimalCase{"100", kRounds, std::nullopt},
                      DecimalCase{"0", kRounds, std::nullopt}, DecimalCase{"0", kAmount, 0},
                      DecimalCase{"-5", kAmount, std::nullopt}, DecimalCase{"3x", kRounds, std::nullopt},
                      DecimalCase{" 7", kAmount, std::nullopt}, DecimalCase{"7 ", kAmount, std::nullopt},
                      DecimalCase{"+7", kAmount, std::nullopt}, DecimalCase{"", kAmount, std::nullopt},
                      DecimalCase{"1.5", kAmount, std::nullopt}, DecimalCase{"2147483647", kAmount, 2147483647},
                      DecimalCase{"2147483648", kAmount, std::nullopt},
                      DecimalCase{"99999999999999999999", kAmount, std::nullopt}, DecimalCase{"0050", kAmount, 50}));

TEST(RoomValues, AMissingKeyGivesTheReadersDefaultAndABadOneSaysSo) {
  const Properties room = {{"f", "120"}, {"ro", "3x"}, {"s", "false"}};
  EXPECT_EQ(ReadNumber(room, "f", kAmount, 25).value, 120);
  EXPECT_FALSE(ReadNumber(room, "f", kAmount, 25).malformed);
  EXPECT_EQ(ReadNumber(room, "r", kAmount, 50).value, 50);
  EXPECT_FALSE(ReadNumber(room, "r", kAmount, 50).malformed);
  // "3x" is refused as a whole: the result is the default 4, not the leading 3.
  EXPECT_EQ(ReadNumber(room, "ro", kRounds, 4).value, 4);
  EXPECT_TRUE(ReadNumber(room, "ro", kRounds, 4).malformed);
  EXPECT_EQ(RefusedLine("ro", room), "Room value refused: \"ro\" = \"3x\"");
}

struct FlagCase {
  const char* name;
  std::optional<const char*> s;
  bool silver;
  bool malformed;
};

class SilverFlag : public ::testing::TestWithParam<FlagCase> {};

TEST_P(SilverFlag, TheCurrencyIsSilverOnlyWhenTheRoomSaysTrueOrNothing) {
  Properties room;
  if (GetParam().s) room["s"] = *GetParam().s;
  const Flag flag = ReadSilver(room);
  EXPECT_EQ(flag.value, GetParam().silver);
  EXPECT_EQ(flag.malformed, GetParam().malformed);
}

INSTANTIATE_TEST_SUITE_P(Values, SilverFlag,
                         ::testing::Values(FlagCase{"True", "true", true, false}, FlagCase{"False", "false", false, false},
                                           FlagCase{"Absent", std::nullopt, true, false},
                                           FlagCase{"Other", "yes", false, true}, FlagCase{"Cased", "False", false, true},
                                           FlagCase{"CasedTrue", "True", false, true},
                                           FlagCase{"HoldsTrue", "untrue", false, true}),
                         [](const auto& param) { return std::string(param.param.name); });

// The prize reads "s" as holding "true", so a room the list shows in gold may still pay in
// silver; a room without "s" pays in silver.
TEST(SilverFlag, ThePrizesReadingTakesAnyTextHoldingTrue) {
  EXPECT_TRUE(ReadSilver({{"s", "untrue"}}, SilverReading::Contains).value);
  EXPECT_FALSE(ReadSilver({{"s", "yes"}}, SilverReading::Contains).value);
  EXPECT_TRUE(ReadSilver({}, SilverReading::Contains).value);
  EXPECT_FALSE(ReadSilver({{"s", "false"}}, SilverReading::Contains).value);
}

}  // namespace
}  // namespace dustup::room_values
