/*
 * Feeds numbers at and beyond the permitted limits into the readers of title values and catalog
 * prices. The two react differently: a title value out of range is dropped with a problem line and
 * the default stays, while a price above the ceiling is lowered to it and the reader says so. Both
 * accept the exact ends of their ranges without a message.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "backend/catalog_item_reader.h"
#include "backend/title_configuration.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

// A title value of the right form but outside what the game can do arithmetic on.
struct OutOfBounds {
  const char* key;
  const char* value;
  const char* problem;  // the start of the line it leaves
  // Names the case in test output by key and value, for example "prorounds=0" before TestLabel
  // handles it.
  friend void PrintTo(const OutOfBounds& c, std::ostream* os) {
    *os << TestLabel(std::string(c.key) + "=" + c.value);
  }
};

class TitleValueOutOfBounds : public ::testing::TestWithParam<OutOfBounds> {};

TEST_P(TitleValueOutOfBounds, IsReportedAndLeavesTheDefault) {
  // Reading an empty map yields the defaults, so the expectations need no copy of their numbers.
  const TitleConfiguration defaults = ReadTitleConfiguration({});
  const TitleConfiguration c = ReadTitleConfiguration({{GetParam().key, GetParam().value}});
  // Exactly one line is expected for one bad value; the ASSERT also guards the access to
  // Problems[0].
  ASSERT_EQ(c.Problems.size(), 1u);
  // rfind with position 0 can match only at the start, which makes this a "begins with" test.
  EXPECT_EQ(c.Problems[0].rfind(GetParam().problem, 0), 0u) << c.Problems[0];
  // Fields of other keys are compared as well, so a rejected value that spilled into a
  // neighbouring setting would be noticed.
  EXPECT_EQ(c.ProFees, defaults.ProFees);
  EXPECT_EQ(c.ProRewared, defaults.ProRewared);
  EXPECT_EQ(c.FriendlyRewardPresent, defaults.FriendlyRewardPresent);
  EXPECT_EQ(c.SpinLimit, defaults.SpinLimit);
  EXPECT_EQ(c.LeaderboardMaxRecords, defaults.LeaderboardMaxRecords);
  EXPECT_EQ(c.ProRounds, defaults.ProRounds);
  // A list is taken whole or not at all: in [100,2147483647] the 100 is in range, yet the default
  // list stays.
  EXPECT_EQ(c.SpinnerRewards, defaults.SpinnerRewards);
  EXPECT_EQ(c.RoomFeesPresets, defaults.RoomFeesPresets);
  EXPECT_EQ(c.RoomRoundsPresets, defaults.RoomRoundsPresets);
}

// The cases mix values just past an end, such as 10000001 and 0 rounds, with the extremes of int,
// -2147483648 and 2147483647.
INSTANTIATE_TEST_SUITE_P(
    Values, TitleValueOutOfBounds,
    ::testing::Values(
        OutOfBounds{"profees", "-100", "\"profees\" is outside 0 to 10000000"},
        OutOfBounds{"proreward", "2147483647", "\"proreward\" is outside 0 to 10000000"},
        OutOfBounds{"friendlyreward", "10000001", "\"friendlyreward\" is outside 0 to 10000000"},
        OutOfBounds{"prorounds", "0", "\"prorounds\" is outside 1 to 99"},
        OutOfBounds{"prorounds", "2147483647", "\"prorounds\" is outside 1 to 99"},
        OutOfBounds{"spinlimit", "-2147483648", "\"spinlimit\" is outside 0 to 1000"},
        OutOfBounds{"LeaderboardMaxRecords", "2147483647", "\"LeaderboardMaxRecords\" is above 1000"},
        OutOfBounds{"spinnerrewards", R"({"Rewards":[100,2147483647]})", "\"spinnerrewards\" holds a value outside"},
        OutOfBounds{"spinnerrewards", R"({"Rewards":[-5]})", "\"spinnerrewards\" holds a value outside"},
        OutOfBounds{"roomfeespresets", R"({"presets":[50,-1]})", "\"roomfeespresets\" holds a value outside"},
        OutOfBounds{"roomroundspresets", R"({"presets":[1,1000]})", "\"roomroundspresets\" holds a value outside"}));

TEST(TitleValueBounds, TheEndsOfEachRangeAreTaken) {
  // All the values are read in one go, so a single wrongly rejected end shows up as a problem
  // line.
  const TitleConfiguration c = ReadTitleConfiguration({{"profees", "0"},
                                                       {"proreward", "10000000"},
                                                       {"prorounds", "99"},
                                                       {"rockeyrounds", "1"},
                                                       {"spinlimit", "1000"},
                                                       {"LeaderboardMaxRecords", "1000"},
                                                       {"spinnerrewards", R"({"Rewards":[0,10000000]})"}});
  // googletest evaluates the streamed text only when the check fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(c.Problems.empty()) << c.Problems.front();
  EXPECT_EQ(c.ProFees, 0);
  EXPECT_EQ(c.ProRewared, kMaxTitleAmount);
  EXPECT_EQ(c.ProRounds, 99);
  EXPECT_EQ(c.RockeyRounds, 1);
  EXPECT_EQ(c.SpinLimit, 1000);
  EXPECT_EQ(c.LeaderboardMaxRecords, 1000);
  EXPECT_EQ(c.SpinnerRewards, (std::vector<int>{0, kMaxTitleAmount}));
}

// Builds an item priced in silver only. Its custom data is a well-formed object, which leaves the
// price as the only thing a reader could report.
platform::CatalogItem PricedItem(const std::string& version, const std::string& id, std::uint32_t price) {
  platform::CatalogItem item;
  item.CatalogVersion = version;
  item.ItemId = id;
  item.DisplayName = id;
  item.VirtualCurrencyPrices = {{"CH", price}};
  item.CustomData = R"({"Health":300,"Gender":"Male"})";
  return item;
}

// The shop hands prices on as int: a catalog price past the int's top would become a
// negative price there, one the player is paid to take.
TEST(CatalogPriceBounds, APriceAboveTheCeilingIsCappedAndSaidSo) {
  using catalog_item_reader::kMaxPrice;
  // The first two do not fit an int: 4294967295 would turn into -1 and 2147483648 into the lowest
  // int. The third, 1000000001, fits but is over the ceiling, so it shows that the cap is
  // kMaxPrice and not the top of int.
  for (const std::uint32_t asked : {4294967295u, 2147483648u, kMaxPrice + 1}) {
    std::string problem;
    const auto part = catalog_item_reader::ReadPart(PricedItem("Hats", "Hat_Dear", asked),
                                                    item_records::CustomizationPartType::Hats, &problem);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->Price, kMaxPrice) << asked;
    // Repeats the conversion the shop makes, since the sign after the cast is what matters to the
    // player's balance.
    EXPECT_GT(static_cast<int>(part->Price), 0) << asked;
    EXPECT_EQ(problem, "Hat_Dear: price above 1000000000, taken as 1000000000") << asked;
  }
  // A fresh string, so the empty check below speaks for this item alone. A price equal to the
  // ceiling is kept and leaves no message.
  std::string problem;
  const auto fair = catalog_item_reader::ReadPart(PricedItem("Hats", "Hat_Fair", kMaxPrice),
                                                  item_records::CustomizationPartType::Hats, &problem);
  ASSERT_NE(fair, nullptr);
  EXPECT_EQ(fair->Price, kMaxPrice);
  EXPECT_TRUE(problem.empty()) << problem;
  // The cap applies to a gold price too, and PriceOf reports it through its own flag, without
  // needing a message.
  EXPECT_TRUE(catalog_item_reader::PriceOf({{"GD", 4294967295u}}).capped);
  EXPECT_FALSE(catalog_item_reader::PriceOf({{"GD", 30}}).capped);
}

}  // namespace
}  // namespace dustup::testing
