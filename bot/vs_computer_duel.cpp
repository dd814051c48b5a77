/*
 * Plays one duel between a bot and the computer opponent in a World of its own and condenses it
 * into a result. PlayVsComputer attaches the transcript, sets up the scenes, creates the bot, and
 * then hands all of them to the frame loop, where the bot acts before each tick and the transcript
 * observes after it. The title configuration takes two paths: fees and prizes go to the match
 * maker, while round counts go to the duel setup. The printed terms line reads from the same
 * configuration.
 */
#include "bot/vs_computer_duel.h"

#include <memory>

#include "bot/duel_transcript.h"
#include "duel/network_game_manager.h"
#include "platform/engine/frame_clock.h"
#include "platform/text/arabic_text_shaper.h"
#include "scenes/scenes.h"

namespace dustup::bot {

namespace {

using Mode = MatchMakingManager::MatchMode;

// One mode's terms as the title sets them.
struct Terms {
  int fee = 0;
  std::string feeCurrency;
  int prize = 0;
  std::string prizeCurrency;
  int rounds = 0;
  bool fromRoom = false;  // a custom room carries its own fee, prize and rounds
};

// Each count the title leaves out keeps ModeRounds' own default, so a title that sets only
// ProRounds changes pro alone.
scenes::ModeRounds RoundsOf(const std::optional<TitleConfiguration>& title) {
  scenes::ModeRounds rounds;
  if (!title) return rounds;
  rounds.rookie = title->RockeyRounds.value_or(rounds.rookie);
  rounds.pro = title->ProRounds.value_or(rounds.pro);
  rounds.newbie = title->NewbieRounds.value_or(rounds.newbie);
  rounds.friendly = title->FriendlyRounds.value_or(rounds.friendly);
  return rounds;
}

Terms TermsOf(Mode mode, const std::optional<TitleConfiguration>& title) {
  const TitleConfiguration c = title.value_or(TitleConfiguration{});
  const scenes::ModeRounds rounds = RoundsOf(title);
  switch (mode) {
    // These lists fill Terms by position (fee, its currency, prize, its currency, rounds), so
    // reordering its fields would mix up the values. fromRoom is left at false.
    case Mode::Rockey: return {c.RockeyFees, c.RockeyFeesCurrency, c.RockeyRewared, c.RockeyRewardCurrency, rounds.rookie};
    case Mode::Pro: return {c.ProFees, c.ProFeesCurrency, c.ProRewared, c.ProRewardCurrency, rounds.pro};
    case Mode::Newbie: return {c.NewbieFees, c.NewbieFeesCurrency, c.NewbieReward, c.NewbieRewardCurrency, rounds.newbie};
    // None stands for the friendly match here: its fee is fixed at 0, and its prize and rounds
    // come from the friendly settings.
    case Mode::None: return {0, "", c.FriendlyReward, c.FriendlyRewardCurrecy, rounds.friendly};
    case Mode::CustomRoom: break;
  }
  Terms room;
  room.fromRoom = true;
  return room;
}

// The codes match exactly and in lower case: 50 with "ch" gives "50 silver", while an empty or
// other code gives a bare "50".
std::string Money(int amount, const std::string& currency) {
  if (currency == "ch") return std::to_string(amount) + " silver";
  if (currency == "gd") return std::to_string(amount) + " gold";
  return std::to_string(amount);
}

void ApplyTitle(const VsComputerOptions& options) {
  if (!options.title) return;
  const TitleConfiguration& c = *options.title;
  // The order is irregular: Pro and Rockey give their four amounts before their currencies, while
  // Newbie and Friendly follow with amounts and currencies together. Two swapped amounts would
  // still compile, so check changes against the declaration.
  MatchMakingManager::instance()->FillMatchAttributes(
      c.ProFees, c.ProRewared, c.RockeyFees, c.RockeyRewared, c.ProFeesCurrency, c.ProRewardCurrency,
      c.RockeyFeesCurrency, c.RockeyRewardCurrency, c.NewbieFees, c.NewbieReward, c.NewbieFeesCurrency,
      c.NewbieRewardCurrency, c.FriendlyReward, c.FriendlyRewardCurrecy);
}

void SetUp(engine::World& world, const VsComputerOptions& options) {
  world.SetShaper(std::make_shared<platform::ArabicTextShaper>());
  world.log().SetKeepLines(false);
  scenes::RegisterScenes(world);
  scenes::StartAtMenu(world);
  {
    // instance() finds a manager through the current World and gives null when there is none, so
    // this World has to be current, with its managers already awake, before the next lines use
    // them.
    engine::World::Scope scope(world);
    // AIManager::FillActiveAIData writes these same four values, so a call to it after this point
    // replaces the tuning.
    AIManager::instance()->AISupportValuesInstance = options.tuning;
    ApplyTitle(options);
  }
  scenes::PrepareDuel(world, options.player, options.computer, options.mode, true, RoundsOf(options.title));
}

std::unique_ptr<engine::FrameClock> ClockFor(const VsComputerOptions& options) {
  // Both clocks get the same step, so pacing changes how long a run takes and not how its frames
  // are cut. At this step, 300 s of play is about 18000 frames.
  constexpr float kStep = 1.0f / 60.0f;
  if (options.realtime) return std::make_unique<PacedClock>(kStep, options.wait);
  return std::make_unique<engine::VirtualClock>(kStep);
}

// Runs frames until the bot is back at the menu after the result, or the time is up.
void RunDuel(engine::World& world, DuelBot& player, DuelTranscript& transcript, const VsComputerOptions& options) {
  std::unique_ptr<engine::FrameClock> clock = ClockFor(options);
  while (!transcript.BackAtMenu()) {
    // The bot goes first so that what it does belongs to the frame about to run; the transcript
    // then looks at that frame's outcome.
    player.BeforeFrame();
    world.Tick(clock->NextDelta());
    transcript.AfterFrame();
    // The limit counts World time, not wall time, and is tested after the tick, so even a limit of
    // 0 lets one frame run. It also ends a decided duel that never gets back to the menu, which
    // leaves decided true and backAtMenu false.
    if (world.Time() > static_cast<double>(options.maxSeconds)) break;
    // Once the bot has left without a result, the loop stops at once instead of running on to the
    // time limit.
    if (player.phase() == DuelBot::Phase::Left && !transcript.Decided()) break;
  }
  if (transcript.BackAtMenu()) world.Tick(clock->NextDelta());  // the menu's own start
}

// The loop can stop without a winner, so read decided before giving playerWon any meaning. The
// health, shot and hit figures are whatever the transcript held at the last frame.
VsComputerResult ResultOf(const DuelTranscript& transcript, const DuelBot& player) {
  VsComputerResult result;
  result.decided = transcript.Decided();
  result.playerWon = transcript.LocalWon();
  result.seconds = transcript.DecidedAt();
  result.backAtMenu = transcript.BackAtMenu();
  const DuelTranscript::Fighter& p = transcript.Local();
  const DuelTranscript::Fighter& c = transcript.Opponent();
  result.playerHealth = p.health;
  result.playerFullHealth = p.fullHealth;
  result.playerShots = p.shots;
  result.playerHits = p.hits;
  result.computerHealth = c.health;
  result.computerFullHealth = c.fullHealth;
  result.computerShots = c.shots;
  result.computerHits = c.hits;
  result.taps = player.Taps();
  return result;
}

// Lines written to nowhere: the account of a run that only tells its result.
class NullBuffer : public std::streambuf {
 protected:
  // The buffer has no put area, so each character written ends up here. not_eof reports success
  // even for the end-of-file value; returning eof would put the stream into a failed state.
  int overflow(int c) override { return traits_type::not_eof(c); }
};

}  // namespace

std::string ModeName(Mode mode) {
  switch (mode) {
    case Mode::Rockey: return "Rockey";
    case Mode::Pro: return "Pro";
    case Mode::Newbie: return "Newbie";
    case Mode::CustomRoom: return "CustomRoom";
    case Mode::None: return "None";
  }
  // Reached only by a value outside the enumeration. The switch has no default, which lets the
  // compiler warn when a new mode is not handled.
  return "None";
}

// Builds the line from TermsOf, where an amount of 0 or less reads as none. For None with 2 rounds
// and a prize of 50 "gd" it gives "None: 2 rounds, no entry fee, prize 50 gold".
std::string ModeTerms(Mode mode, const std::optional<TitleConfiguration>& title) {
  const Terms t = TermsOf(mode, title);
  std::string text = ModeName(mode) + ": ";
  if (t.fromRoom) return text + "the room sets its rounds, entry fee and prize";
  text += std::to_string(t.rounds) + (t.rounds == 1 ? " round" : " rounds") + ", ";
  text += t.fee > 0 ? "entry fee " + Money(t.fee, t.feeCurrency) : std::string("no entry fee");
  text += t.prize > 0 ? ", prize " + Money(t.prize, t.prizeCurrency) : std::string(", no prize");
  return text;
}

VsComputerResult PlayVsComputer(const VsComputerOptions& options, std::ostream& out) {
  engine::WorldOptions worldOptions;
  worldOptions.seed = options.seed;
  worldOptions.systemLanguage = options.arabic ? "Arabic" : "English";
  engine::World world(worldOptions);
  // Declared before the stream that points at it, so it is destroyed after that stream.
  NullBuffer nowhere;
  std::ostream silent(&nowhere);
  // printLog overrides telling, even when telling asks for the result only.
  const Telling telling = options.printLog ? Telling::Verbose : options.telling;
  const bool tell = telling != Telling::Result;
  std::ostream& account = tell ? out : silent;
  account << ModeTerms(options.mode, options.title) << " (no backend here: no fee is taken, no prize paid)\n";
  // The transcript takes the log before the scenes start, so it sees their first lines.
  DuelTranscript::Forward forward;
  // In the other tellings forward stays empty. The lambda holds out by reference, which works
  // because the caller's stream outlives this call.
  if (telling == Telling::Verbose) forward = [&out](const std::string& line) { out << line << '\n'; };
  DuelTranscript transcript(world, account, forward, "the bot", "the computer");
  SetUp(world, options);
  // The bot's own seed follows the World's, apart from it, so each replays alike.
  DuelBot player(world, options.skill, options.seed ^ 0x9e3779b97f4a7c15ULL);
  RunDuel(world, player, transcript, options);
  const VsComputerResult result = ResultOf(transcript, player);
  if (tell) {
    transcript.WriteSummary(result.taps);
  } else if (result.decided) {
    // account is the silent stream in this branch, so the winner is written straight to out.
    out << "Winner: " << (result.playerWon ? transcript.Local().name : transcript.Opponent().name) << '\n';
  } else {
    out << "No result.\n";
  }
  if (!result.decided) out << "The duel was still undecided after " << options.maxSeconds << " s of play.\n";
  return result;
}

}  // namespace dustup::bot
