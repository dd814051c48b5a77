#include "services/relay/match_report.h"

#include "services/log/structured_log.h"
#include "services/relay/relay_context.h"
#include "services/relay/room.h"

namespace dustup::services::relay {
namespace {

constexpr std::size_t kMatchPlayers = 2;

}  // namespace

bool MatchReporter::Reporting(const Room& room) const {
  return ctx_.options.match_report && room.members().size() == kMatchPlayers;
}

MatchReport MatchReporter::Describe(const Room& room, MatchReport::Kind kind) const {
  MatchReport report;
  report.kind = kind;
  report.room = room.name();
  for (const Member& member : room.members()) report.players.push_back(member.user_id);
  report.properties = room.settings().properties;
  report.scene = room.scene();
  if (room.referee().Active()) report.tallies = room.referee().Tallies();
  return report;
}

void MatchReporter::Entered(Room& room) const {
  if (!Reporting(room)) return;
  std::vector<std::string> players;
  for (const Member& member : room.members()) players.push_back(member.user_id);
  std::optional<MatchTerms> terms;
  if (ctx_.options.match_terms) terms = ctx_.options.match_terms(players, room.settings().properties);
  if (terms) {
    room.referee().Start(std::move(*terms), {room.members()[0].actor, room.members()[1].actor},
                         ctx_.options.referee);
  } else {
    room.referee() = MatchReferee();
    ctx_.Log(StructuredLine("match_unrefereed", {{"room", room.name()}}));
  }
  // A refereed match is told with its (empty) tallies from the start.
  ctx_.options.match_report(Describe(room, MatchReport::Kind::Formed));
}

void MatchReporter::Leaving(Room& room, const std::string& leaver) const {
  if (!Reporting(room)) return;
  // A lethal hit whose verdict never came still stands; the leaving player cannot undo it.
  if (room.referee().DecideOnLeave()) ReportVerdict(room, {}, -1);
  MatchReport report = Describe(room, MatchReport::Kind::Left);
  report.leaver = leaver;
  ctx_.options.match_report(report);
  room.referee() = MatchReferee();
}

bool MatchReporter::RemoteCall(Room& room, int sender_actor, std::int64_t view, const std::string& method,
                               const nlohmann::json* args, std::int64_t stamp) const {
  if (!Reporting(room) || !room.referee().Active()) return true;
  MatchReferee::Ruling ruling =
      room.referee().RemoteCall(sender_actor, view, method, args, ctx_.clock.NowMillis(), stamp);
  if (ruling.broken_rule) {
    ReportVerdict(room, *ruling.broken_rule, sender_actor);
  } else if (ruling.decided) {
    ReportVerdict(room, {}, -1);
  } else if (ruling.rounds_changed) {
    ReportRounds(room);
  }
  return ruling.forward;
}

void MatchReporter::CorrectAttributes(const Room& room, int sender_actor, std::int64_t view,
                                      nlohmann::json& args) const {
  if (Reporting(room)) room.referee().CorrectAttributes(sender_actor, view, args);
}

void MatchReporter::ReportVerdict(const Room& room, const std::string& rule, int breaker) const {
  MatchReport report = Describe(room, MatchReport::Kind::Verdict);
  report.winner = room.referee().winner();
  report.how = room.referee().how();
  report.rule = rule;
  if (!rule.empty()) {
    const Member* member = room.FindActor(breaker);
    ctx_.Log(StructuredLine("rule_broken", {{"room", room.name()},
                                            {"player", member != nullptr ? member->user_id : std::string()},
                                            {"rule", rule}}));
  }
  ctx_.options.match_report(report);
}

void MatchReporter::ReportRounds(const Room& room) const {
  MatchReport report = Describe(room, MatchReport::Kind::Rounds);
  const std::array<int, 2> rounds = room.referee().Rounds();
  report.master_rounds = rounds[0];
  report.other_rounds = rounds[1];
  ctx_.options.match_report(report);
}

}  // namespace dustup::services::relay
