#include "services/relay/match_referee.h"

#include <algorithm>
#include <utility>

namespace dustup::services::relay {
namespace {

// The duel's calls, as the phones name them.
constexpr const char* kReady = "OpponentIsReady";
constexpr const char* kDraw = "OpponentWeaponDraw";
constexpr const char* kHit = "OpponentSingleSuccessfulShot";
constexpr const char* kMiss = "OpponentFailedShot";
constexpr const char* kTimedHit = "OpponentSuccessfulShot";
constexpr const char* kVerdict = "LethalHitVerdict";

// Where the attributes carry health and damage.
constexpr std::size_t kAttributeCount = 17;
constexpr std::size_t kHealthAttribute = 14;
constexpr std::size_t kDamageAttribute = 15;

}  // namespace

void MatchReferee::Start(MatchTerms terms, std::array<int, 2> actors, RefereeRules rules) {
  *this = MatchReferee();
  if (terms.fighters.size() != fighters_.size()) return;
  rules_ = rules;
  rounds_to_win_ = terms.rounds;
  for (std::size_t i = 0; i < fighters_.size(); ++i) {
    Fighter& fighter = fighters_[i];
    fighter.actor = actors[i];
    fighter.tally.player = terms.fighters[i].player;
    fighter.health = terms.fighters[i].health;
    fighter.damage = terms.fighters[i].damage;
    fighter.shot_credit = rules.fire_burst;
  }
  active_ = true;
}

int MatchReferee::IndexOf(int actor) const {
  for (std::size_t i = 0; i < fighters_.size(); ++i) {
    if (fighters_[i].actor == actor) return static_cast<int>(i);
  }
  return -1;
}

MatchReferee::Ruling MatchReferee::RemoteCall(int actor, std::int64_t view, const std::string& method,
                                              const nlohmann::json* args, std::int64_t now,
                                              std::int64_t stamp) {
  const int index = IndexOf(actor);
  if (!active_ || index < 0 || view != rules_.duel_view) return {};
  if (decided_) {
    // Who lost by a broken rule shoots nobody on the other phone any more.
    Ruling ruling;
    ruling.forward = index != breaker_ || method == kReady || method == kDraw;
    return ruling;
  }
  Fighter& fighter = fighters_[static_cast<std::size_t>(index)];
  if (method == kReady) {
    Ready(fighter, now);
    return {};
  }
  if (method == kDraw) return Draw(fighter, now);
  if (method == kHit) return Shot(index, true, now, stamp);
  if (method == kMiss) return Shot(index, false, now, stamp);
  if (method == kTimedHit) return TimedHit(index, now, stamp);
  if (method == kVerdict) return Verdict(index, args);
  return {};
}

void MatchReferee::CorrectAttributes(int actor, std::int64_t view, nlohmann::json& args) const {
  const int index = IndexOf(actor);
  if (!active_ || index < 0 || view != rules_.attributes_view || !args.is_array() ||
      args.size() != kAttributeCount) {
    return;
  }
  const Fighter& fighter = fighters_[static_cast<std::size_t>(index)];
  args[kHealthAttribute] = static_cast<int>(fighter.health);
  args[kDamageAttribute] = fighter.damage;
}

void MatchReferee::Ready(Fighter& fighter, std::int64_t now) {
  // A second word of readiness in a round being played changes nothing.
  if (bell_at_ && round_result_ < 0 && !fighter.awaiting_bell) return;
  fighter.awaiting_bell = true;
  fighter.drawn = false;
  if (!fighters_[0].awaiting_bell || !fighters_[1].awaiting_bell) return;
  // Both are ready: the countdown runs on both phones and the bell rings after it.
  CloseRound();
  bell_at_ = now + rules_.countdown_ms;
  for (Fighter& each : fighters_) each.awaiting_bell = false;
}

std::optional<std::string> MatchReferee::MayShoot(const Fighter& fighter, std::int64_t now) const {
  if (fighter.awaiting_bell || !bell_at_ || now < *bell_at_ - rules_.slack_ms) return "shot before the bell";
  if (!fighter.drawn) return "shot before drawing";
  return std::nullopt;
}

MatchReferee::Ruling MatchReferee::Draw(Fighter& fighter, std::int64_t now) {
  if (fighter.awaiting_bell || !bell_at_ || now < *bell_at_ - rules_.slack_ms) {
    return Break(IndexOf(fighter.actor), "drew before the bell");
  }
  fighter.drawn = true;
  return {};
}

MatchReferee::Ruling MatchReferee::Shot(int index, bool hit, std::int64_t now, std::int64_t stamp) {
  Fighter& shooter = fighters_[static_cast<std::size_t>(index)];
  if (auto rule = MayShoot(shooter, now)) return Break(index, *rule);
  if (rules_.fire_interval_ms > 0) {
    const double earned = static_cast<double>(now - shooter.credit_at) / static_cast<double>(rules_.fire_interval_ms);
    shooter.shot_credit = std::min<double>(rules_.fire_burst, shooter.shot_credit + earned);
    shooter.credit_at = now;
    if (shooter.shot_credit < 1.0) return Break(index, "fired faster than the gun");
    shooter.shot_credit -= 1.0;
  }
  ++shooter.tally.shots;
  if (!hit) return {};
  // Every hit is one shot, so hits never pass shots; each takes the shooter's own damage.
  ++shooter.tally.hits;
  shooter.tally.damage_dealt += shooter.damage;
  Fighter& target = fighters_[static_cast<std::size_t>(1 - index)];
  target.health -= shooter.damage;
  if (target.health <= 0 && !shooter.lethal_at) shooter.lethal_at = stamp;
  return {};
}

MatchReferee::Ruling MatchReferee::TimedHit(int index, std::int64_t now, std::int64_t stamp) {
  Fighter& shooter = fighters_[static_cast<std::size_t>(index)];
  if (auto rule = MayShoot(shooter, now)) return Break(index, *rule);
  // A round has one timed hit a fighter; a second is the same shot again.
  if (shooter.timed_hit) return {};
  shooter.timed_hit = stamp;
  const int before = round_result_;
  EvaluateRound();
  Ruling ruling;
  ruling.rounds_changed = round_result_ != before;
  return ruling;
}

void MatchReferee::EvaluateRound() {
  const auto& a = fighters_[0].timed_hit;
  const auto& b = fighters_[1].timed_hit;
  if (a && b) {
    round_result_ = *a == *b ? 2 : (*a < *b ? 0 : 1);
  } else if (a) {
    round_result_ = 0;
  } else if (b) {
    round_result_ = 1;
  }
}

void MatchReferee::CloseRound() {
  if (round_result_ == 0 || round_result_ == 1) {
    Fighter& winner = fighters_[static_cast<std::size_t>(round_result_)];
    ++winner.tally.rounds;
    const std::int64_t took = *winner.timed_hit - bell_at_.value_or(*winner.timed_hit);
    const std::int64_t ms = took < 0 ? 0 : took;
    if (winner.tally.fastest_round_ms < 0 || ms < winner.tally.fastest_round_ms) {
      winner.tally.fastest_round_ms = ms;
    }
  }
  round_result_ = -1;
  for (Fighter& fighter : fighters_) fighter.timed_hit.reset();
}

std::array<int, 2> MatchReferee::Rounds() const {
  std::array<int, 2> rounds{fighters_[0].tally.rounds, fighters_[1].tally.rounds};
  if (round_result_ == 0 || round_result_ == 1) ++rounds[static_cast<std::size_t>(round_result_)];
  return rounds;
}

MatchReferee::Ruling MatchReferee::Verdict(int index, const nlohmann::json* args) {
  // Only the master client decides crossing lethal hits, and only among those made.
  if (index != 0) return Break(index, "a verdict from the non-master");
  if (args == nullptr || args->size() != 1 || !(*args)[0].is_number_integer()) {
    return Break(index, "a verdict the hits do not bear out");
  }
  const int named = (*args)[0].get<int>() == 1 ? 0 : 1;
  if (!fighters_[static_cast<std::size_t>(named)].lethal_at) {
    return Break(index, "a verdict the hits do not bear out");
  }
  Decide(named, "lethal_hit");
  Ruling ruling;
  ruling.decided = true;
  return ruling;
}

bool MatchReferee::DecideOnLeave() {
  if (!active_ || decided_) return false;
  const auto& a = fighters_[0].lethal_at;
  const auto& b = fighters_[1].lethal_at;
  if (!a && !b) return false;
  Decide(a && (!b || *a <= *b) ? 0 : 1, "lethal_hit");
  return true;
}

MatchReferee::Ruling MatchReferee::Break(int index, std::string rule) {
  Decide(1 - index, "rule");
  breaker_ = index;
  Ruling ruling;
  ruling.forward = false;
  ruling.broken_rule = std::move(rule);
  ruling.decided = true;
  return ruling;
}

void MatchReferee::Decide(int winner, std::string how) {
  CloseRound();
  decided_ = true;
  winner_ = fighters_[static_cast<std::size_t>(winner)].tally.player;
  how_ = std::move(how);
}

std::vector<MatchReferee::Tally> MatchReferee::Tallies() const {
  return {fighters_[0].tally, fighters_[1].tally};
}

}  // namespace dustup::services::relay
