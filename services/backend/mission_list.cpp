/*
 * Reads mission rewards from a JSON file into a map by name and answers lookups from it; a name
 * not in the map has no reward.
 */
#include "services/backend/mission_list.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace dustup::services::backend {

void MissionList::Load(const std::filesystem::path& content_dir, const LogSink& log) {
  // Cleared first, so a failed load leaves no rewards from an earlier one.
  rewards_.clear();
  std::ifstream file(content_dir / "missions.json");
  // With exceptions turned off, malformed JSON gives a discarded value, which is not an object and
  // so ends in the early return below.
  nlohmann::json parsed = nlohmann::json::parse(file, nullptr, false);
  auto missions = parsed.is_object() ? parsed.find("Missions") : parsed.end();
  if (!file || missions == parsed.end() || !missions->is_array()) {
    if (log) log("backend: no mission list in the content folder; mission rewards are refused");
    return;
  }
  for (const auto& mission : *missions) {
    if (!mission.is_object()) continue;
    auto name = mission.find("Name");
    auto reward = mission.find("Reward");
    if (name == mission.end() || !name->is_string() || reward == mission.end() ||
        !reward->is_number_integer()) {
      continue;
    }
    // A name listed twice keeps its last reward.
    rewards_[name->get<std::string>()] = reward->get<std::int64_t>();
  }
}

std::optional<std::int64_t> MissionList::RewardOf(const std::string& name) const {
  auto found = rewards_.find(name);
  if (found == rewards_.end()) return std::nullopt;
  return found->second;
}

}  // namespace dustup::services::backend
