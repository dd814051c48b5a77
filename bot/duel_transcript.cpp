/*
 * Tells one duel as time-stamped lines by comparing what the game shows after a frame with what
 * was remembered from the frame before. The constructor takes over the World's log sink, and
 * OnLogLine counts shots there while a frame runs. AfterFrame then finds the referee, and Watch
 * settles those shots against the change in health and reports whatever else is new. One-time
 * events are held back by flags that are not reset, so an object serves one duel. WriteSummary
 * reads the totals that the earlier calls left behind.
 */
#include "bot/duel_transcript.h"

#include <algorithm>
#include <cstdio>

#include "duel/game_transition_manager.h"
#include "duel/network_game_manager.h"
#include "duel_net/players_values_sync.h"
#include "menu/ui_manager.h"
#include "platform/engine/ui.h"

namespace dustup::bot {

namespace {

// The log lines a shot leaves: the local player's gun going off and the body part it
// hit, the computer opponent pulling its trigger, another phone's hit arriving.
constexpr std::string_view kLocalShot = "ShotShot";
constexpr std::string_view kLocalHitPart = "Valid Shot! ";
constexpr std::string_view kComputerShot = "AIShootingBalancer";
constexpr std::string_view kRemoteHit = "OpponentSingleSuccessfulShot: ";

// Comparing from position 0 is valid for a line shorter than the prefix as well: it is clamped to
// the line's length and simply compares unequal.
bool StartsWith(const std::string& line, std::string_view prefix) { return line.compare(0, prefix.size(), prefix) == 0; }

bool Shown(const engine::Ref<engine::GameObject>& object) { return object && object->activeInHierarchy(); }

std::string LabelText(const engine::Ref<engine::Text>& label) { return label ? label->text : std::string(); }

std::string ShownLabel(const engine::Ref<engine::GameObject>& object) {
  if (!Shown(object)) return {};
  const auto* label = object->GetComponent<engine::Text>();
  return label ? label->text : std::string();
}

// %g drops trailing zeros, so 100.0f prints as "100" and 12.5f as "12.5".
std::string Amount(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
  return text;
}

// Health as the health bar shows it: a fighter who fell has none left, not less.
std::string Health(const DuelTranscript::Fighter& f) {
  // A fighter at -10 of 100 reads "0/100"; the stored health keeps its negative value.
  return Amount(std::max(f.health, 0.0f)) + "/" + Amount(f.fullHealth);
}

}  // namespace

DuelTranscript::DuelTranscript(engine::World& world, std::ostream& out, Forward forward, std::string localRole,
                               std::string opponentRole)
    : world_(world), out_(out), forward_(std::move(forward)), local_role_(std::move(localRole)),
      opponent_role_(std::move(opponentRole)) {
  // The sink holds `this`, so the transcript must stay at one address while it is installed; the
  // deleted copy operations see to that.
  world_.log().SetSink([this](const std::string& line) { OnLogLine(line); });
}

// Clears the sink so that a later log line does not call into a destroyed object. The World must
// therefore still exist here, and a sink set before this one is not put back.
DuelTranscript::~DuelTranscript() { world_.log().SetSink({}); }

void DuelTranscript::OnLogLine(const std::string& line) {
  // Forwarding comes before the matching, so a line reaches `forward_` whether or not the
  // transcript has a use for it.
  if (forward_) forward_(line);
  if (line == kLocalShot) {
    ++local_shots_pending_;
  } else if (StartsWith(line, kLocalHitPart)) {
    // "Valid Shot! Head" would leave "Head". A second such line in the same frame replaces the
    // first.
    local_hit_part_ = line.substr(kLocalHitPart.size());
  } else if (line == kComputerShot || StartsWith(line, kRemoteHit)) {
    // Another phone's misses leave no line on this one: only its hits are counted.
    ++opponent_shots_pending_;
  }
}

void DuelTranscript::Event(const std::string& text) {
  char time[32];
  // The width of 7 keeps the columns aligned: 3.5 becomes "  3.500 s". The time is `now_`, which
  // AfterFrame moves on only while there is a referee.
  std::snprintf(time, sizeof time, "%7.3f s  ", now_);
  // Flushed line by line: a person or a script watching a real-time run sees it as it plays.
  out_ << time << text << std::endl;
}

std::string DuelTranscript::Named(const Fighter& fighter, const std::string& role) const {
  return role.empty() ? fighter.name : fighter.name + " (" + role + ")";
}

void DuelTranscript::AfterFrame() {
  engine::World::Scope scope(world_);
  const NetworkGameManager* referee = NetworkGameManager::instance();
  if (!referee) {
    // Shots logged while no referee exists are dropped; otherwise they would be settled against
    // the health of a duel they do not belong to.
    local_shots_pending_ = opponent_shots_pending_ = 0;
    // Without a result, a missing referee is just the time before the duel, so nothing is
    // reported. The line carries the time of the last frame that had a referee, as `now_` is not
    // updated on this path.
    if (decided_ && !back_at_menu_) {
      back_at_menu_ = true;
      Event("Back at the menu");
    }
    return;
  }
  // Set on the first frame with a referee and kept from then on. Being optional, it can tell a
  // start at time 0 from no start yet.
  if (!start_) start_ = world_.Time();
  now_ = world_.Time() - *start_;
  Watch(*referee);
}

void DuelTranscript::Watch(const NetworkGameManager& referee) {
  // The referee takes the fighters at its start, a frame after the scene is built, and
  // writes their names once their avatars stand; the ready button never comes sooner.
  const bool named = !LabelText(referee.P1NameText).empty() && !LabelText(referee.P2NameText).empty();
  // This gate holds only until the introduction has been written. Afterwards a name label that
  // goes empty or a hidden ready button no longer stops the watching.
  if (!seen_referee_ && (referee.FullLocalPlayerHealth <= 0.0f || !(named || Shown(referee.ReadyButton)))) return;
  local_.fullHealth = referee.FullLocalPlayerHealth;
  opponent_.fullHealth = referee.FullOpponentPlayerHealth;
  if (!seen_referee_) {
    seen_referee_ = true;
    local_.name = LabelText(referee.P1NameText);
    opponent_.name = LabelText(referee.P2NameText);
    if (local_.name.empty()) local_.name = "The player";
    if (opponent_.name.empty()) opponent_.name = "The opponent";
    // These are the baselines for WatchShots, which runs later in this same call and so sees a
    // loss of 0 on the first frame.
    local_.health = referee.LocalPlayerHealth;
    opponent_.health = referee.OpponentPlayerHealth;
    Event(Named(local_, local_role_) + " faces " + Named(opponent_, opponent_role_) + ", " +
          Health(local_) + " against " + Health(opponent_) + " health");
  }
  // The order here is the order of the lines within one frame. Draws come before shots, and shots
  // before the result, so the deciding hit is told before the win it brings.
  WatchLabels(referee);
  WatchReadiness(referee);
  WatchDraws(referee);
  WatchShots(referee);
  WatchResult(referee);
}

void DuelTranscript::WatchLabels(const NetworkGameManager& referee) {
  const std::string banner = referee.RoundsNumberText && referee.RoundsNumberText->gameObject().activeInHierarchy()
                                 ? referee.RoundsNumberText->text
                                 : std::string();
  // A text is told when it differs from the one of the previous frame. Hidden labels read as empty
  // and are stored too, so the same banner is told again if it vanishes and comes back.
  if (!banner.empty() && banner != banner_) {
    Event("Banner \"" + banner + "\" (the match has " + std::to_string(referee.MatchRoundsLimit) + " round" +
          (referee.MatchRoundsLimit == 1 ? "" : "s") + ")");
  }
  banner_ = banner;
  const UIManager* ui = UIManager::instance();
  const std::string countdown = ui ? ShownLabel(ui->CountDownTextObject) : std::string();
  if (!countdown.empty() && countdown != countdown_) Event("Countdown \"" + countdown + "\"");
  countdown_ = countdown;
  // The flag latches, so the bell is told once even though GameIsActive may stay true for many
  // frames.
  if (!bell_ && referee.GameIsActive) {
    bell_ = true;
    Event("The bell rings: draw!");
  }
}

// Three independent latches: each event is written the first time its condition is seen, in
// whichever frame that is, and a condition that later turns false changes nothing.
void DuelTranscript::WatchReadiness(const NetworkGameManager& referee) {
  if (!ready_button_ && Shown(referee.ReadyButton)) {
    ready_button_ = true;
    Event("The ready button shows");
  }
  if (!local_ready_ && referee.IsLocalPlayerReady) {
    local_ready_ = true;
    Event(local_.name + " is ready");
  }
  if (!opponent_ready_ && referee.IsOpponentPlayerReady) {
    opponent_ready_ = true;
    Event(opponent_.name + " is ready");
  }
}

void DuelTranscript::WatchDraws(const NetworkGameManager& referee) {
  const GameTransitionManager* transition = GameTransitionManager::instance();
  if (!local_drew_ && transition && transition->WeaponDrawen) {
    local_drew_ = true;
    Event(local_.name + " draws");
  }
  if (opponent_drew_) return;
  // The first avatar with a visible weapon hand settles it; the break keeps a second one from
  // writing the same event again.
  for (const PlayersValuesSync* avatar : referee.OpponentAvatars()) {
    if (!Shown(avatar->OpponentWeaponHand)) continue;
    opponent_drew_ = true;
    Event(opponent_.name + " draws");
    break;
  }
}

// Joins two sources: the log says how many shots were fired during the frame, the health says how
// much was lost. If two local shots are pending and the opponent goes from 100 to 75, the first is
// told as a miss and the second as a hit for 25.
void DuelTranscript::WatchShots(const NetworkGameManager& referee) {
  const float opponentLost = opponent_.health - referee.OpponentPlayerHealth;
  const float localLost = local_.health - referee.LocalPlayerHealth;
  // Stored before the events are written, so that Health() in their text shows what is left after
  // the hit, and the next frame measures from here.
  opponent_.health = referee.OpponentPlayerHealth;
  local_.health = referee.LocalPlayerHealth;
  for (; local_shots_pending_ > 0; --local_shots_pending_) {
    ++local_.shots;
    // The whole loss of the frame goes to the last pending shot. No loss, or a rise in health,
    // makes that one a miss too.
    const bool hit = local_shots_pending_ == 1 && opponentLost > 0.0f;
    if (!hit) {
      Event(local_.name + " fires and misses");
      continue;
    }
    ++local_.hits;
    const std::string part = local_hit_part_.empty() ? "" : " in the " + local_hit_part_;
    Event(local_.name + " fires and hits " + opponent_.name + part + " for " + Amount(opponentLost) + ": " +
          opponent_.name + " " + Health(opponent_));
  }
  // Cleared even when no shot was pending, so that a body part cannot attach itself to a hit in a
  // later frame.
  local_hit_part_.clear();
  for (; opponent_shots_pending_ > 0; --opponent_shots_pending_) {
    ++opponent_.shots;
    const bool hit = opponent_shots_pending_ == 1 && localLost > 0.0f;
    if (!hit) {
      Event(opponent_.name + " fires and misses");
      continue;
    }
    ++opponent_.hits;
    Event(opponent_.name + " fires and hits " + local_.name + " for " + Amount(localLost) + ": " + local_.name + " " +
          Health(local_));
  }
}

void DuelTranscript::WatchResult(const NetworkGameManager& referee) {
  // The winner and the time are copied on the first finished frame, because WriteSummary and the
  // accessors may be asked after the referee is gone.
  if (!decided_ && referee.GameIsFinished) {
    decided_ = true;
    decided_at_ = now_;
    local_won_ = referee.LocalPlayerWon;
    Event((local_won_ ? local_.name : opponent_.name) + " wins");
  }
  if (!decided_ || prize_told_) return;
  const std::string prize = LabelText(referee.prizeText);
  const bool silver = Shown(referee.SilverIcon), gold = Shown(referee.GoldIcon);
  // The prize is retried frame after frame until both its text and one of the icons are there. If
  // both icons show, silver is named.
  if (prize.empty() || (!silver && !gold)) return;
  prize_told_ = true;
  Event("The result screen shows the prize " + prize + (silver ? " silver" : " gold"));
}

// Can be called at any point: without a result it says so and still gives health and shots as last
// counted. A negative `taps` leaves out the part about the screen.
void DuelTranscript::WriteSummary(int taps) const {
  if (!decided_) {
    out_ << "No result.\n";
  } else {
    char time[32];
    std::snprintf(time, sizeof time, "%.3f", decided_at_);
    const bool localWon = local_won_;
    out_ << "Winner: " << Named(localWon ? local_ : opponent_, localWon ? local_role_ : opponent_role_) << " after "
         << time << " s\n";
  }
  out_ << "Final health: " << local_.name << " " << Health(local_) << ", " << opponent_.name << " "
       << Health(opponent_) << '\n';
  out_ << "Shots: " << local_.name << " " << local_.shots << " fired, " << local_.hits << " hit";
  if (taps >= 0) out_ << " (" << taps << (taps == 1 ? " tap" : " taps") << " on the screen)";
  out_ << "; " << opponent_.name << " " << opponent_.shots << " fired, " << opponent_.hits << " hit\n";
}

}  // namespace dustup::bot
