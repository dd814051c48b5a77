/*
 * Registers the handlers that read and write a player's statistics and read leaderboards. Each
 * request is decoded with Read, its fields go to one core call along with the ticket, and Answer
 * receives the outcome with a function that builds the matching result message. Both leaderboard
 * routes get the same entry type from the core, so they share one ToMessages overload.
 */
#include "services/backend/http/backend_api.h"
#include "services/backend/http/message_conversion.h"

namespace dustup::services::backend::http {

namespace wire = protocol::backend::http;
namespace m = protocol::backend::messages;
using namespace conversion;

void AddStatisticsRoutes(ApiRouter& router, BackendCore& core) {
  router.Add(wire::kGetPlayerStatistics, [&core](const ApiCall& call) {
    auto request = Read<m::GetPlayerStatisticsRequest>(call);
    return Answer(core.GetStatistics(call.ticket, request.StatisticNames),
                  [](const std::vector<StatisticValue>& values) {
                    return m::GetPlayerStatisticsResult{ToMessages(values)};
                  });
  });
  router.Add(wire::kUpdatePlayerStatistics, [&core](const ApiCall& call) {
    auto request = Read<m::UpdatePlayerStatisticsRequest>(call);
    // ToCore unpacks the message into the list of values the core takes; nothing from the outcome
    // is copied into the reply.
    return Answer(core.UpdateStatistics(call.ticket, ToCore(request)),
                  [](const Done&) { return m::UpdatePlayerStatisticsResult{}; });
  });
  router.Add(wire::kGetLeaderboard, [&core](const ApiCall& call) {
    auto request = Read<m::GetLeaderboardRequest>(call);
    return Answer(core.GetLeaderboard(call.ticket, request.StatisticName, request.StartPosition,
                                      request.MaxResultsCount),
                  [](const std::vector<LeaderboardEntry>& entries) {
                    return m::GetLeaderboardResult{ToMessages(entries)};
                  });
  });
  router.Add(wire::kGetLeaderboardAroundPlayer, [&core](const ApiCall& call) {
    auto request = Read<m::GetLeaderboardAroundPlayerRequest>(call);
    // The ticket says who asks, while PlayFabId from the request names the player to centre on, so
    // the two can differ.
    return Answer(core.GetLeaderboardAroundPlayer(call.ticket, request.StatisticName,
                                                  request.PlayFabId, request.MaxResultsCount),
                  [](const std::vector<LeaderboardEntry>& entries) {
                    return m::GetLeaderboardAroundPlayerResult{ToMessages(entries)};
                  });
  });
}

}  // namespace dustup::services::backend::http
