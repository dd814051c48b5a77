/*
 * Plays whole duels in a simulated world and checks how rounds are decided and counted. RoomPhone
 * stands for one phone in a two-player room, and the test moves its clock and delivers the other
 * side's hits and room properties by hand. The master publishes the counters P1 and P2, and the
 * other phone adopts them with the sides swapped. Computer matches go through the on-screen steps
 * to the draw before a shot is fired, since shooting is off until then. Most timings are checked
 * from both sides, just before and just after the expected moment.
 */
#include <gtest/gtest.h>

#include <optional>

#include "duel/count_down.h"
#include "duel/game_transition_manager.h"
#include "duel/shooting_manager.h"
#include "duel_net/participants_data.h"
#include "common/realtime_subscription.h"
#include "matchmaking/photon_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/rigidbody.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using Mode = MatchMakingManager::MatchMode;
using Properties = platform::RealtimeClient::Properties;
using testing::DuelBackend;
using testing::DuelWorld;

// An unset reference counts as hidden, so a check made before the object exists gives false
// instead of touching null.
bool Shown(const engine::Ref<engine::GameObject>& o) { return o && o->activeSelf(); }

// With a start position of 0, rfind can match only at the head of the line, so this is a prefix
// test. It suits lines whose tail varies.
std::size_t LinesStartingWith(DuelWorld& d, const std::string& start) {
  std::size_t n = 0;
  for (const auto& line : d.world().log().Lines()) n += line.rfind(start, 0) == 0 ? 1 : 0;
  return n;
}

// The round caption a phone shows: "Won", "Lost", "Draw" or "" for none.
std::string Caption(const NetworkGameManager& r) {
  // The first active caption is returned, so a round corrected from a win must hide "Won" before
  // "Lost" or "Draw" can be seen here.
  if (Shown(r.YouWonTextObject)) return "Won";
  if (Shown(r.YouLostTextObject)) return "Lost";
  if (Shown(r.DrawTextObject)) return "Draw";
  return "";
}

// One phone of a duel between two phones; the test plays the room and its shared clock.
struct RoomPhone {
  explicit RoomPhone(bool master, int rounds = 3) {
    // Room and role are set before StartDuel, so the duel already finds them when it starts.
    d.realtime().inRoom = true;
    d.realtime().master = master;
    referee = &d.StartDuel(Mode::Rockey, false, {/*rookie*/ rounds});
  }
  // The local timed hit, read off the shared clock at `stamp`.
  void TimedHitAt(double stamp) {
    // TimedHits keeps two phones alive in one test, so the call is made inside this phone's own
    // world.
    engine::World::Scope scope(d.world());
    d.realtime().time = stamp;
    referee->ReportLocalPlayerSuccessfulShot();
  }
  void OpponentTimedHitAt(double stamp) {
    engine::World::Scope scope(d.world());
    // The stamp arrives in the call's info, next to sender number 2. This phone's own clock is
    // left as it was.
    referee->OpponentSuccessfulShot({stamp, 2});
  }
  // The referee belongs to the duel started in this world, so the pointer is good only as long as
  // this phone lives.
  DuelWorld d;
  NetworkGameManager* referee = nullptr;
};

// ----- Two timed hits, seen from both phones -----

struct StampCase {
  const char* name;
  double a, b;  // the two fighters' stamps on the shared clock
  const char* onA;
  const char* onB;
};

// The cases fit a tolerance of about a millionth of the stamp. Near 1000 s that is 0.001 s, so
// 0.0009 apart draws and 0.002 does not; near 2,000,000 s it is 2 s, so 1.5 draws and 2.5 does
// not.
class TimedHits : public ::testing::TestWithParam<StampCase> {};

// Each phone knows its own hit first and the other's a moment later; both must come to
// the same result, the tolerance growing with the clock's value.
TEST_P(TimedHits, BothPhonesAgreeOnTheRound) {
  const StampCase& c = GetParam();
  RoomPhone a(true);
  RoomPhone b(false);
  a.TimedHitAt(c.a);
  b.TimedHitAt(c.b);
  a.OpponentTimedHitAt(c.b);
  b.OpponentTimedHitAt(c.a);
  EXPECT_EQ(Caption(*a.referee), c.onA);
  EXPECT_EQ(Caption(*b.referee), c.onB);
  // The static rule is checked against the captions too. The std::string is needed because
  // comparing two char pointers would compare addresses and not text.
  EXPECT_EQ(NetworkGameManager::StampsDraw(c.a, c.b), std::string(c.onA) == "Draw");
}

// A tolerance that only scales with the stamp would shrink to nothing at zero, so BothAtZero pins
// that two equal zero stamps still draw. The name of each case becomes part of the test name and
// must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Stamps, TimedHits,
    ::testing::Values(StampCase{"EqualInSinglePrecision", 1000.0, 1000.00001, "Draw", "Draw"},
                      StampCase{"UnderAMillisecondNearAThousandSeconds", 1000.0, 1000.0009, "Draw", "Draw"},
                      StampCase{"TwoMillisecondsNearAThousandSeconds", 1000.0, 1000.002, "Won", "Lost"},
                      StampCase{"TheOtherTwoMillisecondsEarlier", 1000.002, 1000.0, "Lost", "Won"},
                      StampCase{"UnderTwoSecondsNearTwoMillionSeconds", 2000000.0, 2000001.5, "Draw", "Draw"},
                      StampCase{"OverTwoSecondsNearTwoMillionSeconds", 2000000.0, 2000002.5, "Won", "Lost"},
                      StampCase{"BothAtZero", 0.0, 0.0, "Draw", "Draw"}),
    [](const auto& p) { return std::string(p.param.name); });

// ----- The master's counters when the stamps change its mind -----

struct CorrectionCase {
  const char* name;
  double opponentStamp;  // the local hit is at 1000 s
  const char* caption;
  // Counts all writes of the round, including the provisional one made at the local hit, so 1
  // means that nothing was published afterwards.
  std::size_t writes;
  Properties lastWrite;
  // The flag as it stands right after the opponent's stamp is handled; by the next round it has to
  // be false again in every case.
  bool isCorrection;
};

class MastersCounters : public ::testing::TestWithParam<CorrectionCase> {};

TEST_P(MastersCounters, PublishWhatTheStampsDecide) {
  const CorrectionCase& c = GetParam();
  RoomPhone master(true);
  NetworkGameManager& r = *master.referee;
  master.TimedHitAt(1000.0);
  // Calling front() on an empty container is undefined, so the test stops here if nothing was
  // published.
  ASSERT_FALSE(master.d.realtime().propertyWrites.empty());
  EXPECT_EQ(master.d.realtime().propertyWrites.front(), (Properties{{"P1", "1"}, {"P2", "0"}}))
      << "the round counts as won until the opponent's timed hit says otherwise";
  master.OpponentTimedHitAt(c.opponentStamp);
  EXPECT_EQ(Caption(r), c.caption);
  EXPECT_EQ(master.d.realtime().propertyWrites.size(), c.writes);
  EXPECT_EQ(master.d.realtime().propertyWrites.back(), c.lastWrite);
  // The label is the counter over the rounds limit, which RoomPhone sets to 3 by default: "0"
  // becomes "0/3".
  EXPECT_EQ(r.P1RoundsCounterText->text, c.lastWrite.at("P1") + "/3");
  EXPECT_EQ(r.P2RoundsCounterText->text, c.lastWrite.at("P2") + "/3");
  EXPECT_EQ(r.isCorrection, c.isCorrection);
  // However many times the counters changed, one rounds check and one next round follow.
  master.d.Seconds(3.0f);
  EXPECT_EQ(r.roundsCounter, 1);
  EXPECT_FALSE(r.GameIsFinished);
  EXPECT_FALSE(r.isCorrection) << "cleared when the next round begins";
}

// With the local hit at 1000.0, an opponent stamp of 999.5 is half a second earlier, far outside
// the tolerance. P1 goes from 1 back to 0 and P2 from 0 to 1 in a single further write, which
// makes two in all.
INSTANTIATE_TEST_SUITE_P(
    Results, MastersCounters,
    ::testing::Values(
        // The provisional point is withdrawn and the corrected counters are published.
        CorrectionCase{"ADrawWithdrawsThePoint", 1000.0, "Draw", 3, {{"P1", "0"}, {"P2", "0"}}, true},
        // A provisional win that the stamps turn into a loss gives the point to the opponent.
        CorrectionCase{"AnEarlierHitTakesThePointOver", 999.5, "Lost", 2, {{"P1", "0"}, {"P2", "1"}}, false},
        // Confirmed: counted once, published once.
        CorrectionCase{"ALaterHitConfirmsThePoint", 1000.5, "Won", 1, {{"P1", "1"}, {"P2", "0"}}, false}),
    [](const auto& p) { return std::string(p.param.name); });

// Equal stamps are the case in which the master writes three times, so an empty list here shows
// that the role alone keeps this phone from publishing.
TEST(MastersCounters, TheOtherPhoneNeverWritesThem) {
  RoomPhone other(false);
  other.TimedHitAt(10.0);
  other.OpponentTimedHitAt(10.0);
  EXPECT_EQ(Caption(*other.referee), "Draw");
  EXPECT_TRUE(other.d.realtime().propertyWrites.empty());
}

// ----- The other phone adopting the master's counters -----

struct AdoptCase {
  const char* name;
  int rounds;
  const char* p1;
  const char* p2;
  // The two labels are in local terms while p1 and p2 are in the master's. With a limit of 2, P1
  // "2" and P2 "1" must read "1/2" for the local player and "2/2" for the opponent.
  const char* localLabel;
  const char* opponentLabel;
  bool won;
};

class AdoptedCounters : public ::testing::TestWithParam<AdoptCase> {};

TEST_P(AdoptedCounters, AreSwappedAndCheckedHalfASecondLater) {
  const AdoptCase& c = GetParam();
  RoomPhone other(false, c.rounds);
  NetworkGameManager& r = *other.referee;
  PhotonManager::instance()->OnRoomPropertiesUpdate({{"P1", c.p1}, {"P2", c.p2}});
  EXPECT_EQ(r.P1RoundsCounterText->text, c.localLabel);
  EXPECT_EQ(r.P2RoundsCounterText->text, c.opponentLabel);
  // The check is bracketed: nothing has ended 0.45 s after the update, and the match is over at
  // 0.55 s. An immediate check would fail the first expectation, a late one the second.
  other.d.Seconds(0.45f);
  EXPECT_FALSE(r.GameIsFinished);
  other.d.Seconds(0.1f);
  ASSERT_TRUE(r.GameIsFinished);
  other.d.Seconds(0.6f);
  EXPECT_EQ(Shown(r.YouWonMatch), c.won);
  EXPECT_EQ(Shown(r.YouLostMatch), !c.won);
}

INSTANTIATE_TEST_SUITE_P(Counters, AdoptedCounters,
                         ::testing::Values(AdoptCase{"MasterAtTheLimit", 2, "2", "1", "1/2", "2/2", false},
                                           AdoptCase{"OtherAtTheLimit", 2, "0", "2", "2/2", "0/2", true},
                                           // P1 is tested first: the local player wins.
                                           AdoptCase{"BothAtTheLimit", 3, "3", "3", "3/3", "3/3", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// ----- Against the computer -----

NetworkGameManager& DrawnAgainstAHarmlessComputer(DuelWorld& d, int rounds) {
  // The tuning is set before the duel starts, so the first round already runs with it.
  d.ComputerTuning(0.0f, 1.0f, 1.5f, 1.0f);
  NetworkGameManager& r = d.StartDuel(Mode::Rockey, true, {/*rookie*/ rounds});
  // EXPECT is used because ASSERT returns without a value and cannot stand in a function that
  // returns a reference.
  EXPECT_TRUE(d.PlayToBell());
  d.LookAtDrawTarget();
  EXPECT_TRUE(d.Until([] { return ShootingManager::instance()->CanShoot; }, 1.0f));
  return r;
}

TEST(ComputerRounds, AWonRoundIsCountedAtOnceAndTheNextRoundFollowsTwoSecondsLater) {
  DuelWorld d;
  NetworkGameManager& r = DrawnAgainstAHarmlessComputer(d, 3);
  EXPECT_EQ(LinesStartingWith(d, "AIDrawDelay: "), 1u);
  d.ShootAt("Chest");
  EXPECT_EQ(Caption(r), "Won");
  EXPECT_EQ(r.P1RoundsCounterText->text, "1/3");
  EXPECT_EQ(r.P2RoundsCounterText->text, "0/3");
  EXPECT_EQ(r.P1RoundsCounterText->gameObject().GetComponent<engine::Animator>()->TriggerCount("scaleUp"), 1u);
  EXPECT_FALSE(r.GameIsActive) << "the rounds checker ran at once";
  EXPECT_FALSE(ShootingManager::instance()->CanShoot);
  // A kinematic body is not moved by physics, so false on the head means that the character has
  // gone limp.
  EXPECT_FALSE(d.OpponentPart("Head").GetComponent<engine::Rigidbody>()->isKinematic) << "the coach fell";
  // The steps add up from the hit: at 1.2 s the result is shown, at 1.45 s the dimmer is still
  // off, at 1.55 s it is on without a new banner, and at 2.05 s the next round has begun.
  d.Seconds(1.2f);
  EXPECT_TRUE(Shown(r.RoundResult));
  d.Seconds(0.25f);
  EXPECT_FALSE(Shown(r.MovieDimmer));
  d.Seconds(0.1f);
  EXPECT_TRUE(Shown(r.MovieDimmer));
  EXPECT_FALSE(d.Find("RoundsNumberText"));
  d.Seconds(0.5f);
  // The next round: its banner, the ready button, the gun holstered, the countdown back
  // at 3, the fallen character standing again.
  ASSERT_TRUE(d.Find("RoundsNumberText"));
  EXPECT_EQ(r.RoundsNumberText->text, "Round 2");
  EXPECT_EQ(Caption(r), "");
  EXPECT_FALSE(Shown(r.RoundResult));
  EXPECT_TRUE(d.Find("ReadyButton"));
  EXPECT_FALSE(Shown(GameTransitionManager::instance()->FPSWeapon));
  EXPECT_FALSE(r.IsLocalPlayerReady);
  EXPECT_FALSE(r.IsOpponentPlayerReady);
  EXPECT_EQ(UIManager::instance()->CountDownTextObject->GetComponent<engine::Text>()->text, "3");
  EXPECT_TRUE(d.world().log().Contains("AI Is Destroyed"));
  // The head is kinematic again, so what stands here is no longer the limp body of the first
  // round.
  EXPECT_TRUE(d.OpponentPart("Head").GetComponent<engine::Rigidbody>()->isKinematic);
  EXPECT_FLOAT_EQ(r.OpponentPlayerHealth, 120.0f - 25.0f) << "health carries over";
  // The second round: one more bell, a fresh reaction time for the computer.
  ASSERT_TRUE(d.PlayNextRoundToDraw());
  // The play count runs over the whole match, so two means one bell for each of the two rounds.
  EXPECT_EQ(r.SoundsObject->GetComponent<engine::AudioSource>()->PlayCount(r.BeginBellSound), 2u);
  EXPECT_EQ(LinesStartingWith(d, "AIDrawDelay: "), 2u);
  d.ShootAt("Chest");
  EXPECT_EQ(r.P1RoundsCounterText->text, "2/3");
  EXPECT_EQ(r.MatchRoundsCounterP2, 0) << "the computer never scores a round";
}

// Two hits of 25 leave 70 of the 120 health, so only the limit of 2 rounds can have ended the
// match. The three seconds afterwards are longer than the usual two-second wait for a new round.
TEST(ComputerRounds, TheRoundsLimitWinsTheMatchBeforeHealthRunsOut) {
  DuelWorld d;
  NetworkGameManager& r = DrawnAgainstAHarmlessComputer(d, 2);
  d.ShootAt("Chest");
  ASSERT_TRUE(d.PlayNextRoundToDraw());
  d.ShootAt("Spine");
  EXPECT_TRUE(r.GameIsFinished);
  EXPECT_TRUE(Shown(r.YouWonMatch));
  EXPECT_GT(r.OpponentPlayerHealth, 0.0f);
  d.Seconds(3.0f);
  EXPECT_EQ(r.roundsCounter, 2) << "no round after the match";
}

TEST(KillTimer, CountsFromTheBellAndStopsAtTheWonRound) {
  DuelWorld d;
  NetworkGameManager& r = DrawnAgainstAHarmlessComputer(d, 3);
  const float drawn = r.FastestKillTimer;
  EXPECT_GT(drawn, 0.0f);
  // Thirty frames make half a second at 60 frames per second. The small tolerance absorbs the
  // rounding of thirty float additions.
  d.Frames(30);
  EXPECT_NEAR(r.FastestKillTimer, drawn + 0.5f, 1e-4f);
  d.ShootAt("Chest");
  EXPECT_FALSE(r.IsFastestKillBegin);
  const float won = r.FastestKillTimer;
  EXPECT_FLOAT_EQ(r.Missions_FastestKill, won);
  // The same thirty frames that added half a second before the hit must add nothing now.
  d.Frames(30);
  EXPECT_FLOAT_EQ(r.FastestKillTimer, won);
}

struct KillTimeCase {
  const char* name;
  float seconds;
  float record;  // the player's stored fastest kill; 0 for none
  // Hundredths of a second cut off, not rounded: 0.199 s gives 19. An empty value means that no
  // statistic may be sent.
  std::optional<int> sent;
  const char* fragment;
};

class KillTime : public ::testing::TestWithParam<KillTimeCase> {};

TEST_P(KillTime, SendsHundredthsAndPicksTheFastDrawMission) {
  const KillTimeCase& c = GetParam();
  DuelWorld d;
  DuelBackend backend(d);
  // SlowerThanTheRecord expects no statistic at all, so a failed login has to stop the test and
  // not pass for a time that was held back.
  ASSERT_TRUE(backend.LoggedIn());
  NetworkGameManager& r = d.StartDuel(Mode::Rockey, true, {/*rookie*/ 3});
  ParticipantsData::instance()->LocalPlayer.fastestKill = c.record;
  r.FastestKillTimer = c.seconds;  // as the frames since the bell have added up
  r.ReportLocalPlayerSuccessfulShot();
  d.Frames(2);
  EXPECT_EQ(backend.Statistic("FastestKill"), c.sent);
  EXPECT_FLOAT_EQ(r.Missions_FastestKill, c.seconds);
  EXPECT_EQ(NetworkGameManager::DrawMasterFragment(c.seconds), c.fragment);
}

// The cases pin the edges of the fragments: below 0.2 s gives 3, from 0.2 s gives 2, from 0.5 s
// gives 1 and from 1 s none. A time equal to the record is still sent; a slower one is not, yet it
// keeps its fragment.
INSTANTIATE_TEST_SUITE_P(
    Times, KillTime,
    ::testing::Values(KillTimeCase{"FifteenHundredths", 0.15f, 0.0f, 15, "Draw Master 3"},
                      KillTimeCase{"JustUnderAFifth", 0.199f, 0.0f, 19, "Draw Master 3"},
                      KillTimeCase{"AFifthExactly", 0.2f, 0.0f, 20, "Draw Master 2"},
                      KillTimeCase{"HalfASecondExactly", 0.5f, 0.0f, 50, "Draw Master 1"},
                      KillTimeCase{"JustUnderASecond", 0.999f, 0.0f, 99, "Draw Master 1"},
                      KillTimeCase{"ASecondExactly", 1.0f, 0.0f, 100, ""},
                      KillTimeCase{"EqualToTheRecord", 0.3f, 0.3f, 30, "Draw Master 2"},
                      KillTimeCase{"SlowerThanTheRecord", 0.6f, 0.5f, std::nullopt, "Draw Master 1"}),
    [](const auto& p) { return std::string(p.param.name); });

// ----- The master's decision of crossing lethal hits, on the other phone -----

struct VerdictCase {
  const char* name;
  int sender;
  // The raw arguments of the remote call, so that an empty list or a wrong type can be delivered
  // as well.
  nlohmann::json args;
  bool taken;
};

class LethalVerdict : public ::testing::TestWithParam<VerdictCase> {};

// Only the master client decides; anything else claiming to is a clear log line.
TEST_P(LethalVerdict, IsTakenOnlyFromTheMasterClient) {
  const VerdictCase& c = GetParam();
  RoomPhone other(false);
  NetworkGameManager& r = *other.referee;
  // The call's info holds the clock stamp and then the sender's number. In these cases sender 1 is
  // the master.
  r.OnRemoteCall({network_views::kReferee, "LethalHitVerdict", c.args}, {12.0, c.sender});
  other.d.Frames(2);
  EXPECT_EQ(r.GameIsFinished, c.taken);
  EXPECT_EQ(r.OpponentPlayerWon, c.taken) << "the master's win is the other phone's loss";
  // The same log line is expected for a missing or non-numeric decision, even when the master sent
  // it.
  EXPECT_EQ(other.d.world().log().Contains("LethalHitVerdict: ignored a decision that did not come from the master client"),
            !c.taken);
}

INSTANTIATE_TEST_SUITE_P(Senders, LethalVerdict,
                         ::testing::Values(VerdictCase{"TheMaster", 1, nlohmann::json::array({1}), true},
                                           VerdictCase{"AnotherPlayer", 3, nlohmann::json::array({1}), false},
                                           VerdictCase{"NoDecision", 1, nlohmann::json::array(), false},
                                           VerdictCase{"NotANumber", 1, nlohmann::json::array({"master"}), false}),
                         [](const auto& p) { return std::string(p.param.name); });

// ----- The desktop keys -----

TEST(DesktopKeys, BDeclaresReadyAndRLeavesForTheMenuOffTheRealtimeService) {
  DuelWorld d;
  d.ComputerTuning(0.0f, 500.0f, 500.0f, 1.0f);
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  d.Seconds(0.3f);
  ASSERT_TRUE(d.Press("StartGameButton"));
  d.world().input().TapKey(engine::KeyCode::B);
  // The tapped key needs a frame to be read before its effect can be checked.
  d.Frames(1);
  EXPECT_TRUE(r.IsLocalPlayerReady);
  EXPECT_TRUE(GameTransitionManager::instance()->BeginDetection);
  EXPECT_TRUE(d.Find("DrawYourWeaponText"));
  EXPECT_TRUE(d.Until([&r] { return r.GameIsActive; })) << "the computer answers and the countdown runs";
  d.world().input().TapKey(engine::KeyCode::R);
  // From here on the referee is left alone, because it belonged to the scene that the key has just
  // closed.
  d.Frames(2);
  EXPECT_EQ(d.world().ActiveSceneIndex(), scenes::kMenuSceneIndex);
  EXPECT_EQ(d.realtime().disconnects, 1);
}

}  // namespace
}  // namespace dustup
