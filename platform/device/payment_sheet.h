#pragma once

#include <optional>
#include <string>

namespace dustup::platform {

// The phone store's payment sheet: the player pays for a gold pack outside the game and
// the store hands back a receipt, which the backend checks with the store before it
// grants the gold. None on a phone that cannot pay.
class PaymentSheet {
 public:
  virtual ~PaymentSheet() = default;
  // The receipt of a paid pack of `gold`; nothing when the player did not pay.
  virtual std::optional<std::string> Pay(int gold) = 0;
};

}  // namespace dustup::platform
