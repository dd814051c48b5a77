#include <gtest/gtest.h>

#include "duel/count_down.h"
#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "menu/ui_manager.h"
#include "platform/engine/audio_source.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using Mode = MatchMakingManager::MatchMode;
using testing::DuelWorld;

// Gives a fixed marker when the object or its Text is absent, so a comparison fails with a
// readable message instead of a null access.
std::string LabelText(DuelWorld& d, const std::string& name) {
  engine::GameObject* o = d.Find(name);
  return o && o->GetComponent<engine::Text>() ? o->GetComponent<engine::Text>()->text : "<missing>";
}

std::size_t BellCount(NetworkGameManager& r) {
  return r.SoundsObject->GetComponent<engine::AudioSource>()->PlayCount(r.BeginBellSound);
}

bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }

// ----- Set-up: the rounds limit by mode -----

struct RoundsCase {
  const char* name;
  Mode mode;
  bool tutorial;
  bool inRoom;
  const char* ro;  // null: no "ro" property
  int expected;
};

class RoundsLimit : public ::testing::TestWithParam<RoundsCase> {};

TEST_P(RoundsLimit, FollowsTheModeAndShowsZeroOfLimit) {
  const RoundsCase& c = GetParam();
  DuelWorld d;
  TrainingManager::instance()->IsTrainingActive = c.tutorial;
  d.realtime().inRoom = c.inRoom;
  // Assigning a null pointer to a string is undefined, so a case without ro leaves the property
  // out.
  if (c.ro) d.realtime().properties["ro"] = c.ro;
  // Four different limits, so that the result tells which setting was used: 6 can only come from
  // the rookie value. The tutorial shares Mode::None with friend challenges but gets 3, not the
  // friendly 7.
  NetworkGameManager& r = d.StartDuel(c.mode, false, {/*rookie*/ 6, /*pro*/ 5, /*newbie*/ 2, /*friendly*/ 7});
  EXPECT_EQ(r.MatchRoundsLimit, c.expected);
  const std::string counter = "0/" + std::to_string(c.expected);
  EXPECT_EQ(r.P1RoundsCounterText->text, counter);
  EXPECT_EQ(r.P2RoundsCounterText->text, counter);
}

INSTANTIATE_TEST_SUITE_P(
    ByMode, RoundsLimit,
    ::testing::Values(RoundsCase{"Rockey", Mode::Rockey, false, false, nullptr, 6},
                      RoundsCase{"Pro", Mode::Pro, false, false, nullptr, 5},
                      RoundsCase{"Newbie", Mode::Newbie, false, false, nullptr, 2},
                      RoundsCase{"FriendChallenge", Mode::None, false, false, nullptr, 7},
                      RoundsCase{"Tutorial", Mode::None, true, false, nullptr, 3},
                      RoundsCase{"CustomRoomWithRo", Mode::CustomRoom, false, true, "5", 5},
                      RoundsCase{"CustomRoomWithoutRo", Mode::CustomRoom, false, true, nullptr, 4},
                      RoundsCase{"CustomRoomOutsideARoom", Mode::CustomRoom, false, false, "5", 3},
                      RoundsCase{"CustomRoomBadRo", Mode::CustomRoom, false, true, "five", 4},
                      RoundsCase{"CustomRoomRoWithTrailingLetters", Mode::CustomRoom, false, true, "3x", 4},
                      RoundsCase{"CustomRoomRoZero", Mode::CustomRoom, false, true, "0", 4},
                      RoundsCase{"CustomRoomRoNegative", Mode::CustomRoom, false, true, "-2", 4},
                      RoundsCase{"CustomRoomRoOutOfRange", Mode::CustomRoom, false, true, "100", 4}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(RoundsLimitWithoutMatchmaking, StaysThree) {
  DuelWorld d;
  // StartDuel is bypassed because MatchMakingManager must be destroyed after the scene is prepared
  // and before these first frames. The mode Pro can then no longer be looked up, and the limit
  // stays at 3.
  scenes::PrepareDuel(d.world(), {"Local", "p1"}, {"Rival", "p2"}, Mode::Pro, true, {});
  d.world().Destroy(MatchMakingManager::instance()->gameObject());
  d.Frames(2);
  ASSERT_EQ(MatchMakingManager::instance(), nullptr);
  NetworkGameManager& r = *NetworkGameManager::instance();
  EXPECT_EQ(r.MatchRoundsLimit, 3);
  EXPECT_EQ(r.P1RoundsCounterText->text, "0/3");
}

TEST(RefereeStart, TakesHealthDamageAndGenderFromTheParticipants) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  EXPECT_FLOAT_EQ(r.LocalPlayerHealth, 100.0f);
  EXPECT_FLOAT_EQ(r.FullLocalPlayerHealth, 100.0f);
  EXPECT_FLOAT_EQ(r.OpponentPlayerHealth, 120.0f);
  EXPECT_FLOAT_EQ(r.FullOpponentPlayerHealth, 120.0f);
  EXPECT_EQ(r.LocalPlayerDamage, 25);
  EXPECT_EQ(r.OpponentPlayerDamage, 30);
  EXPECT_EQ(r.LocalPlayerGender, "Male");
  EXPECT_EQ(r.OpponentPlayerGender, "Female");
  EXPECT_FALSE(Shown(r.AnimatedPhoneTraining));
  // A computer match creates both avatars at once, the computer's marked as such.
  ASSERT_TRUE(r.LocalPlayer);
  ASSERT_TRUE(r.AIOpponent);
  EXPECT_TRUE(r.AIOpponent->GetComponent<PlayersValuesSync>()->IsAI);
  EXPECT_FALSE(r.LocalPlayer->GetComponent<PlayersValuesSync>()->IsAI);
  EXPECT_EQ(r.P1NameText->text, "Local");
  EXPECT_EQ(r.P2NameText->text, "Rival");
  EXPECT_TRUE(d.world().log().Contains("End of Init Network AI"));
}

// ----- Readiness, the countdown gate and the bell -----

class Readiness : public ::testing::TestWithParam<bool> {};

TEST_P(Readiness, BothOrdersStartTheCountdownThenTheBellRingsOnceAtGo) {
  const bool localFirst = GetParam();
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, false);
  UIManager& ui = *UIManager::instance();
  // Shown by hand so that hiding it on the second readiness can be observed.
  ui.DrawYourWeaponTextObject->SetActive(true);
  if (localFirst) {
    r.LocalPlayerIsReady();
    d.Frames(1);
    EXPECT_FALSE(Shown(ui.CountDownTextObject)) << "one side ready is not enough";
    r.OpponentIsReady({12.5, 2});
  } else {
    r.OpponentIsReady({12.5, 2});
    d.Frames(1);
    EXPECT_FALSE(Shown(ui.CountDownTextObject));
    r.LocalPlayerIsReady();
  }
  EXPECT_TRUE(d.world().log().Contains("OpponentIsReady: 12.5"));
  // The prompt goes in the same call that completes readiness, while the countdown object appears
  // one frame later.
  EXPECT_FALSE(Shown(ui.DrawYourWeaponTextObject));
  EXPECT_FALSE(r.GameIsActive) << "the countdown has not run yet";
  d.Frames(1);
  EXPECT_TRUE(Shown(ui.CountDownTextObject));
  CountDown& countDown = *ui.CountDownTextObject->GetComponent<CountDown>();

  // 3, 2, 1, "GO!": one second each (a step restarts on the frame the last one ended).
  d.Seconds(1.1f);
  EXPECT_EQ(LabelText(d, "CountDownText"), "2");
  d.Seconds(1.0f);
  EXPECT_EQ(LabelText(d, "CountDownText"), "1");
  EXPECT_FALSE(r.GameIsActive);
  EXPECT_EQ(BellCount(r), 0u);
  d.Seconds(1.0f);
  EXPECT_EQ(LabelText(d, "CountDownText"), "GO!");
  EXPECT_TRUE(countDown.CountDownFinished);
  EXPECT_TRUE(r.GameIsActive);
  EXPECT_TRUE(r.IsFastestKillBegin);
  EXPECT_TRUE(Shown(ui.DrawYourGunNowText));
  EXPECT_EQ(BellCount(r), 1u);

  // The kill timer runs from the bell; the countdown hides itself after "GO!".
  const float before = r.FastestKillTimer;
  // GO! also lasts one second, so by about 4.6 s the countdown is hidden. The kill timer gains the
  // same 1.5 s, within a small tolerance.
  d.Seconds(1.5f);
  EXPECT_NEAR(r.FastestKillTimer - before, 1.5f, 0.05f);
  EXPECT_FALSE(Shown(ui.CountDownTextObject));
  EXPECT_EQ(BellCount(r), 1u) << "the countdown asks for the start exactly once";
}

INSTANTIATE_TEST_SUITE_P(Orders, Readiness, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "LocalFirst" : "OpponentFirst"; });

TEST(StartCheck, DoesNothingUntilBothAreReadyAndTheCountdownHasEnded) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, false);
  r.CheckGameStart();
  EXPECT_FALSE(r.GameIsActive);
  // The flags are set directly, skipping the calls that would also begin the countdown, so only
  // the countdown condition is still open.
  r.IsLocalPlayerReady = true;
  r.IsOpponentPlayerReady = true;
  r.CheckGameStart();
  EXPECT_FALSE(r.GameIsActive) << "the countdown gate holds";
  UIManager::instance()->CountDownTextObject->GetComponent<CountDown>()->CountDownFinished = true;
  r.CheckGameStart();
  EXPECT_TRUE(r.GameIsActive);
  EXPECT_FLOAT_EQ(r.FastestKillTimer, 0.0f);
}

TEST(ComputerOpponent, BecomesReadyWithinItsWindowAndDrawsAtHalfItsReactionTime) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  r.LocalPlayerIsReady();
  // 0.49 s is just below the lower bound and the following 1.02 s reach 1.51 s, just above the
  // upper one, so the checks hold for any delay drawn in the window.
  d.Seconds(0.49f);
  EXPECT_FALSE(r.IsOpponentPlayerReady) << "never before 0.5 s";
  d.Seconds(1.02f);
  EXPECT_TRUE(r.IsOpponentPlayerReady) << "always by 1.5 s";
  auto* ai = r.AIOpponent->GetComponent<PlayersValuesSync>();
  EXPECT_EQ(ai->CurrentStrafing, PlayersValuesSync::Starfing::Left);
  EXPECT_TRUE(ai->OpponentAnimator->GetBool("StrafLeft"));

  d.Seconds(3.1f);
  ASSERT_TRUE(r.GameIsActive);
  EXPECT_GE(r.AIAccuracyTimeout, 0.5f);
  EXPECT_LE(r.AIAccuracyTimeout, 1.5f);
  // Half of a reaction time between 0.5 and 1.5 s gives a draw delay between 0.25 and 0.75 s; a
  // reaction of 1.0 s draws after 0.5 s.
  EXPECT_FLOAT_EQ(r.AIDrawDelay, 0.5f * r.AIAccuracyTimeout);
  EXPECT_EQ(ai->OpponentAnimator->TriggerCount("Draw"), 0u);
  d.Seconds(r.AIDrawDelay + 0.05f);
  EXPECT_EQ(ai->OpponentAnimator->TriggerCount("Draw"), 1u);
  EXPECT_TRUE(d.world().log().Contains("AIOpponentDraw"));
  EXPECT_TRUE(Shown(ai->OpponentWeaponHand));
  EXPECT_FALSE(Shown(ai->OpponentWeaponHolster));
}

TEST(ComputerOpponent, SameSeedSameReactionTime) {
  // Each call builds and tears down its own world, so the seed is what the two runs have in
  // common. Five seconds are enough for the longest readiness delay of 1.5 s plus the three
  // seconds of countdown.
  auto reaction = [](std::uint64_t seed) {
    DuelWorld d("English", seed);
    NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
    r.LocalPlayerIsReady();
    d.Seconds(5.0f);
    return r.AIAccuracyTimeout;
  };
  EXPECT_EQ(reaction(11), reaction(11));
}

// ----- The round banner -----

TEST(RoundBanner, EnglishNamesEachRoundAndHidesAfterOneSecond) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  r.IncrementRounds();
  EXPECT_TRUE(r.RoundsNumberText->gameObject().activeSelf());
  EXPECT_EQ(r.RoundsNumberText->text, "Round 1");
  d.Seconds(0.95f);
  EXPECT_TRUE(r.RoundsNumberText->gameObject().activeSelf());
  d.Seconds(0.1f);
  EXPECT_FALSE(r.RoundsNumberText->gameObject().activeSelf());
  // The second call brings the hidden banner back; the text carries the counter's new value, so it
  // reads Round 2.
  r.IncrementRounds();
  EXPECT_EQ(r.roundsCounter, 2);
  EXPECT_EQ(r.RoundsNumberText->text, "Round 2");
}

TEST(RoundBanner, ArabicShapesTheRoundWordWithTheCurrentNumber) {
  DuelWorld d("Arabic");
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  platform::ArabicTextShaper shaper;
  r.IncrementRounds();
  // The expected text goes through the same shaper, because shaping replaces letters with their
  // joined forms and the raw word would not match. The leading space is part of the phrase.
  EXPECT_EQ(r.RoundsNumberText->text, shaper.Shape(" الجولة 1"));
  d.Seconds(1.1f);
  r.IncrementRounds();
  EXPECT_EQ(r.RoundsNumberText->text, shaper.Shape(" الجولة 2"));
  EXPECT_NE(r.RoundsNumberText->text.find('2'), std::string::npos) << "digits stay Western";
}

// ----- The end of the match -----

TEST(FinishGame, WonShowsHeadingAndButtonAtOnceAndTheResultAfterOneAndAHalfSeconds) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  // The reward may be set after StartDuel, since it is read when FinishGame builds the prize.
  MatchMakingManager::instance()->NewbieReward = 50;
  MatchMakingManager::instance()->NewbieRewardCurrency = "ch";
  r.Missions_FastestKill = 0.8f;
  r.FinishGame(true);
  EXPECT_TRUE(r.GameIsFinished);
  EXPECT_TRUE(r.CanFinishSessionFromKeyboard);
  EXPECT_TRUE(Shown(r.YouWonMatch));
  EXPECT_FALSE(Shown(r.YouLostMatch));
  EXPECT_TRUE(Shown(r.ContinueButtonUI));
  EXPECT_EQ(r.prizeText->text, "+50");
  EXPECT_TRUE(Shown(r.SilverIcon));
  EXPECT_FALSE(Shown(r.GoldIcon));
  const ParticipantsData& p = *ParticipantsData::instance();
  EXPECT_TRUE(p.MissionsKills);
  EXPECT_FLOAT_EQ(p.MissionsFastestKill, 0.8f);
  d.Seconds(1.45f);
  EXPECT_FALSE(Shown(r.MatchResulObject));
  d.Seconds(0.1f);
  EXPECT_TRUE(Shown(r.MatchResulObject));
}

TEST(FinishGame, LostShowsHeadingAtHalfASecondButtonAtPointEightResultAtOneAndAHalf) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  // The loss is staggered, with checks at 0.45, 0.55, 0.85 and 1.55 s around the steps at 0.5, 0.8
  // and 1.5 s. A win shows its heading and button in the call itself.
  r.FinishGame(false);
  EXPECT_TRUE(r.GameIsFinished);
  EXPECT_FALSE(Shown(r.YouLostMatch));
  EXPECT_FALSE(Shown(r.ContinueButtonUI));
  EXPECT_FALSE(ParticipantsData::instance()->MissionsKills);
  d.Seconds(0.45f);
  EXPECT_FALSE(Shown(r.YouLostMatch));
  d.Seconds(0.1f);
  EXPECT_TRUE(Shown(r.YouLostMatch));
  EXPECT_FALSE(Shown(r.ContinueButtonUI));
  d.Seconds(0.3f);
  EXPECT_TRUE(Shown(r.ContinueButtonUI));
  EXPECT_FALSE(Shown(r.MatchResulObject));
  d.Seconds(0.7f);
  EXPECT_TRUE(Shown(r.MatchResulObject));
  EXPECT_FALSE(Shown(r.YouWonMatch));
}

TEST(FinishGame, FriendChallengeWinMarksTheFriendlyMissions) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::None, false);
  r.FinishGame(true);
  const ParticipantsData& p = *ParticipantsData::instance();
  EXPECT_TRUE(p.MissionsFriendlyKills);
  EXPECT_TRUE(p.MissionsFriendlyMatch);
}

TEST(FinishGame, TutorialWinStoresTheTutorialAsDoneAndShowsNoPrize) {
  DuelWorld d;
  TrainingManager::instance()->IsTrainingActive = true;
  NetworkGameManager& r = d.StartDuel(Mode::None, true);
  r.FinishGame(true);
  // The finished tutorial is stored as 1 under Tut, and the active flag is cleared so that the
  // next duel is not treated as a tutorial. The win counts for no kill mission.
  EXPECT_EQ(d.world().settings().GetInt("Tut", 0), 1);
  EXPECT_FALSE(TrainingManager::instance()->IsTrainingActive);
  EXPECT_EQ(r.YouWonEnglish->GetComponent<engine::Text>()->text, "You Did It !!");
  EXPECT_FALSE(r.prizeText->gameObject().activeSelf());
  EXPECT_FALSE(ParticipantsData::instance()->MissionsKills);
}

TEST(LeavingWithF, WorksOnlyOnceTheResultIsKnown) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  // The first tap must be ignored: no result is known, so the game scene and the computer's active
  // flag stay as they are.
  d.world().input().TapKey(engine::KeyCode::F);
  d.Frames(2);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kGameSceneIndex);
  EXPECT_TRUE(AIManager::instance()->AIIsActive);
  r.FinishGame(true);
  d.world().input().TapKey(engine::KeyCode::F);
  d.Frames(2);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kMenuSceneIndex);
  EXPECT_FALSE(AIManager::instance()->AIIsActive);
  EXPECT_EQ(NetworkGameManager::instance(), nullptr);
}

}  // namespace
}  // namespace dustup
