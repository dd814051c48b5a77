/*
 * Builds a leaderboard row and fills it with a player's data. Build wires up the labels, the
 * outline and the button once; FillLeaderboardEntry can then run again whenever the row gets
 * another record. The id stored by the last fill is the one the button asks the backend about.
 */
#include "progression/leaderboard_entry.h"

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "social/bound_button.h"

namespace dustup {

void LeaderboardEntry::FillLeaderboardEntry(const std::string& _playfabID, const std::string& _name, int _rankNumber,
                                            int _valueNumber, bool _isLocalPlayer) {
  PlayfabID = _playfabID;
  // Shaped here because labels do no bidi or joining of their own. An empty name leaves PlayerName
  // unchanged.
  if (!_name.empty()) PlayerName = world().Shape(_name);
  // The incoming rank counts from zero: 0 is shown as 1.
  RankNumber = _rankNumber + 1;
  ValueNumber = _valueNumber;
  IsLocalPlayer = _isLocalPlayer;
  scene_objects::SetLabel(NameText, PlayerName);
  scene_objects::SetLabel(PositionText, std::to_string(RankNumber));
  scene_objects::SetLabel(ValueText, std::to_string(ValueNumber));
  if (Outline* outline = EntryOutline.get()) outline->effectColor = IsLocalPlayer ? kWhite : kBlack;
}

void LeaderboardEntry::MoreInfoButton() {
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->GetOtherPlayerStats(PlayfabID);
}

LeaderboardEntry& LeaderboardEntry::Build(engine::World& world, const std::string& name, engine::GameObject& parent) {
  engine::GameObject& row = world.CreateGameObject(name, &parent);
  // Hidden before its parts are added; whoever fills the row also has to show it.
  row.SetActive(false);
  LeaderboardEntry& entry = row.AddComponent<LeaderboardEntry>();
  entry.PositionText = bound_button::Label(world, "PositionText", row).RefTo<engine::Text>();
  entry.NameText = bound_button::Label(world, "NameText", row).RefTo<engine::Text>();
  entry.ValueText = bound_button::Label(world, "ValueText", row).RefTo<engine::Text>();
  entry.EntryOutline = row.AddComponent<Outline>().RefTo<Outline>();
  bound_button::Make(world, name + "MoreInfoButton", row, entry, &LeaderboardEntry::MoreInfoButton);
  return entry;
}

}  // namespace dustup
