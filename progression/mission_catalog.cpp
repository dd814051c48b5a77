/*
 * Turns the JSON text of a mission list into MissionDefinition values. Read parses the text and
 * checks the outer shape, then passes each entry to ReadEntry, which either fills a mission or
 * leaves it out. Problems are appended to the caller's list, which is not cleared here.
 */
#include "progression/mission_catalog.h"

#include <optional>

#include <nlohmann/json.hpp>

namespace dustup::mission_catalog {

namespace {

using json = nlohmann::json;

// A missing "Button" and an unknown text both give None, without a problem line.
MissionDefinition::ExtraButton ButtonOf(const json& entry) {
  const std::string button = entry.value("Button", std::string());
  if (button == "Share") return MissionDefinition::ExtraButton::Share;
  if (button == "Follow") return MissionDefinition::ExtraButton::Follow;
  return MissionDefinition::ExtraButton::None;
}

std::optional<MissionDefinition> ReadEntry(const json& entry, std::size_t index, std::vector<std::string>& problems) {
  const std::string where = "mission " + std::to_string(index);
  if (!entry.is_object() || !entry.contains("Name") || !entry["Name"].is_string() ||
      entry["Name"].get<std::string>().empty()) {
    problems.push_back(where + " has no name; it is left out");
    return std::nullopt;
  }
  MissionDefinition mission;
  mission.Name = entry["Name"].get<std::string>();
  mission.ArabicName = entry.value("ArabicName", std::string());
  // A missing limit becomes a JSON null, which fails the integer test just as a text or 2.5 does.
  const json& limit = entry.contains("Limit") ? entry["Limit"] : json();
  // The range is tested as long long before the narrowing to int, so 3000000000 is refused here
  // and not wrapped.
  if (!limit.is_number_integer() || limit.get<long long>() < 1 || limit.get<long long>() > 1000000) {
    problems.push_back(where + " (" + mission.Name + ") has no usable limit; it is left out");
    return std::nullopt;
  }
  mission.Limit = limit.get<int>();
  const json& reward = entry.contains("Reward") ? entry["Reward"] : json();
  // Unlike a bad limit, a bad reward keeps the mission: Reward stays at its default of 0.
  if (reward.is_number_integer() && reward.get<long long>() >= 0 && reward.get<long long>() <= 1000000) {
    mission.Reward = reward.get<int>();
  } else {
    problems.push_back(where + " (" + mission.Name + ") has no usable reward; it pays nothing");
  }
  mission.Button = ButtonOf(entry);
  return mission;
}

}  // namespace

std::vector<MissionDefinition> Read(std::string_view text, std::vector<std::string>& problems) {
  // With exceptions turned off, malformed text comes back as a discarded value, which is tested
  // next.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object() || !document.contains("Missions") ||
      !document["Missions"].is_array()) {
    problems.push_back("the mission list is not an object with a \"Missions\" list");
    return {};
  }
  std::vector<MissionDefinition> missions;
  const json& list = document["Missions"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (auto mission = ReadEntry(list[i], i, problems)) missions.push_back(std::move(*mission));
  }
  return missions;
}

}  // namespace dustup::mission_catalog
