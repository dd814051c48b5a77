#include "platform/engine/random.h"

#include <algorithm>
#include <cmath>

namespace dustup::engine {

float Random::Value() { return UnitFromBits(NextBits()); }

float Random::Range(float a, float b) { return RangeFromUnit(a, b, Value()); }

int Random::Range(int a, int b) {
  if (b <= a) return a;
  const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a);
  return static_cast<int>(a + static_cast<std::int64_t>(Below(span)));
}

int Random::Index(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(Below(static_cast<std::uint64_t>(n)));
}

float Random::UnitFromBits(std::uint64_t bits) {
  constexpr std::uint64_t kGridTop = (std::uint64_t{1} << 24) - 1;
  // Both operands are exact in a float and IEEE division rounds the same everywhere.
  return static_cast<float>(bits >> 40) / static_cast<float>(kGridTop);
}

float Random::RangeFromUnit(float a, float b, float unit) {
  if (unit <= 0.0f) return a;
  if (unit >= 1.0f) return b;
  // The weighted sum, unlike a + (b - a) * unit, cannot overflow for ranges wider than
  // the largest float; a last-bit rounding past either end is clamped back. The explicit
  // fma keeps compilers from fusing the multiply-add on some targets and not on others,
  // which would change the last bit between a desktop and a phone.
  const float value = std::fma(b, unit, a * (1.0f - unit));
  return std::clamp(value, std::min(a, b), std::max(a, b));
}

// Unbiased: raw values below 2^64 mod bound would favour the low results, so they are
// drawn again (at most a one-in-two chance, far less for the small bounds the game uses).
std::uint64_t Random::Below(std::uint64_t bound) {
  if (bound <= 1) return 0;
  const std::uint64_t threshold = (std::uint64_t{0} - bound) % bound;
  while (true) {
    const std::uint64_t bits = NextBits();
    if (bits >= threshold) return bits % bound;
  }
}

}  // namespace dustup::engine
