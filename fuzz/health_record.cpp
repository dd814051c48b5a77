// The player data "HP" as the backend returns it: the player's own record, so anyone who
// can write their data can write anything here.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "shop/inventory_records.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace records = dustup::inventory_records;
  using dustup::fuzz::Require;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto hp = records::ParseHealthPoints(text, &error);
  if (!hp) return 0;
  for (int amount : {hp->HatsAmount, hp->ShirtsAmount, hp->PantsAmount, hp->BootsAmount}) {
    Require(amount >= 0 && amount <= records::kMaxItemAmount, "a part's health is within its bounds");
  }
  const int total = hp->Sum();
  Require(total >= 0, "the health total never wraps");
  // What is written back reads back the same.
  const auto again = records::ParseHealthPoints(records::ToJsonText(*hp));
  Require(again && again->Sum() == total, "the record reads back as written");
  return 0;
}
