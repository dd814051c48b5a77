// A catalog item as the backend lists it: its price and its custom data. The first bytes
// pick the item's kind and price, the rest is the custom data text.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "backend/catalog_item_reader.h"
#include "common/item_records.h"
#include "fuzz/fuzz_check.h"
#include "shop/inventory_records.h"

namespace {

using dustup::fuzz::Require;
namespace reader = dustup::catalog_item_reader;
namespace records = dustup::item_records;

constexpr const char* kGunId = "gun_fuzz";

// Registers a model under the gun's path, so that ReadGun can find one without a real asset. The
// factory aborts, which turns any attempt to instantiate it while reading into a finding.
const dustup::engine::Resources& GunResources() {
  static const dustup::engine::Resources resources = [] {
    dustup::engine::Resources r;
    r.Register(records::GunResourcePath(kGunId), [](dustup::engine::World&) -> dustup::engine::GameObject& {
      std::abort();  // never instantiated here
    });
    return r;
  }();
  return resources;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  dustup::platform::CatalogItem item;
  item.ItemId = kGunId;
  item.DisplayName = "Fuzz";
  // The order of these reads fixes what a saved input means. The custom data comes last because it
  // takes all that is left.
  const bool gun = input.ConsumeBool();
  const char* currency = input.ConsumeBool() ? "CH" : "GD";
  // Covers the full 32-bit range, so the price bounds below are really put to the test.
  item.VirtualCurrencyPrices[currency] = input.ConsumeIntegral<std::uint32_t>();
  item.CustomData = input.ConsumeRemainingBytesAsString();

  std::string problem;
  if (gun) {
    auto g = reader::ReadGun(item, GunResources(), &problem);
    // With its model registered, a gun must be read whatever its custom data says; a part may be
    // refused, but only with a reason.
    Require(g != nullptr, "a gun with its model is read");
    Require(g->Damage >= 0 && g->Damage <= dustup::inventory_records::kMaxItemAmount, "damage is within bounds");
    Require(g->Price <= reader::kMaxPrice, "a price is within bounds");
  } else {
    auto part = reader::ReadPart(item, records::CustomizationPartType::Hats, &problem);
    if (!part) {
      Require(!problem.empty(), "a part left out says why");
      return 0;
    }
    Require(part->Impact >= 0 && part->Impact <= dustup::inventory_records::kMaxItemAmount, "health is within bounds");
    Require(part->Price <= reader::kMaxPrice, "a price is within bounds");
  }
  return 0;
}
