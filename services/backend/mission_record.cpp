#include "services/backend/mission_record.h"

#include <array>
#include <nlohmann/json.hpp>
#include <utility>

namespace dustup::services::backend {
namespace {

// Missions whose progress is a count of won matches.
constexpr std::array<const char*, 4> kKillMissions{"Slinger", "Draw Master 1", "Draw Master 2", "Draw Master 3"};
// The board missions and the rank each needs.
constexpr std::array<std::pair<const char*, int>, 5> kBoardMissions{
    {{"Varnock Master 1", 100}, {"Varnock Master 2", 50}, {"Varnock Master 3", 10},
     {"Varnock Master 4", 5}, {"Varnock Master 5", 1}}};
constexpr const char* kLastMission = "Varnock King";

int Int(const nlohmann::json& mission, const char* key) {
  auto found = mission.find(key);
  return found != mission.end() && found->is_number_integer() ? found->get<int>() : 0;
}

bool Flag(const nlohmann::json& mission, const char* key) {
  auto found = mission.find(key);
  return found != mission.end() && found->is_boolean() && found->get<bool>();
}

// Lowers the mission to `most` progress; a collected one was paid and stays as it is.
void Cap(nlohmann::json& mission, int most, bool* changed) {
  if (Flag(mission, "IsCollected")) return;
  if (Int(mission, "Progress") > most) {
    mission["Progress"] = most;
    *changed = true;
  }
  if (Flag(mission, "IsCompleted") && Int(mission, "Progress") < Int(mission, "Limit")) {
    mission["IsCompleted"] = false;
    *changed = true;
  }
}

}  // namespace

std::string MissionRecord::Bound(const std::string& record, const Counts& counts, bool* changed) {
  *changed = false;
  nlohmann::json list = nlohmann::json::parse(record, nullptr, false);
  if (!list.is_array()) return record;
  bool all_others_complete = true;
  for (nlohmann::json& mission : list) {
    if (!mission.is_object()) continue;
    const std::string name = mission.value("Name", std::string());
    for (const char* kill : kKillMissions) {
      if (name == kill) Cap(mission, counts.kills, changed);
    }
    for (const auto& [board, rank] : kBoardMissions) {
      if (name == board && (counts.best_rank <= 0 || counts.best_rank > rank)) Cap(mission, 0, changed);
    }
    if (name != kLastMission) all_others_complete = all_others_complete && Flag(mission, "IsCompleted");
  }
  for (nlohmann::json& mission : list) {
    if (mission.is_object() && mission.value("Name", std::string()) == kLastMission && !all_others_complete) {
      Cap(mission, 0, changed);
    }
  }
  return *changed ? list.dump() : record;
}

}  // namespace dustup::services::backend
