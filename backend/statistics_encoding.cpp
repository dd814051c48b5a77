#include "backend/statistics_encoding.h"

#include <cmath>
#include <limits>

namespace dustup::statistics_encoding {

int EncodeFastestKill(float seconds) {
  // A float kill time like 0.57 is 0.56999…; the small nudge keeps it at 57 hundredths
  // instead of dropping a whole hundredth to the binary fraction.
  const double hundredths = std::trunc(static_cast<double>(seconds) * 100.0 + 1e-4);
  // A kill time is a few seconds; the clamp only keeps a broken value from wrapping.
  if (!(hundredths > std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (!(hundredths < std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(hundredths);
}

float DecodeFastestKill(int hundredths) { return static_cast<float>(hundredths) * 0.01f; }

OtherPlayerStats ReadOtherPlayerStats(const std::vector<platform::StatisticValue>& statistics) {
  OtherPlayerStats stats;
  for (const auto& s : statistics) {
    if (s.StatisticName == "Kills") stats.kills = s.Value;
    else if (s.StatisticName == "Deaths") stats.deaths = s.Value;
    else if (s.StatisticName == "FastestKill") stats.fastestKill = DecodeFastestKill(s.Value);
    else if (s.StatisticName == "Silver") stats.silver = s.Value;
    else if (s.StatisticName == "TotalHealth") stats.totalHealth = s.Value;
    else if (s.StatisticName == "TotalDamage") stats.totalDamage = s.Value;
  }
  return stats;
}

std::vector<std::pair<std::string, int>> NewAccountStatistics() {
  return {{"Deaths", 0}, {"FastestKill", 0}, {"Kills", 0}, {"TotalHealth", 1000}, {"TotalDamage", 200}};
}

}  // namespace dustup::statistics_encoding
