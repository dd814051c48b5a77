// The player data "Missions" as the backend returns it: a list of mission records.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "progression/missions_progress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using dustup::MissionsProgress;
  using dustup::fuzz::Require;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const auto list = MissionsProgress::FromJson(text, problem);
  if (!list) {
    Require(!problem.empty(), "a refused list says why");
    return 0;
  }
  for (const auto& record : *list) {
    Require(record.Progress >= 0 && record.Progress <= MissionsProgress::kMaxMissionCount, "progress is in bounds");
    Require(record.Limit >= 0 && record.Limit <= MissionsProgress::kMaxMissionCount, "a limit is in bounds");
    // The duel's increments and its completion checks on a stored record.
    Require(record.Progress + 1 > record.Progress, "one more kill does not wrap");
  }
  // A record whose names are valid text reads back exactly as it was written; names that
  // are not are repaired on writing, so only the count is kept then.
  const std::string written = MissionsProgress::ToJson(*list);
  const auto again = MissionsProgress::FromJson(written, problem);
  Require(again.has_value(), "what is written reads back");
  Require(again->size() == list->size(), "every record reads back");
  Require(MissionsProgress::ToJson(*again) == written, "the written form is stable");
  return 0;
}
