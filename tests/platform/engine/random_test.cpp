#include "platform/engine/random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <set>
#include <vector>

namespace dustup::engine {
namespace {

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};

// A mix of every kind of draw, so a change to any mapping or to what a call consumes
// shows up as a different sequence.
std::vector<double> Draws(Random& random, int count) {
  std::vector<double> out;
  for (int i = 0; i < count; ++i) {
    out.push_back(static_cast<double>(random.Value()));
    out.push_back(static_cast<double>(random.Range(-3.5f, 9.0f)));
    out.push_back(random.Range(-10, 10));
    out.push_back(random.Index(7));
    out.push_back(random.Range(2, 3));  // one answer: takes no draw
    out.push_back(static_cast<double>(random.NextBits() >> 11));
  }
  return out;
}

TEST(RandomTest, TheSameSeedGivesTheSameSequence) {
  Random first(42);
  Random second(42);
  const std::vector<double> sequence = Draws(first, 500);
  EXPECT_EQ(Draws(second, 500), sequence);

  first.Seed(42);
  EXPECT_EQ(Draws(first, 500), sequence);

  Random other(43);
  EXPECT_NE(Draws(other, 500), sequence);
}

// The C++ standard fixes this value of mt19937_64, which is what makes a seed replay
// the same on every platform: the mappings on top are plain arithmetic.
TEST(RandomTest, RawSequenceIsTheStandardMersenneTwister) {
  Random random;
  for (int i = 1; i < 10000; ++i) random.NextBits();
  EXPECT_EQ(random.NextBits(), 9981545732273789042ull);
}

TEST(RandomTest, ValueMapsTheExtremeRawDrawsOntoBothEnds) {
  EXPECT_EQ(Random::UnitFromBits(0), 0.0f);
  EXPECT_EQ(Random::UnitFromBits(kAllOnes), 1.0f);
  EXPECT_EQ(Random::UnitFromBits((std::uint64_t{1} << 40) - 1), 0.0f);  // low bits unused
  EXPECT_EQ(Random::UnitFromBits(kAllOnes << 40), 1.0f);

  // Every one of the 2^24 grid points lies in [0, 1] and is a float of its own.
  int outOfOrder = 0;
  float previous = -1.0f;
  for (std::uint64_t top = 0; top < (std::uint64_t{1} << 24); ++top) {
    const float unit = Random::UnitFromBits(top << 40);
    if (!(unit > previous && unit <= 1.0f)) ++outOfOrder;
    previous = unit;
  }
  EXPECT_EQ(outOfOrder, 0);
  EXPECT_EQ(previous, 1.0f);
}

TEST(RandomTest, FloatRangeIncludesBothBoundsAndNeverLeavesThem) {
  const std::pair<float, float> ranges[] = {
      {0.0f, 1.0f}, {-5.0f, 5.0f},       {0.1f, 0.3f}, {1e-3f, 1e7f},
      {5.0f, 1.0f}, {-FLT_MAX, FLT_MAX}, {2.5f, 2.5f}, {-0.7f, -0.2f},
  };
  Random random(7);
  for (const auto& [a, b] : ranges) {
    EXPECT_EQ(Random::RangeFromUnit(a, b, Random::UnitFromBits(0)), a) << a << ".." << b;
    EXPECT_EQ(Random::RangeFromUnit(a, b, Random::UnitFromBits(kAllOnes)), b)
        << a << ".." << b;
    const float low = std::min(a, b);
    const float high = std::max(a, b);
    int outside = 0;
    for (int i = 0; i < 20000; ++i) {
      const float drawn = random.Range(a, b);
      if (!(drawn >= low && drawn <= high)) ++outside;
    }
    // The grid points right next to the ends are where rounding could step over.
    for (std::uint64_t top : {std::uint64_t{1}, (std::uint64_t{1} << 24) - 2}) {
      const float near = Random::RangeFromUnit(a, b, Random::UnitFromBits(top << 40));
      if (!(near >= low && near <= high)) ++outside;
    }
    EXPECT_EQ(outside, 0) << a << ".." << b;
  }
}

TEST(RandomTest, IntegerDrawsNeverReturnTheUpperBound) {
  struct Case {
    int a;
    int b;
    bool everyValueSeen;  // small ranges: each value must come up in the draws
  };
  const Case cases[] = {
      {0, 3, true},
      {-2, 2, true},
      {5, 6, true},
      {INT_MIN, INT_MIN + 3, true},
      {INT_MAX - 3, INT_MAX, true},
      {INT_MIN, INT_MAX, false},
  };
  Random random(11);
  for (const Case& c : cases) {
    std::set<int> seen;
    int outside = 0;
    for (int i = 0; i < 20000; ++i) {
      const int drawn = random.Range(c.a, c.b);
      if (drawn < c.a || drawn >= c.b) ++outside;
      seen.insert(drawn);
    }
    EXPECT_EQ(outside, 0) << c.a << ".." << c.b;
    if (c.everyValueSeen) {
      EXPECT_EQ(seen.size(), static_cast<std::size_t>(static_cast<std::int64_t>(c.b) - c.a))
          << c.a << ".." << c.b;
    } else {
      EXPECT_GT(seen.size(), 19000u);
    }
  }
  for (int n : {1, 2, 7}) {
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) seen.insert(random.Index(n));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(n));
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), n - 1);
  }
}

TEST(RandomTest, DegenerateRangesGiveTheSafeAnswer) {
  Random random(3);
  for (int n : {0, -1, INT_MIN}) EXPECT_EQ(random.Index(n), 0) << n;
  EXPECT_EQ(random.Range(4, 4), 4);
  EXPECT_EQ(random.Range(5, 1), 5);
  EXPECT_EQ(random.Range(INT_MAX, INT_MIN), INT_MAX);
  EXPECT_EQ(random.Range(7, 8), 7);
  EXPECT_EQ(random.Index(1), 0);

  // Integer answers without a choice take no draw from the sequence; a float range
  // always takes exactly one, empty or not.
  Random untouched(3);
  EXPECT_EQ(random.NextBits(), untouched.NextBits());
  EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
  untouched.NextBits();
  EXPECT_EQ(random.NextBits(), untouched.NextBits());
}

// A loose check with a fixed seed: each bucket within 5% of its share is far outside
// chance for an unbiased draw, and a mapping that favours some results misses it.
TEST(RandomTest, DrawsSpreadEvenly) {
  Random random(2024);
  constexpr int kDraws = 200000;
  std::array<int, 10> indexCounts{};
  std::array<int, 10> valueCounts{};
  for (int i = 0; i < kDraws; ++i) {
    ++indexCounts[static_cast<std::size_t>(random.Index(10))];
    const int bucket = std::min(9, static_cast<int>(random.Value() * 10.0f));
    ++valueCounts[static_cast<std::size_t>(bucket)];
  }
  for (std::size_t i = 0; i < 10; ++i) {
    EXPECT_NEAR(indexCounts[i], kDraws / 10, kDraws / 200) << "index " << i;
    EXPECT_NEAR(valueCounts[i], kDraws / 10, kDraws / 200) << "value bucket " << i;
  }
}

}  // namespace
}  // namespace dustup::engine
