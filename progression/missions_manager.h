#pragma once

#include <string>
#include <vector>

#include "common/single_instance.h"
#include "platform/engine/ui.h"

namespace dustup {

class MissionItem;

// Counts the player's achievements into the missions: each kind of achievement names a
// text, and every mission whose name contains it counts. Fills the missions screen from
// the stored record, turns a duel's counters into progress after the menu returns,
// completes the final mission and keeps the menu's badge. Long-lived; the menu hands
// over its screen's entries each time it starts.
class MissionsManager : public SingleInstance<MissionsManager> {
 public:
  enum class MissionCatType {
    Kill = 0,
    Headshot = 1,
    AddFriend = 2,
    FirstGun = 3,
    FirstCharacter = 4,
    Share = 5,
    Instagram = 6,
    FriendlyMatch = 7,
    FriendlyKill = 8,
    FastestKill1 = 9,
    FastestKill05 = 10,
    FastestKill02 = 11,
    CreateRoom = 12,
    JoinRoom = 13,
    Spins = 14,
    Leaderboard100 = 15,
    Leaderboard50 = 16,
    Leaderboard10 = 17,
    Leaderboard5 = 18,
    Leaderboard1 = 19,
    FinishAll = 20,
  };

  // One row of a leaderboard as the leaderboard screen shows it.
  std::vector<engine::Ref<MissionItem>> missionItems;
  bool IsReadyToUpdate = false;
  engine::Ref<engine::GameObject> MissionsBadge;

  // The text a category's missions have in their names, and whether its trigger saves.
  static const char* CategoryText(MissionCatType type);
  static bool SavesAtOnce(MissionCatType type);

  void MissionTrigger(MissionCatType _type, int headshots);
  void UnloadData();
  void CheckForNewStats();
  void CheckIfAllMissionsFinished();
  void CheckIfAnyRemainingUnCollectedMissions();

  // The menu's hand-over when its scene starts: the missions screen's entries (objects
  // carrying a MissionItem) and the badge.
  void TakeSceneObjects(const std::vector<engine::Ref<engine::GameObject>>& entries,
                        const engine::Ref<engine::GameObject>& badge);
  // The leaderboard screen's rows as it last filled them; the ranks count for the
  // leaderboard missions the next time the missions are loaded.

  std::string_view ClassName() const override { return "MissionsManager"; }

 protected:
  void AwakeInstance() override;

 private:
  // The rows the leaderboard screen last filled: a list of row objects with their entries.
  void TriggerLeaderboardRanks(const std::vector<engine::Ref<engine::GameObject>>& rows);
  void ApplyDuelCounters();
  void SaveMissions();

};

}  // namespace dustup
