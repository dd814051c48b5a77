#include "progression/missions_manager.h"

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "duel_net/participants_data.h"
#include "progression/leaderboard_entry.h"
#include "progression/leaderboard_manager.h"
#include "progression/mission_item.h"
#include "progression/missions_progress.h"

namespace dustup {

using scene_objects::Show;
using Cat = MissionsManager::MissionCatType;

namespace {

// savesAtOnce marks the categories whose trigger stores the missions itself; the others rely on
// another save, such as the one in ApplyDuelCounters.
struct Category {
  const char* text;
  bool savesAtOnce;
};

// By category value, in the order of the enum.
constexpr Category kCategories[] = {
    {"Slinger", false},          {"Bullseye", false},         {"Celebrity", true},        {"First Gun", true},
    {"First Character", true},   {"Our Favourite", true},     {"Find Us", true},          {"Friendly Match", false},
    {"Friends", false},          {"Draw Master 1", false},    {"Draw Master 2", false},   {"Draw Master 3", false},
    {"Create a room", true},     {"Join a room", true},       {"The Spinner", true},      {"Varnock Master 1", false},
    {"Varnock Master 2", false}, {"Varnock Master 3", false}, {"Varnock Master 4", false}, {"Varnock Master 5", false},
    {"Varnock King", true},
};

// The enum value is the table index, so Spins, 14, finds "The Spinner". A negative value becomes a
// huge unsigned index and gives null, like any value past the end.
const Category* CategoryOf(Cat type) {
  const auto index = static_cast<std::size_t>(type);
  return index < std::size(kCategories) ? &kCategories[index] : nullptr;
}

// Compared with the whole name in CheckIfAllMissionsFinished and equal to the FinishAll text in
// the table. The two must change together, or the trigger would not reach the final mission.
constexpr const char* kFinalMission = "Varnock King";
// The duel's "no kill" fastest time.
constexpr float kNoFastestKill = 1e8f;

}  // namespace

const char* MissionsManager::CategoryText(MissionCatType type) {
  const Category* category = CategoryOf(type);
  return category ? category->text : "";
}

bool MissionsManager::SavesAtOnce(MissionCatType type) {
  const Category* category = CategoryOf(type);
  return category && category->savesAtOnce;
}

// Kept across scene loads, so the leaderboard rows and IsReadyToUpdate last from one menu to the
// next.
void MissionsManager::AwakeInstance() { world().DontDestroyOnLoad(gameObject()); }

void MissionsManager::SaveMissions() {
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->UpdateMissions();
}

void MissionsManager::TakeSceneObjects(const std::vector<engine::Ref<engine::GameObject>>& entries,
                                       const engine::Ref<engine::GameObject>& badge) {
  missionItems.clear();
  for (const auto& entry : entries) {
    if (!entry) continue;
    if (auto item = entry->GetComponentRef<MissionItem>()) missionItems.push_back(item);
  }
  MissionsBadge = badge;
}

void MissionsManager::MissionTrigger(MissionCatType _type, int headshots) {
  const Category* category = CategoryOf(_type);
  if (!category) {
    world().log().Log("MissionTrigger: unknown mission category " + std::to_string(static_cast<int>(_type)));
    return;
  }
  // The entries are copied first: a trigger can complete the final mission, which
  // triggers again while this one runs.
  const auto entries = missionItems;
  for (const auto& ref : entries) {
    MissionItem* item = ref.get();
    if (!item || item->Name.find(category->text) == std::string::npos) continue;
    // Finished entries no longer advance, so repeating a leaderboard trigger at every load leaves
    // them unchanged.
    if (item->IsCompleted || item->IsCollected) continue;
    if (_type == Cat::Kill) world().log().Log("Slinger Update");
    // Only headshots carry a count; -1 advances the mission by one.
    item->UpdateValues(_type == Cat::Headshot ? headshots : -1);
  }
  if (category->savesAtOnce) SaveMissions();
  CheckIfAllMissionsFinished();
  CheckIfAnyRemainingUnCollectedMissions();
}

void MissionsManager::CheckForNewStats() {
  IsReadyToUpdate = true;
  // At the very first menu start the login has not answered yet; the end of loading
  // reads the missions itself then.
  PlayFabManager* backend = PlayFabManager::instance();
  if (backend && !backend->PlayfabPlayerID.empty()) backend->GetMissionsData();
}

void MissionsManager::UnloadData() {
  if (const MissionsProgress* progress = MissionsProgress::instance()) {
    const auto& records = progress->Missions;
    if (records.size() < missionItems.size()) {
      world().log().Log("UnloadData: " + std::to_string(records.size()) + " mission records for " +
                        std::to_string(missionItems.size()) + " entries; the rest stay as shown");
    }
    for (std::size_t i = 0; i < missionItems.size() && i < records.size(); ++i) {
      const auto& r = records[i];
      if (MissionItem* item = missionItems[i].get()) item->FillData(r.IsCompleted, r.IsCollected, r.IsNotified, r.Progress);
    }
  }
  if (const LeaderboardManager* board = LeaderboardManager::instance()) {
    TriggerLeaderboardRanks(board->LeaderboardRecordsKills);
    TriggerLeaderboardRanks(board->LeaderboardRecordSilver);
  }
  if (IsReadyToUpdate) ApplyDuelCounters();
  CheckIfAllMissionsFinished();
  CheckIfAnyRemainingUnCollectedMissions();
}

void MissionsManager::TriggerLeaderboardRanks(const std::vector<engine::Ref<engine::GameObject>>& rows) {
  // From the best rank down: a rank counts for every board limit it is within.
  static constexpr std::pair<int, Cat> kLimits[] = {{1, Cat::Leaderboard1},
                                                    {5, Cat::Leaderboard5},
                                                    {10, Cat::Leaderboard10},
                                                    {50, Cat::Leaderboard50},
                                                    {100, Cat::Leaderboard100}};
  for (const auto& object : rows) {
    // A row the screen has not filled is hidden and counts for nobody.
    const LeaderboardEntry* row = object && object->activeSelf() ? object->GetComponent<LeaderboardEntry>() : nullptr;
    if (!row || !row->IsLocalPlayer || row->RankNumber < 1 || row->RankNumber > 100) continue;
    for (const auto& [limit, type] : kLimits) {
      if (row->RankNumber <= limit) MissionTrigger(type, -1);
    }
    SaveMissions();
  }
}

void MissionsManager::ApplyDuelCounters() {
  ParticipantsData* duel = ParticipantsData::instance();
  if (duel) {
    // The kill counter is only tested and gives one step, while headshots are passed on as a
    // number.
    if (duel->MissionsKills) MissionTrigger(Cat::Kill, -1);
    if (duel->MissionsHeadshots > 0) MissionTrigger(Cat::Headshot, duel->MissionsHeadshots);
    if (duel->MissionsFriendlyKills) MissionTrigger(Cat::FriendlyKill, -1);
    if (duel->MissionsFriendlyMatch) MissionTrigger(Cat::FriendlyMatch, -1);
    const float fastest = duel->MissionsFastestKill;
    if (fastest < kNoFastestKill) {
      // The fastest kill counts for each limit it is within: 0.4 misses 0.2 but counts for 0.5 and
      // 1.
      if (fastest <= 0.2f) {
        MissionTrigger(Cat::FastestKill02, -1);
        MissionTrigger(Cat::FastestKill05, -1);
        MissionTrigger(Cat::FastestKill1, -1);
      } else if (fastest <= 0.5f) {
        MissionTrigger(Cat::FastestKill05, -1);
        MissionTrigger(Cat::FastestKill1, -1);
      } else if (fastest <= 1.0f) {
        MissionTrigger(Cat::FastestKill1, -1);
      }
    }
  }
  // Stores the progress of the categories that do not save themselves. The reset after it and the
  // cleared flag keep the same duel from being counted again at the next load.
  SaveMissions();
  if (duel) duel->ResetMissionsStats();
  IsReadyToUpdate = false;
}

void MissionsManager::CheckIfAllMissionsFinished() {
  bool othersDone = true;
  bool anyFinal = false;
  for (const auto& ref : missionItems) {
    const MissionItem* item = ref.get();
    if (!item) continue;
    // The final mission is left out of othersDone, since its own open state must not hold back its
    // completion.
    if (item->Name == kFinalMission) anyFinal = true;
    else othersDone = othersDone && item->IsCompleted;
  }
  if (!othersDone || !anyFinal) return;
  for (const auto& ref : std::vector<engine::Ref<MissionItem>>(missionItems)) {
    MissionItem* item = ref.get();
    if (item && item->Name == kFinalMission && !item->IsCompleted && !item->IsCollected) {
      // This trigger comes back into this method. The final mission gains one step each time, so
      // the nesting ends when its limit is reached.
      MissionTrigger(Cat::FinishAll, -1);
      return;
    }
  }
}

void MissionsManager::CheckIfAnyRemainingUnCollectedMissions() {
  // Without entries the badge stays as it is, since an empty list says nothing about uncollected
  // missions.
  if (!MissionsBadge || missionItems.empty()) return;
  bool uncollected = false;
  for (const auto& ref : missionItems) {
    const MissionItem* item = ref.get();
    uncollected = uncollected || (item && item->IsCompleted && !item->IsCollected);
  }
  Show(MissionsBadge, uncollected);
}

}  // namespace dustup
