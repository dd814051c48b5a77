#include "services/backend/store_rates.h"

#include <array>
#include <utility>

namespace dustup::services::backend {
namespace {

constexpr std::array<std::int64_t, 5> kGoldPacks = {50, 120, 300, 700, 1500};
// Gold price, silver granted.
constexpr std::array<std::pair<std::int64_t, std::int64_t>, 4> kSilverOffers = {
    {{10, 1000}, {25, 2750}, {50, 6000}, {100, 13000}}};

}  // namespace

std::optional<std::int64_t> StoreRates::Grant(Kind kind, std::int64_t paid) {
  if (kind == Kind::GoldPack) {
    // No payment provider reaches the server, so a pack is its own price.
    for (std::int64_t pack : kGoldPacks) {
      if (pack == paid) return pack;
    }
    return std::nullopt;
  }
  for (const auto& [gold, silver] : kSilverOffers) {
    if (gold == paid) return silver;
  }
  return std::nullopt;
}

bool StoreRates::IsSilverPrice(std::int64_t gold) { return Grant(Kind::Silver, gold).has_value(); }

}  // namespace dustup::services::backend
