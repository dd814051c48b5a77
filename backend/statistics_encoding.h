#pragma once

#include <string>
#include <vector>

#include "platform/backend_client/backend_models.h"

namespace dustup::statistics_encoding {

// "FastestKill" is kept in hundredths of a second, the fraction dropped.
int EncodeFastestKill(float seconds);
float DecodeFastestKill(int hundredths);

// Another player's profile as the profile popup shows it. A statistic the backend does
// not return keeps its default: 0, and 9999999 s for a fastest kill never made.
struct OtherPlayerStats {
  int kills = 0;
  int deaths = 0;
  float fastestKill = 9999999.0f;
  int silver = 0;
  int totalHealth = 0;
  int totalDamage = 0;
};
OtherPlayerStats ReadOtherPlayerStats(const std::vector<platform::StatisticValue>& statistics);

// The statistics a new account starts with, in the order they are written.
std::vector<std::pair<std::string, int>> NewAccountStatistics();

}  // namespace dustup::statistics_encoding
