// A title's content as a designer (or a bad disk) hands it to the backend: one JSON
// document with the currencies, catalogs, title data, news and computer opponents.
#include <chrono>
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.h"
#include "services/backend/title_content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
  if (document.is_discarded()) return 0;
  auto content = dustup::services::backend::TitleContentReader::Parse(document);
  if (!content.ok()) return 0;
  for (const auto& item : content.value().catalog_items) {
    if (!item.lifetime_seconds) continue;
    dustup::fuzz::Require(*item.lifetime_seconds > 0, "an item lifetime is positive");
    // A purchase adds the lifetime to the clock's now: it must have room to.
    using Clock = std::chrono::system_clock;
    const auto room = std::chrono::duration_cast<std::chrono::seconds>(Clock::time_point::max() - Clock::now());
    dustup::fuzz::Require(*item.lifetime_seconds < room.count(), "an item lifetime fits after today");
  }
  return 0;
}
