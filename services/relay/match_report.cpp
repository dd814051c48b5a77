/*
 * Turns room events into match reports and hands them to the configured sink. Each entry point
 * first checks that a sink is set and the room holds exactly two players, then fills the common
 * fields through Describe and adds its own. Verdicts and round counts are taken only from the
 * master client, and malformed ones are dropped without a reply.
 */
#include "services/relay/match_report.h"

#include <charconv>

#include "services/relay/relay_context.h"
#include "services/relay/room.h"

namespace dustup::services::relay {
namespace {

constexpr std::size_t kMatchPlayers = 2;
constexpr const char* kVerdictMethod = "LethalHitVerdict";

// The whole text has to be a non-negative number: "3" passes, while "", "3a", " 3" and "-1" fail.
// `out` may already be written when this returns false, so callers must drop it then.
bool ReadCount(const std::map<std::string, std::string>& values, const char* key, int& out) {
  auto found = values.find(key);
  if (found == values.end()) return false;
  const std::string& text = found->second;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
  return error == std::errc() && end == text.data() + text.size() && out >= 0;
}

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
  return report;
}

void MatchReporter::Entered(const Room& room) const {
  if (!Reporting(room)) return;
  ctx_.options.match_report(Describe(room, MatchReport::Kind::Formed));
}

// Has to be called while the leaver is still a member; with one player left, Reporting turns the
// report away.
void MatchReporter::Leaving(const Room& room, const std::string& leaver) const {
  if (!Reporting(room)) return;
  MatchReport report = Describe(room, MatchReport::Kind::Left);
  report.leaver = leaver;
  ctx_.options.match_report(report);
}

void MatchReporter::RemoteCall(const Room& room, int sender_actor, const std::string& method,
                               const nlohmann::json* args) const {
  // Only the master client decides lethal hits; the other phone follows its word.
  if (method != kVerdictMethod || !Reporting(room) || sender_actor != room.MasterActor()) return;
  if (args == nullptr || args->size() != 1 || !(*args)[0].is_number_integer()) return;
  MatchReport report = Describe(room, MatchReport::Kind::Verdict);
  const bool master_won = (*args)[0].get<int>() == 1;
  // An argument of 1 names the first player and any other integer the second. Reporting has
  // checked for two members, so both indexes exist.
  report.winner = master_won ? report.players[0] : report.players[1];
  ctx_.options.match_report(report);
}

void MatchReporter::PropertiesSet(const Room& room, int sender_actor,
                                  const std::map<std::string, std::string>& changes) const {
  if (!Reporting(room) || sender_actor != room.MasterActor()) return;
  MatchReport report = Describe(room, MatchReport::Kind::Rounds);
  // Both counters must come in the same change; a change with only one of them produces no report.
  if (!ReadCount(changes, "P1", report.master_rounds) ||
      !ReadCount(changes, "P2", report.other_rounds)) {
    return;
  }
  ctx_.options.match_report(report);
}

}  // namespace dustup::services::relay
