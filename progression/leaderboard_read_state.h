#pragma once

#include <string>
#include <vector>

#include "platform/backend_client/backend_models.h"
#include "progression/leaderboard_manager.h"

namespace dustup {

// The two kinds of leaderboard the menu shows.
using LeaderboardType = LeaderboardManager::LeaderboardType;

// What the backend component knows of the leaderboard rows its reads have filled: which
// kind a pending read stands for, whether the Silver rows are still empty, whether the
// local player was found in each top list and whether the player's own row below a list
// has been filled. It also bounds the follow-up reads: each pass of the leaderboard step
// (one global "Kills" read) asks for the Silver top and for each of the player's own rows
// at most once, so a title whose Silver board stays empty, or whose board never holds the
// player, cannot make the reads repeat without end.
class LeaderboardReadState {
 public:
  LeaderboardType CurrentLeaderboardType = LeaderboardType::none;
  LeaderboardType CurrentLeaderboardTypePlayer = LeaderboardType::none;

  bool SilverRowsShown = false;
  bool LocalPlayerFoundKills = false;
  bool LocalPlayerFoundSilver = false;
  bool PlayerOutKillsShown = false;
  bool PlayerOutSilverShown = false;

  // A new pass: the global "Kills" read of the start-up chain or of a return to the menu.
  void BeginPass();
  // The rows of a top list arrived for `kind`.
  void TopRowsArrived(LeaderboardType kind, const std::vector<platform::PlayerLeaderboardEntry>& rows,
                      const std::string& localPlayerId);
  // What the leaderboard screen itself found, when the menu has one: it decides by the
  // rows it shows.
  void TakeScreenState(const LeaderboardManager& screen);
  // An entry of an around-the-player list that is the local player's own row.
  void PlayerRowShown(LeaderboardType kind);

  // The follow-ups of a top list, each at most once per pass; the caller reads what
  // is answered.
  bool ShouldReadSilverTop();
  LeaderboardType NextPlayerRowToRead();
  // After an around-the-player list: the Silver row, when still missing and not yet asked.
  bool ShouldReadSilverPlayerRow();

  static LeaderboardType TypeOf(const std::string& statisticName);

 private:
  bool silver_top_asked_ = false;
  bool kills_row_asked_ = false;
  bool silver_row_asked_ = false;
};

}  // namespace dustup
