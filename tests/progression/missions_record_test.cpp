/*
 * Covers the mission catalogue and the missions record: reading the catalogue text, turning the
 * record into JSON and back, and merging a stored list into a fresh one. The first cases call
 * those functions directly on small literals. The last two drive a whole phone over an embedded
 * backend, where loading writes the first record and a second phone on the same backend must pick
 * up what the first one saved.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "progression/mission_catalog.h"
#include "tests/progression/progression_phone.h"

namespace dustup::testing {
namespace {

using Item = MissionsProgress::MissionProgressItem;

std::vector<MissionDefinition> GameCatalog() {
  std::vector<std::string> problems;
  auto missions = mission_catalog::Read(mission_catalog::DefaultText(), problems);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(problems.empty()) << problems.front();
  return missions;
}

TEST(MissionCatalog, HasOneMissionForEveryCategoryTextAndEndsWithTheFinalMission) {
  const auto catalog = GameCatalog();
  ASSERT_EQ(catalog.size(), 21u);
  for (int type = 0; type <= 20; ++type) {
    const std::string text = MissionsManager::CategoryText(static_cast<MissionsManager::MissionCatType>(type));
    int matching = 0;
    // The category text only has to occur somewhere in the mission's name. A text that also fits
    // inside a second name would count 2 and fail as surely as one that fits none.
    for (const auto& mission : catalog) matching += mission.Name.find(text) != std::string::npos ? 1 : 0;
    EXPECT_EQ(matching, 1) << text;
  }
  EXPECT_EQ(catalog.back().Name, "Varnock King");
  for (const auto& mission : catalog) {
    EXPECT_FALSE(mission.ArabicName.empty()) << mission.Name;
    EXPECT_GE(mission.Limit, 1) << mission.Name;
    EXPECT_GT(mission.Reward, 0) << mission.Name;
  }
}

TEST(MissionCatalog, UnusableEntriesAreLeftOutAndSaidSo) {
  std::vector<std::string> problems;
  const auto missions = mission_catalog::Read(
      R"({"Missions":[{"Name":"Slinger","Limit":3,"Reward":2},{"Limit":1},{"Name":"Bullseye","Limit":0},
          {"Name":"Friends","Limit":2,"Reward":"lots"}]})",
      problems);
  // Of the four entries, the nameless one and the one with a limit of 0 are dropped. The reward
  // that is no number is reported too, but its entry stays with a reward of 0, hence two missions
  // and three problems.
  ASSERT_EQ(missions.size(), 2u);
  EXPECT_EQ(missions[0].Name, "Slinger");
  EXPECT_EQ(missions[1].Reward, 0);
  EXPECT_EQ(problems.size(), 3u);
  problems.clear();
  EXPECT_TRUE(mission_catalog::Read("{oops", problems).empty());
  EXPECT_EQ(problems.size(), 1u);
}

TEST(MissionsRecord, IsWrittenWithTheMembersInDeclaredOrder) {
  const std::vector<Item> list{{"Slinger", "المسلح", 3, 10, false, false, false},
                               {"Bullseye", "في الصميم", 12, 10, true, true, true}};
  // The whole text is compared, so member order and the lack of spaces are part of the format.
  // Progress 12 against a limit of 10 is written as it is.
  EXPECT_EQ(MissionsProgress::ToJson(list),
            R"([{"Name":"Slinger","ArabicName":"المسلح","Progress":3,"Limit":10,"IsCompleted":false,)"
            R"("IsCollected":false,"IsNotified":false},{"Name":"Bullseye","ArabicName":"في الصميم","Progress":12,)"
            R"("Limit":10,"IsCompleted":true,"IsCollected":true,"IsNotified":true}])");
  std::string problem;
  // FromJson gives an optional, and an empty one never equals a list, so a failed read shows here
  // as well.
  EXPECT_EQ(MissionsProgress::FromJson(MissionsProgress::ToJson(list), problem), list);
}

TEST(MissionsRecord, IsReadWithTheMembersInAnyOrder) {
  std::string problem;
  const auto list = MissionsProgress::FromJson(
      R"([{"IsNotified":true,"Limit":5,"IsCollected":false,"Progress":7,"IsCompleted":true,"ArabicName":"x","Name":"Friends"}])",
      problem);
  ASSERT_TRUE(list.has_value()) << problem;
  // Progress 7 with a limit of 5 is kept: reading does not cut progress down to the mission's own
  // limit.
  EXPECT_EQ(list->front(), (Item{"Friends", "x", 7, 5, true, false, true}));
}

TEST(MissionsRecord, AnythingButAListOfRecordsIsRefused) {
  // In turn: broken JSON, an object instead of a list, a record lacking members, a name that is a
  // number, and a list element that is no object.
  for (const char* text : {"{oops", "{}", R"([{"Name":"Slinger"}])", R"([{"Name":1,"ArabicName":"","Progress":0,
      "Limit":1,"IsCompleted":false,"IsCollected":false,"IsNotified":false}])", R"([3])"}) {
    std::string problem;
    EXPECT_FALSE(MissionsProgress::FromJson(text, problem).has_value()) << text;
    EXPECT_FALSE(problem.empty()) << text;
  }
}

TEST(MissionsRecord, AStoredListFromAnotherCatalogueLinesUpByName) {
  MissionsProgress::MissionProgressItem slinger{"Slinger", "a", 0, 10, false, false, false};
  MissionsProgress::MissionProgressItem bullseye{"Bullseye", "b", 0, 10, false, false, false};
  engine::World world;
  engine::World::Scope scope(world);
  auto& progress = world.CreateGameObject("p").AddComponent<MissionsProgress>();
  progress.Missions = {slinger, bullseye};
  // Bullseye is first in the stored list but second in the catalogue's. It must land on index 1,
  // Slinger must keep its fresh record, and Retired, which the catalogue lacks, goes on the end.
  progress.TakeStored({{"Bullseye", "b", 4, 10, false, false, true}, {"Retired", "r", 2, 3, false, false, false}});
  ASSERT_EQ(progress.Missions.size(), 3u);
  EXPECT_EQ(progress.Missions[0], slinger);
  EXPECT_EQ(progress.Missions[1], (Item{"Bullseye", "b", 4, 10, false, false, true}));
  EXPECT_EQ(progress.Missions[2].Name, "Retired");
}

TEST(MissionsRecord, ANewPlayerGetsTheInitialListWritten) {
  EmbeddedBackend embedded;
  ProgressionPhone phone(embedded);
  phone.StartAndLoad();
  EXPECT_TRUE(phone.Logged("Missions Key Not Found"));
  // The test itself saves nothing, so whatever the backend holds now was written by the load.
  const auto stored = phone.StoredMissions();
  EXPECT_EQ(stored, MissionsProgress::InitialList(GameCatalog()));
  EXPECT_EQ(phone.missions().missionItems.size(), 21u);
}

TEST(MissionsRecord, AStoredRecordComesBackAsItWasWritten) {
  EmbeddedBackend embedded;
  std::string written;
  {
    // This phone lives only in the inner block. It is gone before the second one starts, which
    // leaves the backend as the only way for progress to carry over.
    ProgressionPhone phone(embedded);
    phone.StartAndLoad();
    phone.missions().MissionTrigger(MissionsManager::MissionCatType::FirstGun, -1);
    phone.missions().MissionTrigger(MissionsManager::MissionCatType::Kill, -1);
    phone.backend().UpdateMissions();
    // The save needs some running time to arrive before the stored text is read back.
    phone.Run(0.1f);
    written = phone.StoredData({"Missions"}).at("Missions");
  }
  ProgressionPhone again(embedded);
  again.StartAndLoad();
  EXPECT_FALSE(again.Logged("Missions Key Not Found"));
  EXPECT_EQ(MissionsProgress::ToJson(again.progress().Missions), written);
  EXPECT_EQ(again.Entry("Slinger").ProgressNumber, 1.0f);
  EXPECT_TRUE(again.Entry("First Gun").IsCompleted);
  // Loading must not alter the stored text either.
  EXPECT_EQ(again.StoredData({"Missions"}).at("Missions"), written);
}

}  // namespace
}  // namespace dustup::testing
