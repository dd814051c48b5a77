#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dustup {

// One mission of the missions screen as the designers write it (content/missions.json):
// its names, the count that completes it, the gold it pays, and the button of the
// sharing and following missions.
struct MissionDefinition {
  enum class ExtraButton { None, Share, Follow };

  std::string Name;
  std::string ArabicName;
  int Limit = 1;
  int Reward = 0;
  ExtraButton Button = ExtraButton::None;
};

namespace mission_catalog {

// The game's own mission list, built into the game from content/missions.json.
std::string_view DefaultText();

// Reads a mission list. A list that cannot be read gives no missions; an entry without
// a name or with a limit below 1 is left out. Each problem found is one line in
// `problems`.
std::vector<MissionDefinition> Read(std::string_view text, std::vector<std::string>& problems);

}  // namespace mission_catalog

}  // namespace dustup
