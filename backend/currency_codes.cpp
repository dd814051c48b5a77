/*
 * Translates between the backend's currency codes and CurrencyType. Codes match exactly, case
 * included; FromBackendCode lets the caller notice an unknown one, while FromUnitCurrency settles
 * on Cash.
 */
#include "backend/currency_codes.h"

namespace dustup::currency_codes {

std::string BackendCode(item_records::CurrencyType type) {
  switch (type) {
    case item_records::CurrencyType::Cash: return std::string(kSilver);
    case item_records::CurrencyType::Gold: return std::string(kGold);
  }
  // Reached only by a value outside the enum's names.
  return {};
}

std::optional<item_records::CurrencyType> FromBackendCode(std::string_view code) {
  if (code == kSilver) return item_records::CurrencyType::Cash;
  if (code == kGold) return item_records::CurrencyType::Gold;
  return std::nullopt;
}

item_records::CurrencyType FromUnitCurrency(std::string_view code) {
  return code == kGold ? item_records::CurrencyType::Gold : item_records::CurrencyType::Cash;
}

}  // namespace dustup::currency_codes
