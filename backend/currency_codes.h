#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/item_records.h"

namespace dustup::currency_codes {

// The backend's virtual-currency codes: silver is "CH", gold "GD".
inline constexpr std::string_view kSilver = "CH";
inline constexpr std::string_view kGold = "GD";

// "CH" for Cash, "GD" for Gold, the empty text for any other value.
std::string BackendCode(item_records::CurrencyType type);
// Cash for "CH", Gold for "GD", none for anything else.
std::optional<item_records::CurrencyType> FromBackendCode(std::string_view code);
// The currency of an inventory item's unit currency: "GD" is gold, anything else silver.
item_records::CurrencyType FromUnitCurrency(std::string_view code);

}  // namespace dustup::currency_codes
