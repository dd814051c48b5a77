#pragma once

#include <string>

#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"
#include "progression/outline.h"

namespace dustup {

// One row of a leaderboard: position, name and value; tapping it opens the player's
// profile.
class LeaderboardEntry : public engine::Component {
 public:
  std::string PlayfabID;
  engine::Ref<engine::Text> PositionText, NameText, ValueText;
  std::string PlayerName;
  int RankNumber = 0;
  int ValueNumber = 0;
  bool IsLocalPlayer = false;
  engine::Ref<Outline> EntryOutline;
  bool IsTemplate = false;

  void FillLeaderboardEntry(const std::string& _playfabID, const std::string& _name, int _rankNumber,
                            int _valueNumber, bool _isLocalPlayer);
  void MoreInfoButton();

  // A hidden row under `parent`: its labels, its outline and its button.
  static LeaderboardEntry& Build(engine::World& world, const std::string& name, engine::GameObject& parent);

  static constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};
  static constexpr glm::vec4 kBlack{0.0f, 0.0f, 0.0f, 1.0f};

  std::string_view ClassName() const override { return "LeaderboardEntry"; }
};

}  // namespace dustup
