#include "services/backend/statistic_rules.h"

#include <array>
#include <optional>

namespace dustup::services::backend {
namespace {

constexpr std::array<std::string_view, 6> kServerCounted{"Kills",  "Deaths",      "FastestKill",
                                                         "Silver", "TotalHealth", "TotalDamage"};

std::optional<std::int32_t> Stored(const std::vector<StatisticValue>& stored, const std::string& name) {
  for (const StatisticValue& value : stored) {
    if (value.name == name) return value.value;
  }
  return std::nullopt;
}

bool Stands(const StatisticValue& asked, std::optional<std::int32_t> stored, bool loss_counted) {
  if (!StatisticRules::ServerCounted(asked.name)) return true;
  // A new account's first write: the counts it starts from.
  if (!stored && asked.value == 0 && asked.name != "Silver") return true;
  if (asked.name == "Deaths" && !loss_counted) {
    return asked.value == stored.value_or(0) + 1;
  }
  return false;
}

}  // namespace

bool StatisticRules::ServerCounted(std::string_view name) {
  for (std::string_view counted : kServerCounted) {
    if (counted == name) return true;
  }
  return false;
}

StatisticRules::Judged StatisticRules::Judge(const std::vector<StatisticValue>& asked,
                                             const std::vector<StatisticValue>& stored, bool loss_counted) {
  Judged judged;
  for (const StatisticValue& value : asked) {
    (Stands(value, Stored(stored, value.name), loss_counted) ? judged.kept : judged.ignored).push_back(value);
  }
  return judged;
}

}  // namespace dustup::services::backend
