#pragma once

#include <string>

namespace dustup::services::backend {

// What a phone's "Missions" record may say of the missions that come from play. The phone
// keeps the record and marks its missions notified and collected; the server bounds what
// it cannot have earned: no more kills (plain and fast) than the server counted, no board
// mission without the rank, and the last mission only when all the others are complete.
// A reward follows the record as bounded.
class MissionRecord {
 public:
  struct Counts {
    int kills = 0;
    int best_rank = 0;  // 1-based, the better of the kills and silver boards; 0: unranked
  };

  // The record as it may stand; `changed` tells whether anything was lowered. A value
  // that is no record of missions is kept as it is (the game reads it with its defaults).
  static std::string Bound(const std::string& record, const Counts& counts, bool* changed);
};

}  // namespace dustup::services::backend
