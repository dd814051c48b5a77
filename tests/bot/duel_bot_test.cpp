#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <utility>
#include <vector>

#include "bot/duel_bot.h"
#include "bot/vs_computer_duel.h"
#include "platform/text/arabic_text_shaper.h"
#include "duel/game_transition_manager.h"
#include "duel/shooting_manager.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using bot::DuelBot;
using bot::PlayVsComputer;
using bot::VsComputerOptions;
using testing::DuelWorld;
using Mode = MatchMakingManager::MatchMode;

std::string Play(const VsComputerOptions& options, bot::VsComputerResult* result = nullptr) {
  std::ostringstream out;
  bot::VsComputerResult r = PlayVsComputer(options, out);
  if (result) *result = r;
  return out.str();
}

// A transcript line: "  5.317 s  Player draws".
struct Event {
  double at;
  std::string text;
};

std::vector<Event> Events(const std::string& transcript) {
  std::vector<Event> events;
  std::istringstream in(transcript);
  for (std::string line; std::getline(in, line);) {
    const auto unit = line.find(" s  ");
    // Only timed lines begin with a space and hold the " s  " mark; the opening terms, for
    // example, start with a letter and are passed over. For "  5.317 s  Player draws" stod skips
    // the leading blanks and gives 5.317, and unit + 4 steps over the mark to "Player draws".
    if (unit == std::string::npos || line.empty() || line[0] != ' ') continue;
    events.push_back({std::stod(line.substr(0, unit)), line.substr(unit + 4)});
  }
  return events;
}

// The first event that starts with `text`, from `from` on; events.size() when none.
std::size_t Find(const std::vector<Event>& events, const std::string& text, std::size_t from = 0) {
  for (std::size_t i = from; i < events.size(); ++i) {
    if (events[i].text.rfind(text, 0) == 0) return i;
  }
  return events.size();
}

std::size_t CountLines(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Counts occurrences rather than lines, so a part found twice in one line counts twice.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// In the accounts "ch" reads as silver and "gd" as gold. The friendly mode has a reward but no fee
// here, which its terms tell as "no entry fee".
TitleConfiguration Title() {
  TitleConfiguration c;
  c.NewbieFees = 50, c.NewbieFeesCurrency = "ch", c.NewbieReward = 100, c.NewbieRewardCurrency = "ch";
  c.RockeyFees = 200, c.RockeyFeesCurrency = "ch", c.RockeyRewared = 400, c.RockeyRewardCurrency = "ch";
  c.ProFees = 10, c.ProFeesCurrency = "gd", c.ProRewared = 20, c.ProRewardCurrency = "gd";
  c.FriendlyReward = 100, c.FriendlyRewardCurrecy = "ch";
  c.NewbieRounds = 1, c.RockeyRounds = 3, c.ProRounds = 5, c.FriendlyRounds = 3;
  return c;
}

TEST(VsComputer, TheSameSeedReplaysTheSameDuelOnEitherClock) {
  VsComputerOptions options;
  options.seed = 5;
  const std::string a = Play(options);
  EXPECT_EQ(Play(options), a);
  options.realtime = true;
  int waits = 0;
  // Counting takes the place of sleeping, so the real-time duel asks for its waits but the test
  // does not have to sit through them.
  options.wait = [&waits](bot::PacedClock::Clock::time_point) { ++waits; };
  EXPECT_EQ(Play(options), a) << "wall-clock pacing changes when frames run, never what they hold";
  EXPECT_GT(waits, 60) << "a real-time duel waits for its frames";
  options.realtime = false;
  options.seed = 6;
  EXPECT_NE(Play(options), a) << "another seed, another duel";
}

// A spectator's account: the duel's phases in the order a player lives them, every shot
// with its hit or miss, the result and the closing tally.
TEST(VsComputer, TheTranscriptTellsTheDuelInOrder) {
  VsComputerOptions options;
  options.seed = 3;
  bot::VsComputerResult r;
  const std::string out = Play(options, &r);
  // The phase list below picks the winner's line from playerWon, which says nothing about a duel
  // that was not decided.
  ASSERT_TRUE(r.decided) << out;
  const std::vector<Event> events = Events(out);
  std::size_t at = 0;
  for (const char* phase : {"Player (the bot) faces Ghost Rider (the computer), 100/100 against 100/100 health",
                            "Banner \"Round 1\"", "The ready button shows", "Player is ready", "Ghost Rider is ready",
                            "Countdown \"3\"", "Countdown \"2\"", "Countdown \"1\"", "Countdown \"GO!\"",
                            "The bell rings", "Player fires", r.playerWon ? "Player wins" : "Ghost Rider wins",
                            "Back at the menu"}) {
    // Each search begins at the event found last, so a phase that shows up only before its
    // predecessor is not found and the order is enforced.
    const std::size_t next = Find(events, phase, at);
    ASSERT_LT(next, events.size()) << "\"" << phase << "\" after event " << at << " in\n" << out;
    at = next;
  }
  // The draws are checked apart from the list because the two duellists may draw in either order;
  // what is fixed is that the player draws before firing and the computer not before the bell.
  EXPECT_LT(Find(events, "Player draws"), Find(events, "Player fires")) << out;
  EXPECT_LT(Find(events, "The bell rings"), Find(events, "Ghost Rider draws")) << out;
  for (std::size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].at, events[i].at) << events[i].text;
  // The countdown steps are the countdown animation's length apart.
  const double three = events[Find(events, "Countdown \"3\"")].at, go = events[Find(events, "Countdown \"GO!\"")].at;
  // From "3" to "GO!" there are three steps, so 3.05 seconds makes each about 1.02 seconds.
  EXPECT_NEAR(go - three, 3.05, 0.1) << out;

  // "Player fires" is also the beginning of "Player fires and hits", so this count takes in hits
  // and misses and must equal all shots, while the next one takes the hits alone.
  EXPECT_EQ(CountLines(out, "Player fires"), static_cast<std::size_t>(r.playerShots));
  EXPECT_EQ(CountLines(out, "Player fires and hits"), static_cast<std::size_t>(r.playerHits));
  EXPECT_EQ(CountLines(out, "Ghost Rider fires"), static_cast<std::size_t>(r.computerShots));
  EXPECT_EQ(CountLines(out, "Ghost Rider fires and hits"), static_cast<std::size_t>(r.computerHits));
  // A tap does not have to produce a shot, so there may be more taps than shots but never fewer.
  EXPECT_LE(r.playerShots, r.taps);
  const std::string tally = "Shots: Player " + std::to_string(r.playerShots) + " fired, " + std::to_string(r.playerHits) +
                            " hit (" + std::to_string(r.taps) + (r.taps == 1 ? " tap" : " taps") + " on the screen); Ghost Rider " +
                            std::to_string(r.computerShots) + " fired, " + std::to_string(r.computerHits) + " hit";
  EXPECT_NE(out.find(tally), std::string::npos) << out;
  EXPECT_EQ(out.find("AIDrawDelay"), std::string::npos) << "the game's own log lines only when verbose";
}

// A bot too slow for the computer: every shot the computer fires is told, and the killed
// bot's health reads 0 on the bar and in the account, however far the last hit went.
TEST(VsComputer, TheComputersShotsAreToldAndTheLosersHealthStopsAtZero) {
  VsComputerOptions options;
  // A seed whose duel the slow bot loses (a computer duel plays from a seed of its own,
  // drawn when its scene loads).
  options.seed = 2;
  options.skill.reactionTime = 2.0f;
  bot::VsComputerResult r;
  const std::string out = Play(options, &r);
  ASSERT_TRUE(r.decided) << out;
  EXPECT_FALSE(r.playerWon) << out;
  EXPECT_GT(r.computerShots, 0) << out;
  EXPECT_EQ(CountLines(out, "Ghost Rider fires"), static_cast<std::size_t>(r.computerShots));
  EXPECT_EQ(out.find("-"), std::string::npos) << out;
  EXPECT_NE(out.find("Final health: Player 0/100"), std::string::npos) << out;
}

TEST(VsComputer, ReportsEveryHitAndTheFinalHealth) {
  VsComputerOptions options;
  options.seed = 9;
  bot::VsComputerResult r;
  Play(options, &r);
  ASSERT_TRUE(r.decided);
  // Each computer hit costs the player 30 and each player hit costs the computer 25. The formula
  // has no floor: after four computer hits the result would hold 100 - 120 = -20, although the
  // account shows 0 for a killed player.
  EXPECT_FLOAT_EQ(r.playerHealth, 100.0f - 30.0f * static_cast<float>(r.computerHits));
  EXPECT_FLOAT_EQ(r.computerHealth, 100.0f - 25.0f * static_cast<float>(r.playerHits));
  // The computer never scores a round, so it wins only by a kill.
  if (r.computerHealth <= 0.0f) {
    EXPECT_TRUE(r.playerWon);
  }
  EXPECT_TRUE(r.playerWon ? r.playerHealth > 0.0f : r.playerHealth <= 0.0f);
  EXPECT_TRUE(r.backAtMenu) << "the bot reads the result and presses continue";
}

struct TellingCase {
  const char* name;
  bot::Telling telling;
  bool transcript;
  bool logLines;
};

class Telling : public ::testing::TestWithParam<TellingCase> {};

TEST_P(Telling, SaysAsMuchAsAsked) {
  VsComputerOptions options;
  options.seed = 3;
  options.telling = GetParam().telling;
  const std::string out = Play(options);
  EXPECT_NE(out.find("Winner: "), std::string::npos) << out;
  // Comparing the search result with the flag checks both ways: the countdown must be there when a
  // transcript is asked for and absent when it is not.
  EXPECT_EQ(out.find("Countdown \"GO!\"") != std::string::npos, GetParam().transcript) << out;
  EXPECT_EQ(out.find("Final health: ") != std::string::npos, GetParam().transcript) << out;
  // The leading line break ties the match to the start of a line, where the game's own log entries
  // stand.
  EXPECT_EQ(out.find("\nAIDrawDelay: ") != std::string::npos, GetParam().logLines) << out;
  if (!GetParam().transcript) {
    EXPECT_EQ(CountLines(out, "\n"), 1u) << "the winner alone:\n" << out;
  }
}

INSTANTIATE_TEST_SUITE_P(Accounts, Telling,
                         ::testing::Values(TellingCase{"ResultOnly", bot::Telling::Result, false, false},
                                           TellingCase{"Transcript", bot::Telling::Transcript, true, false},
                                           TellingCase{"Verbose", bot::Telling::Verbose, true, true}),
                         [](const auto& p) { return std::string(p.param.name); });

struct ModeCase {
  const char* name;
  Mode mode;
  std::string terms;
  int rounds;
};

class ModeTerms : public ::testing::TestWithParam<ModeCase> {};

// The mode is what a player picks on the menu: its rounds, fee and prize show in the
// account, and the referee holds the mode's rounds.
TEST_P(ModeTerms, ShowInTheDuel) {
  VsComputerOptions options;
  options.seed = 7;  // the bot wins this one, so the prize shows
  options.title = Title();
  options.mode = GetParam().mode;
  bot::VsComputerResult r;
  const std::string out = Play(options, &r);
  EXPECT_EQ(out.rfind(GetParam().terms + " (", 0), 0u) << out;
  // The text stops at "round", without the plural ending, so that it fits both "1 round" and "3
  // rounds".
  EXPECT_NE(out.find("(the match has " + std::to_string(GetParam().rounds) + " round"), std::string::npos) << out;
  ASSERT_TRUE(r.playerWon) << out;
}

// The friendly game has no mode value of its own: it runs as Mode::None, takes its rounds and
// prize from the Friendly fields and is announced as "None".
INSTANTIATE_TEST_SUITE_P(
    Modes, ModeTerms,
    ::testing::Values(ModeCase{"Newbie", Mode::Newbie, "Newbie: 1 round, entry fee 50 silver, prize 100 silver", 1},
                      ModeCase{"Rockey", Mode::Rockey, "Rockey: 3 rounds, entry fee 200 silver, prize 400 silver", 3},
                      ModeCase{"Pro", Mode::Pro, "Pro: 5 rounds, entry fee 10 gold, prize 20 gold", 5},
                      ModeCase{"Friendly", Mode::None, "None: 3 rounds, no entry fee, prize 100 silver", 3}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(VsComputer, TheResultScreensPrizeIsTheModes) {
  VsComputerOptions options;
  options.seed = 7;
  options.title = Title();
  // Only the first entry spells out std::pair. The loop takes its element type from that one,
  // since bare braces give the compiler nothing to deduce from.
  for (auto [mode, prize] : {std::pair{Mode::Newbie, "+100 silver"}, {Mode::Rockey, "+400 silver"}, {Mode::Pro, "+20 gold"}}) {
    options.mode = mode;
    const std::string out = Play(options);
    EXPECT_NE(out.find("The result screen shows the prize " + std::string(prize)), std::string::npos) << out;
  }
}

TEST(VsComputer, AnArabicPhoneShowsTheArabicLabelsShaped) {
  VsComputerOptions options;
  options.seed = 3;
  const std::string english = Play(options);
  options.arabic = true;
  const std::string arabic = Play(options);
  const platform::ArabicTextShaper shaper;
  EXPECT_NE(english.find("Countdown \"GO!\""), std::string::npos) << english;
  EXPECT_EQ(arabic.find("Countdown \"GO!\""), std::string::npos) << arabic;
  EXPECT_NE(arabic.find("Countdown \"" + shaper.Shape("انطلق") + "\""), std::string::npos) << arabic;
  EXPECT_NE(arabic.find("Banner \"" + shaper.Shape(" الجولة 1") + "\""), std::string::npos) << arabic;
  // The escapes are the first three letters of the go label in typed order; finding them would
  // mean that the label reached the screen without passing through the shaper.
  EXPECT_EQ(arabic.find("\u0627\u0646\u0637"), std::string::npos) << "never the logical, unshaped text";
}

class Reaction : public ::testing::TestWithParam<float> {};

// However quick the hand, the ready button is pressed when the player sees it, not by
// the ready time-out seven seconds later.
TEST_P(Reaction, ThePlayerIsReadyAsSoonAsTheyReact) {
  VsComputerOptions options;
  options.seed = 3;
  options.skill.reactionTime = GetParam();
  const std::string out = Play(options);
  const std::vector<Event> events = Events(out);
  const std::size_t shows = Find(events, "The ready button shows"), ready = Find(events, "Player is ready");
  ASSERT_LT(shows, events.size()) << out;
  ASSERT_LT(ready, events.size()) << out;
  // Even a reaction time of 0 needs a frame to act in, so the expected gap is at least 1/60
  // second: about 0.017 for 0, and 1.5 for 1.5. The tolerance of 0.05 is three such frames, far
  // too small for the time-out to pass as a press.
  EXPECT_NEAR(events[ready].at - events[shows].at, std::max(GetParam(), 1.0f / 60.0f), 0.05) << out;
}

INSTANTIATE_TEST_SUITE_P(Hands, Reaction, ::testing::Values(0.0f, 0.3f, 1.5f));

struct SkillCase {
  const char* name;
  float aimError;
  float computerAccuracy;
  bool botWins;
};

class BotSkill : public ::testing::TestWithParam<SkillCase> {};

TEST_P(BotSkill, DecidesTheDuel) {
  VsComputerOptions options;
  options.telling = bot::Telling::Result;
  options.skill.aimErrorDegrees = GetParam().aimError;
  options.tuning.AccuracyProp = GetParam().computerAccuracy;
  // Three seeds for each matchup, so that the winner follows from the skills and not from one
  // lucky duel. Only the result is read, hence the shortest telling above.
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    options.seed = seed;
    bot::VsComputerResult r;
    Play(options, &r);
    ASSERT_TRUE(r.decided) << seed;
    EXPECT_EQ(r.playerWon, GetParam().botWins) << "seed " << seed;
  }
}

INSTANTIATE_TEST_SUITE_P(Matchups, BotSkill,
                         ::testing::Values(SkillCase{"SteadyHandAgainstABlindComputer", 0.0f, 0.0f, true},
                                           SkillCase{"WildAimAgainstASureShot", 20.0f, 1.0f, false}),
                         [](const auto& p) { return std::string(p.param.name); });

// The bot only presses buttons, turns the phone and taps: the duel's own input path.
TEST(DuelBot, GoesThroughStartReadyBellDrawAndAim) {
  DuelWorld d;
  d.ComputerTuning(0.0f, 500.0f, 500.0f, 1.0f);
  NetworkGameManager& r = d.StartDuel(MatchMakingManager::MatchMode::Newbie, true);
  DuelBot player(d.world(), {}, 4, false);
  // The bot acts before each frame, so that its input is in place when the frame runs.
  auto step = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      player.BeforeFrame();
      d.Frames(1);
    }
  };
  step(30);
  // After 30 frames the button is up but the bot has not pressed it yet; the next 30 give it the
  // time to react and report ready.
  EXPECT_EQ(player.phase(), DuelBot::Phase::WaitingForReady);
  EXPECT_TRUE(d.world().log().Contains("ReadyButton Is Active"));
  step(30);
  EXPECT_EQ(player.phase(), DuelBot::Phase::WaitingForBell);
  EXPECT_TRUE(r.IsLocalPlayerReady);
  EXPECT_FALSE(GameTransitionManager::instance()->WeaponDrawen);
  // Held upright the whole time: the calibration made the bot's heading straight ahead.
  EXPECT_NEAR(d.Camera().transform().Forward().z, 1.0f, 1e-3f);
  // The loop sits in a lambda called on the spot, so the assertion can stop the test. It ends on
  // the first frame that allows shooting and gives up after 600, which is ten seconds at 60 frames
  // a second.
  ASSERT_TRUE([&] {
    for (int i = 0; i < 600 && !ShootingManager::instance()->CanShoot; ++i) step(1);
    return ShootingManager::instance()->CanShoot;
  }()) << "the bot tilts the phone onto the draw target after the bell";
  EXPECT_TRUE(r.GameIsActive);
  // The cap of 3600 frames keeps a duel that never finishes from hanging the test; the check after
  // the loop then fails.
  for (int i = 0; i < 60 * 60 && !r.GameIsFinished; ++i) step(1);
  EXPECT_TRUE(r.GameIsFinished);
  EXPECT_TRUE(r.LocalPlayerWon);
  EXPECT_EQ(r.MatchRoundsCounterP1, r.MatchRoundsLimit);
  // The computer starts with 120 here and loses 25 for one hit in each round, so a limit of one
  // round leaves 95. The match is therefore won on rounds, with one hit enough for each.
  EXPECT_FLOAT_EQ(r.OpponentPlayerHealth, 120.0f - 25.0f * static_cast<float>(r.MatchRoundsLimit));
  // The bot acts on the finished match in its own turns, so it needs a few more frames before it
  // has left.
  step(3);
  EXPECT_EQ(player.phase(), DuelBot::Phase::Left);
  EXPECT_GE(player.Taps(), r.MatchRoundsLimit);
}

}  // namespace
}  // namespace dustup
