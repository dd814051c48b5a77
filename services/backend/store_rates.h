#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dustup::services::backend {

// What the currency store sells: the gold packs, and silver for gold at each offer's own
// rate. The figures are the store screen's; a change there must be made here as well.
class StoreRates {
 public:
  enum class Kind { GoldPack, Silver };

  // The one place that says what a store grant is worth: the gold of a pack, or the
  // silver for `paid` gold. Nothing when the store has no such pack or offer.
  static std::optional<std::int64_t> Grant(Kind kind, std::int64_t paid);
  static bool IsSilverPrice(std::int64_t gold);
};

}  // namespace dustup::services::backend
