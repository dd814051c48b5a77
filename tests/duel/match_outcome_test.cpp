/*
 * These tests play duels to their end and check what follows: the timing of the result screens,
 * the prize granted on the backend, the statistics and the way back to the menu. WinWithOneShot
 * and LoseToTheComputer drive a computer match to its result, while matches without a computer
 * call the other phone's messages on NetworkGameManager directly. Damage and kill counts are set
 * before the duel starts, and balances are read before and after so that only the difference
 * counts. A result is final once GameIsFinished is set: later hits, finishes or departures must
 * change neither screens nor money.
 */
#include <gtest/gtest.h>

#include "duel/shooting_manager.h"
#include "duel_net/participants_data.h"
#include "platform/engine/rigidbody.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using Mode = MatchMakingManager::MatchMode;
using testing::DuelBackend;
using testing::DuelWorld;

// An unset or destroyed reference counts as not shown and is not dereferenced.
bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }

// Draws against a computer that does not shoot back and kills it with one shot.
NetworkGameManager& WinWithOneShot(DuelWorld& d, Mode mode) {
  // 500 is far above the opponent's 120 health, so one hit decides. The checks below are EXPECT
  // and not ASSERT because ASSERT returns without a value, which a function returning a reference
  // cannot do.
  d.local.damage = 500;
  d.ComputerTuning(0.0f, 500.0f, 500.0f, 1.0f);
  NetworkGameManager& r = d.StartDuel(mode, true);
  EXPECT_TRUE(d.PlayToBell());
  d.LookAtDrawTarget();
  EXPECT_TRUE(d.Until([] { return ShootingManager::instance()->CanShoot; }, 1.0f));
  d.ShootAt("Chest");
  EXPECT_TRUE(r.GameIsFinished);
  return r;
}

// Stands still while a computer that never misses kills the local player.
NetworkGameManager& LoseToTheComputer(DuelWorld& d, Mode mode) {
  // 1000 against 100 health makes the first hit lethal, and the 0.5 s settings put that hit inside
  // the one second waited after the bell.
  d.opponent.damage = 1000;
  d.ComputerTuning(1.0f, 0.5f, 0.5f, 1.0f);
  NetworkGameManager& r = d.StartDuel(mode, true);
  EXPECT_TRUE(d.PlayToBell());
  EXPECT_TRUE(d.Until([&r] { return r.GameIsFinished; }, 1.0f));
  return r;
}

// ----- The sequences -----

TEST(WonMatch, ShowsHeadingAndButtonAtOnceAndTheResultScreenAfterOneAndAHalfSeconds) {
  DuelWorld d;
  NetworkGameManager& r = WinWithOneShot(d, Mode::Newbie);
  EXPECT_TRUE(Shown(r.YouWonMatch));
  EXPECT_TRUE(Shown(r.ContinueButtonUI));
  EXPECT_FALSE(Shown(r.YouLostMatch));
  EXPECT_FALSE(Shown(r.BloodFrame));
  EXPECT_TRUE(r.CanFinishSessionFromKeyboard);
  EXPECT_TRUE(ParticipantsData::instance()->MissionsKills);
  d.Seconds(1.45f);
  EXPECT_FALSE(Shown(r.MatchResulObject));
  d.Seconds(0.1f);
  EXPECT_TRUE(Shown(r.MatchResulObject));
  ASSERT_TRUE(d.Press("ContinueButton"));
  d.Frames(2);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kMenuSceneIndex);
  EXPECT_FALSE(AIManager::instance()->AIIsActive);
}

TEST(LostMatch, BloodiesTheFallenViewThenHeadingButtonAndResultAtPointFivePointEightOneAndAHalf) {
  DuelWorld d;
  NetworkGameManager& r = LoseToTheComputer(d, Mode::Newbie);
  EXPECT_TRUE(Shown(r.BloodFrame));
  EXPECT_TRUE(Shown(r.BloodSplash));
  EXPECT_TRUE(d.Camera().gameObject().GetComponent<engine::Rigidbody>());
  EXPECT_FALSE(ShootingManager::instance()->CanShoot);
  // Each change is bracketed: heading between 0.45 and 0.55, button between 0.75 and 0.85, result
  // between 1.45 and 1.55.
  struct Step {
    float at;
    bool heading, button, result;
  };
  // Measured from the deciding hit, which came at the end of the last frame.
  const Step steps[] = {{0.45f, false, false, false}, {0.55f, true, false, false}, {0.75f, true, false, false},
                        {0.85f, true, true, false},   {1.45f, true, true, false},  {1.55f, true, true, true}};
  float now = 0.0f;
  for (const Step& s : steps) {
    // The table holds absolute times but Seconds takes a span, so each step waits for the
    // difference: 0.45, then 0.10, then 0.20 s and so on.
    d.Seconds(s.at - now);
    now = s.at;
    EXPECT_EQ(Shown(r.YouLostMatch), s.heading) << s.at;
    EXPECT_EQ(Shown(r.ContinueButtonUI), s.button) << s.at;
    EXPECT_EQ(Shown(r.MatchResulObject), s.result) << s.at;
  }
  EXPECT_FALSE(Shown(r.YouWonMatch));
  EXPECT_FALSE(ParticipantsData::instance()->MissionsKills);
}

// ----- The prize -----

struct PrizeCase {
  const char* name;
  Mode mode;
  int amount;
  const char* currency;
  bool inRoom;
  // Room properties for CustomRoom: r is the amount, and s set to false means gold, while a
  // missing s means silver.
  std::map<std::string, std::string> room;
  std::int32_t silverGain, goldGain;
  const char* label;
  bool silverIcon, goldIcon;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PrizeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PrizeCase& c, std::ostream* os) { *os << c.name; }

class Prize : public ::testing::TestWithParam<PrizeCase> {};

TEST_P(Prize, IsShownAndGrantedOnTheBackendPerModeAndCurrency) {
  const PrizeCase& c = GetParam();
  DuelWorld d;
  DuelBackend backend(d);
  ASSERT_TRUE(backend.LoggedIn());
  MatchMakingManager& mm = *MatchMakingManager::instance();
  // All four modes get the same amount and currency, so a case only has to name its mode. A custom
  // room takes its prize from the room properties instead.
  mm.RockeyRewared = mm.ProRewared = mm.NewbieReward = mm.FriendlyReward = c.amount;
  mm.RockeyRewardCurrency = mm.ProRewardCurrency = mm.NewbieRewardCurrency = mm.FriendlyRewardCurrecy = c.currency;
  d.realtime().inRoom = c.inRoom;
  d.realtime().properties = c.room;
  const auto before = backend.Balances();
  NetworkGameManager& r = WinWithOneShot(d, c.mode);
  d.Frames(3);  // the backend's answers
  EXPECT_EQ(r.prizeText->text, c.label);
  EXPECT_EQ(Shown(r.SilverIcon), c.silverIcon);
  EXPECT_EQ(Shown(r.GoldIcon), c.goldIcon);
  const auto after = backend.Balances();
  // Configured currency codes are lower case and the balance keys upper case; an unknown code such
  // as xx still shows the label but moves neither balance.
  EXPECT_EQ(after.at("CH") - before.at("CH"), c.silverGain);
  EXPECT_EQ(after.at("GD") - before.at("GD"), c.goldGain);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Prize,
    ::testing::Values(
        PrizeCase{"NewbieSilver", Mode::Newbie, 50, "ch", false, {}, 50, 0, "+50", true, false},
        PrizeCase{"RockeyGold", Mode::Rockey, 70, "gd", false, {}, 0, 70, "+70", false, true},
        PrizeCase{"ProSilver", Mode::Pro, 90, "ch", false, {}, 90, 0, "+90", true, false},
        PrizeCase{"FriendGold", Mode::None, 40, "gd", false, {}, 0, 40, "+40", false, true},
        PrizeCase{"UnknownCurrencyGrantsNothing", Mode::Newbie, 50, "xx", false, {}, 0, 0, "+50", false, false},
        PrizeCase{"CustomRoomGold", Mode::CustomRoom, 0, "", true, {{"r", "120"}, {"s", "false"}}, 0, 120, "+120",
                  false, true},
        PrizeCase{"CustomRoomSilverWithoutS", Mode::CustomRoom, 0, "", true, {{"r", "80"}}, 80, 0, "+80", true,
                  false}),
    [](const auto& p) { return std::string(p.param.name); });

// The suite name clashes with nothing, because the parameterised suite is registered as
// Modes/Prize. Kills start at 6 and the backend receives the new total 7, not an increment; no
// Deaths value is sent at all.
TEST(Prize, ConfirmedGrantRaisesKillsByOne) {
  DuelWorld d;
  DuelBackend backend(d);
  ParticipantsData::instance()->LocalPlayer.kills = 6;
  MatchMakingManager::instance()->NewbieReward = 50;
  MatchMakingManager::instance()->NewbieRewardCurrency = "ch";
  WinWithOneShot(d, Mode::Newbie);
  d.Frames(5);
  EXPECT_EQ(backend.Statistic("Kills"), 7);
  EXPECT_FALSE(backend.Statistic("Deaths").has_value());
}

// A reward is configured on purpose, so that unchanged balances show the loss withheld it. Deaths
// go from 4 to 5.
TEST(LostMatch, SendsDeathsOneHigherAndGrantsNothing) {
  DuelWorld d;
  DuelBackend backend(d);
  MatchMakingManager::instance()->NewbieReward = 50;
  MatchMakingManager::instance()->NewbieRewardCurrency = "ch";
  const auto before = backend.Balances();
  ParticipantsData::instance()->LocalPlayer.deaths = 4;
  NetworkGameManager& r = LoseToTheComputer(d, Mode::Newbie);
  d.Frames(3);
  EXPECT_EQ(backend.Statistic("Deaths"), 5);
  EXPECT_FALSE(backend.Statistic("Kills").has_value());
  EXPECT_EQ(backend.Balances(), before);
  EXPECT_FALSE(Shown(r.SilverIcon));
  EXPECT_FALSE(r.prizeText->gameObject().activeSelf());
}

// ----- The opponent leaving -----

TEST(OpponentLeft, AFriendChallengePaysTheFriendlyRewardAndCountsTheMatchNotAKill) {
  DuelWorld d;
  DuelBackend backend(d);
  MatchMakingManager::instance()->FriendlyReward = 40;
  MatchMakingManager::instance()->FriendlyRewardCurrecy = "ch";
  NetworkGameManager& r = d.StartDuel(Mode::None, false);
  const auto before = backend.Balances();
  r.OpponentLeftCallback();
  d.Frames(3);
  EXPECT_TRUE(Shown(r.OpponentLeft));
  EXPECT_EQ(r.OpponentLeftPrizeText->text, "+40");
  EXPECT_TRUE(Shown(r.OpponentLeftSilverIcon));
  EXPECT_FALSE(Shown(r.OpponentLeftGoldIcon));
  EXPECT_FALSE(Shown(r.SilverIcon)) << "the result screen's own icons stay as they were";
  EXPECT_EQ(backend.Balances().at("CH") - before.at("CH"), 40);
  const ParticipantsData& p = *ParticipantsData::instance();
  EXPECT_TRUE(p.MissionsFriendlyMatch);
  EXPECT_FALSE(p.MissionsKills);
  EXPECT_FALSE(p.MissionsFriendlyKills);
  EXPECT_TRUE(r.CanFinishSessionFromKeyboard);
  EXPECT_FALSE(r.GameIsFinished) << "the player leaves through the buttons";
  // F is tapped last, because loading the menu scene removes the duel's NetworkGameManager and
  // with it r.
  d.world().input().TapKey(engine::KeyCode::F);
  d.Frames(2);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kMenuSceneIndex);
}

TEST(OpponentLeft, AfterTheResultIsKnownChangesNothing) {
  DuelWorld d;
  DuelBackend backend(d);
  MatchMakingManager::instance()->NewbieReward = 50;
  MatchMakingManager::instance()->NewbieRewardCurrency = "ch";
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, false);
  r.OpponentSingleSuccessfulShot({3.0, 2});  // the other phone's lethal hit: 30 of 100, four times
  r.OpponentSingleSuccessfulShot({3.5, 2});
  r.OpponentSingleSuccessfulShot({4.0, 2});
  // The first three hits leave 70, 40 and 10 health; this fourth one takes the last 10 and
  // finishes the match as a loss.
  r.OpponentSingleSuccessfulShot({4.5, 2});
  ASSERT_TRUE(r.GameIsFinished);
  d.Frames(3);
  const auto before = backend.Balances();
  r.OpponentLeftCallback();
  d.Frames(3);
  EXPECT_FALSE(Shown(r.OpponentLeft));
  EXPECT_EQ(r.OpponentLeftPrizeText->text, "");
  EXPECT_EQ(backend.Balances(), before);
}

// ----- Both lethal hits at once -----

// The other phone's lethal hit arrives after this phone's own lethal hit won the match:
// the win stands, nothing of a loss follows, and the prize is paid once.
TEST(CrossingLethalHits, TheFirstResultStandsOnThisPhone) {
  DuelWorld d;
  DuelBackend backend(d);
  MatchMakingManager::instance()->NewbieReward = 50;
  MatchMakingManager::instance()->NewbieRewardCurrency = "ch";
  d.local.damage = 500;
  d.opponent.damage = 500;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, false);
  {
    engine::World::Build build(d.world());
    // With no computer in the match, the test supplies its own target: a half-unit box tagged
    // Target, 8 units along z, where LookAt then points.
    engine::GameObject& part = d.world().CreateGameObject("Chest");
    part.SetTag("Target");
    part.transform().SetPosition({0.0f, 1.6f, 8.0f});
    part.AddComponent<engine::BoxCollider>().size = {0.5f, 0.5f, 0.5f};
  }
  const auto before = backend.Balances();
  d.Seconds(0.3f);
  ShootingManager::instance()->ToggleShootingAvailability(true);  // as the draw does
  d.LookAt({0.0f, 1.6f, 8.0f});
  d.Tap();
  ASSERT_TRUE(r.GameIsFinished);
  ASSERT_TRUE(Shown(r.YouWonMatch));
  // Either call would end the match as a loss if the result were still open: 500 damage exceeds
  // the 100 health, and FinishGame is told false directly.
  r.OpponentSingleSuccessfulShot({5.0, 2});
  r.FinishGame(false);
  d.Seconds(2.0f);
  EXPECT_FLOAT_EQ(r.LocalPlayerHealth, 100.0f);
  EXPECT_TRUE(Shown(r.YouWonMatch));
  EXPECT_FALSE(Shown(r.YouLostMatch));
  EXPECT_FALSE(Shown(r.BloodFrame));
  EXPECT_FALSE(d.Camera().gameObject().GetComponent<engine::Rigidbody>());
  EXPECT_EQ(backend.Balances().at("CH") - before.at("CH"), 50);
  EXPECT_FALSE(backend.Statistic("Deaths").has_value());
  // Two messages belong to the one winning shot. A third entry would mean the late events had sent
  // something to the other phone.
  EXPECT_EQ(r.SentToOthers, (std::vector<std::string>{"OpponentSuccessfulShot", "OpponentSingleSuccessfulShot"}));
}

TEST(CrossingLethalHits, ALostMatchTakesNoWinAfterwards) {
  DuelWorld d;
  DuelBackend backend(d);
  MatchMakingManager::instance()->NewbieReward = 50;
  MatchMakingManager::instance()->NewbieRewardCurrency = "ch";
  d.opponent.damage = 500;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, false);
  const auto before = backend.Balances();
  r.OpponentSingleSuccessfulShot({5.0, 2});
  ASSERT_TRUE(r.GameIsFinished);
  // The mirror case: a win is now claimed both ways, by FinishGame and by a successful shot. The
  // opponent's health stays at its starting 120, so the late shot is dropped before it does
  // damage.
  r.FinishGame(true);
  r.LocalPlayerSingleSuccessfulShot();
  d.Seconds(2.0f);
  EXPECT_TRUE(Shown(r.YouLostMatch));
  EXPECT_FALSE(Shown(r.YouWonMatch));
  EXPECT_FLOAT_EQ(r.OpponentPlayerHealth, 120.0f);
  EXPECT_EQ(backend.Balances(), before);
  EXPECT_EQ(backend.Statistic("Deaths"), 1);
}

// ----- Leaving -----

TEST(MainMenuButton, LeavesForTheMenu) {
  DuelWorld d;
  d.StartDuel(Mode::Newbie, true);
  ASSERT_TRUE(d.Press("MainMenuButton"));
  d.Frames(2);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kMenuSceneIndex);
  // Leaving the scene destroys the NetworkGameManager, and the singleton must then read null, not
  // point at the dead object.
  EXPECT_EQ(NetworkGameManager::instance(), nullptr);
}

}  // namespace
}  // namespace dustup
