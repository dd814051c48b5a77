/*
 * Checks how events turn into mission progress, either by a direct trigger or through the counters
 * that a duel leaves in ParticipantsData. A trigger changes the entry and the phone's record at
 * once, but reaches the backend immediately just for some categories. Duel counters are applied
 * when the menu returns and its missions read succeeds, and are then reset so that they count
 * once. The fixture finishes loading before a test begins, because the entries and the stored
 * records must exist by then.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "duel_net/participants_data.h"
#include "tests/progression/progression_phone.h"

namespace dustup::testing {
namespace {

using Cat = MissionsManager::MissionCatType;

// A player past the start-up chain, whose initial missions are stored.
class Missions : public ::testing::Test {
 protected:
  void SetUp() override { phone_.StartAndLoad(); }
  float Progress(const std::string& name) { return phone_.Entry(name).ProgressNumber; }

  EmbeddedBackend embedded_;
  ProgressionPhone phone_{embedded_};
};

struct TriggerCase {
  Cat type;
  const char* mission;
  // The second argument of the trigger: a number of head shots, or -1 for the categories that have
  // none.
  int headshots;
  int adds;
  // Whether the backend has the new progress right after the trigger, or still the old value.
  bool savesAtOnce;
  friend void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.mission << " " << c.headshots; }
};

class Triggers : public Missions, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(Triggers, CountTheirMissionAndSaveWhenTheCategorySaysSo) {
  const TriggerCase& c = GetParam();
  // Already announced, so that a completion's banner does not save on its own.
  phone_.Entry(c.mission).FillData(false, false, true, 0);
  // Slinger and Celebrity serve as witnesses: their sum must not move unless one of them is the
  // mission under test.
  const float before = Progress("Slinger") + Progress("Celebrity");
  phone_.missions().MissionTrigger(c.type, c.headshots);
  phone_.Run(0.1f);
  // The same count is checked in three places: the entry, the phone's record and the backend. The
  // backend stays at 0 for a category that does not save at once, such as Kill.
  EXPECT_EQ(Progress(c.mission), static_cast<float>(c.adds));
  EXPECT_EQ(phone_.Record(c.mission).Progress, c.adds);
  EXPECT_EQ(phone_.StoredProgress(c.mission), c.savesAtOnce ? c.adds : 0);
  EXPECT_EQ(MissionsManager::SavesAtOnce(c.type), c.savesAtOnce);
  // Nothing else counted.
  const float others = Progress("Slinger") + Progress("Celebrity");
  // One side is made a std::string so that the texts are compared and not the pointers.
  EXPECT_EQ(others - before, c.mission == std::string("Slinger") || c.mission == std::string("Celebrity")
                                 ? static_cast<float>(c.adds)
                                 : 0.0f);
}

// A head shot trigger adds its number, so 3 adds 3, while 0 still adds 1. Bullseye appears twice,
// so the index is appended to keep the test names unique.
INSTANTIATE_TEST_SUITE_P(
    EveryCategory, Triggers,
    ::testing::Values(TriggerCase{Cat::Kill, "Slinger", -1, 1, false}, TriggerCase{Cat::Headshot, "Bullseye", 3, 3, false},
                      TriggerCase{Cat::Headshot, "Bullseye", 0, 1, false},
                      TriggerCase{Cat::AddFriend, "Celebrity", -1, 1, true},
                      TriggerCase{Cat::FirstGun, "First Gun", -1, 1, true},
                      TriggerCase{Cat::FirstCharacter, "First Character", -1, 1, true},
                      TriggerCase{Cat::Share, "Our Favourite", -1, 1, true},
                      TriggerCase{Cat::Instagram, "Find Us", -1, 1, true},
                      TriggerCase{Cat::FriendlyMatch, "Friendly Match", -1, 1, false},
                      TriggerCase{Cat::FriendlyKill, "Friends", -1, 1, false},
                      TriggerCase{Cat::FastestKill1, "Draw Master 1", -1, 1, false},
                      TriggerCase{Cat::FastestKill05, "Draw Master 2", -1, 1, false},
                      TriggerCase{Cat::FastestKill02, "Draw Master 3", -1, 1, false},
                      TriggerCase{Cat::CreateRoom, "Create a room", -1, 1, true},
                      TriggerCase{Cat::JoinRoom, "Join a room", -1, 1, true},
                      TriggerCase{Cat::Spins, "The Spinner", -1, 1, true},
                      TriggerCase{Cat::Leaderboard100, "Varnock Master 1", -1, 1, false},
                      TriggerCase{Cat::Leaderboard50, "Varnock Master 2", -1, 1, false},
                      TriggerCase{Cat::Leaderboard10, "Varnock Master 3", -1, 1, false},
                      TriggerCase{Cat::Leaderboard5, "Varnock Master 4", -1, 1, false},
                      TriggerCase{Cat::Leaderboard1, "Varnock Master 5", -1, 1, false},
                      TriggerCase{Cat::FinishAll, "Varnock King", -1, 1, true}),
    [](const auto& i) { return TestLabel(std::string(i.param.mission) + "_" + std::to_string(i.index)); });

TEST_F(Missions, ReachingTheLimitCompletesTheMissionAndLaterTriggersSkipIt) {
  MissionItem& slinger = phone_.Entry("Slinger");
  // Nine of ten kills: the text reads 9/10 and the bar is filled to 0.9, with no reward on offer
  // yet.
  for (int i = 0; i < 9; ++i) phone_.missions().MissionTrigger(Cat::Kill, -1);
  EXPECT_FALSE(slinger.IsCompleted);
  EXPECT_EQ(slinger.CompletionLimitText->text, "9/10");
  EXPECT_FLOAT_EQ(slinger.ProgressBar->fillAmount, 0.9f);
  EXPECT_FALSE(ProfilePhone::Shown(phone_.missions().MissionsBadge));
  // The tenth kill reaches the limit, and the bar gives way to the collect button and the glow.
  phone_.missions().MissionTrigger(Cat::Kill, -1);
  EXPECT_TRUE(slinger.IsCompleted);
  EXPECT_TRUE(phone_.Record("Slinger").IsCompleted);
  EXPECT_TRUE(ProfilePhone::Shown(slinger.CollectButton));
  EXPECT_TRUE(ProfilePhone::Shown(slinger.Glow));
  EXPECT_FALSE(ProfilePhone::Shown(slinger.BarHolder));
  EXPECT_TRUE(ProfilePhone::Shown(phone_.missions().MissionsBadge));
  // The eleventh trigger finds the mission complete and skips it, so progress stays at 10 and the
  // update is logged ten times, not eleven.
  phone_.missions().MissionTrigger(Cat::Kill, -1);
  EXPECT_EQ(phone_.Record("Slinger").Progress, 10);
  EXPECT_EQ(phone_.LogCount("Slinger Update"), 10u);
}

// A duel's counters as the duel leaves them, and what the missions make of them once
// the menu is back.
struct DuelCase {
  const char* name;
  bool won;
  int headshots;
  bool friendlyWin;
  bool friendlyMatch;
  // In seconds; 1e8 is the reset value and means that no kill was timed.
  float fastestKill;
  // Missions left out of the map are expected to stay at zero.
  std::map<std::string, int> progress;
  friend void PrintTo(const DuelCase& c, std::ostream* os) { *os << c.name; }
};

class DuelCounters : public Missions, public ::testing::WithParamInterface<DuelCase> {};

TEST_P(DuelCounters, BecomeProgressWhenTheMenuReturns) {
  const DuelCase& c = GetParam();
  ParticipantsData& duel = *ParticipantsData::instance();
  // The counters are filled after loading and before the return, which is the moment they are
  // picked up.
  duel.MissionsKills = c.won;
  duel.MissionsHeadshots = c.headshots;
  duel.MissionsFriendlyKills = c.friendlyWin;
  duel.MissionsFriendlyMatch = c.friendlyMatch;
  duel.MissionsFastestKill = c.fastestKill;
  phone_.ReturnToMenu();
  // Goes through the seven missions fed by a duel, not just the ones in the map, so progress on a
  // wrong mission is noticed.
  for (const char* name : {"Slinger", "Bullseye", "Friends", "Friendly Match", "Draw Master 1", "Draw Master 2",
                           "Draw Master 3"}) {
    const int expected = c.progress.count(name) ? c.progress.at(name) : 0;
    EXPECT_EQ(Progress(name), static_cast<float>(expected)) << name;
    // The backend must agree with the entry, although these categories do not save on their own
    // trigger.
    EXPECT_EQ(phone_.StoredProgress(name), expected) << name;
  }
  // Applied once: the counters are reset and a second return adds nothing.
  EXPECT_FALSE(duel.MissionsKills);
  EXPECT_EQ(duel.MissionsHeadshots, 0);
  EXPECT_FLOAT_EQ(duel.MissionsFastestKill, 1e8f);
  // Cleared once the counters have been applied; while it is set, they are still waiting for a
  // read.
  EXPECT_FALSE(phone_.missions().IsReadyToUpdate);
  // Slinger stands in for the others on the second return: with the counters reset it keeps its
  // first value.
  phone_.ReturnToMenu();
  EXPECT_EQ(Progress("Slinger"), static_cast<float>(c.progress.count("Slinger") ? c.progress.at("Slinger") : 0));
}

// One fast kill can count for several missions. 0.45 s is within half a second and one second but
// not 0.2 s, so it counts for Draw Master 2 and 1. The bounds are inclusive here: exactly 0.2 s
// counts for the three of them and exactly 1.0 s for Draw Master 1, while 1.5 s counts for none.
INSTANTIATE_TEST_SUITE_P(
    Duels, DuelCounters,
    ::testing::Values(
        DuelCase{"WinTwoHeadshotsFast", true, 2, false, false, 0.45f,
                 {{"Slinger", 1}, {"Bullseye", 2}, {"Draw Master 2", 1}, {"Draw Master 1", 1}}},
        DuelCase{"ExactlyPointTwo", true, 0, false, false, 0.2f,
                 {{"Slinger", 1}, {"Draw Master 3", 1}, {"Draw Master 2", 1}, {"Draw Master 1", 1}}},
        DuelCase{"ExactlyOneSecond", true, 0, false, false, 1.0f, {{"Slinger", 1}, {"Draw Master 1", 1}}},
        DuelCase{"SlowWin", true, 0, false, false, 1.5f, {{"Slinger", 1}}},
        DuelCase{"LostWithAHeadshot", false, 1, false, false, 1e8f, {{"Bullseye", 1}}},
        DuelCase{"FriendChallengeWon", true, 0, true, true, 0.8f,
                 {{"Slinger", 1}, {"Friends", 1}, {"Friendly Match", 1}, {"Draw Master 1", 1}}},
        DuelCase{"FriendChallengeLost", false, 0, false, true, 1e8f, {{"Friendly Match", 1}}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(Missions, CountersWaitForAMissionsReadThatSucceeds) {
  ParticipantsData::instance()->MissionsKills = true;
  // The failure is set up before the scene loads, since loading the menu starts the missions read.
  phone_.client->FailNext("GetUserData Missions", platform::BackendErrorCode::ServiceUnavailable);
  // Loads the scene directly and runs only briefly, to stop between the failed read and the later
  // one.
  phone_.world().LoadScene(scenes::kMenuSceneIndex);
  phone_.Run(0.3f);
  // The end of loading reads again later; until a read succeeds nothing is applied.
  EXPECT_TRUE(phone_.LoggedPrefix("GetMissionsDataFailed: "));
  EXPECT_TRUE(phone_.missions().IsReadyToUpdate);
  // The kill survives the failed read; a reset at this point would lose it.
  EXPECT_TRUE(ParticipantsData::instance()->MissionsKills);
  // Long enough for the later read to succeed, after which the waiting kill is applied once.
  phone_.Run(3.0f);
  EXPECT_EQ(Progress("Slinger"), 1.0f);
  EXPECT_FALSE(phone_.missions().IsReadyToUpdate);
}

}  // namespace
}  // namespace dustup::testing
