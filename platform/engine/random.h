#pragma once

#include <cstdint>
#include <random>

namespace dustup::engine {

// The World's seeded random numbers. The raw sequence is std::mt19937_64, whose output
// the C++ standard fixes bit for bit, and every mapping below is our own arithmetic (the
// standard distributions differ between libraries), so a seed replays the same duel on
// every platform and compiler.
//
// Each call of Value or the float Range takes one raw draw; the integer draws take one
// per attempt of an unbiased rejection loop and none when only one answer is possible.
class Random {
 public:
  static constexpr std::uint64_t kDefaultSeed = std::mt19937_64::default_seed;

  explicit Random(std::uint64_t seed = kDefaultSeed) : engine_(seed) {}

  void Seed(std::uint64_t seed) { engine_.seed(seed); }

  // Uniform in [0, 1], both ends included.
  float Value();
  // Uniform in [a, b], both ends included; b < a is the same range the other way round.
  float Range(float a, float b);
  // Uniform in [a, b), b excluded; a when the range is empty (b <= a).
  int Range(int a, int b);
  // Uniform in [0, n), n excluded; 0 when n <= 0.
  int Index(int n);

  std::uint64_t NextBits() { return engine_(); }

  // The top 24 bits of a raw draw on a grid of 2^24 evenly spaced floats from 0 to 1:
  // all-zero bits give exactly 0, all-one bits exactly 1.
  static float UnitFromBits(std::uint64_t bits);
  // Maps a unit value onto [a, b]: 0 gives exactly a, 1 exactly b, and rounding never
  // steps outside the range.
  static float RangeFromUnit(float a, float b, float unit);

 private:
  std::uint64_t Below(std::uint64_t bound);

  std::mt19937_64 engine_;
};

}  // namespace dustup::engine
