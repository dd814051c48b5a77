/*
 * Keeps the flags that decide which leaderboard reads still have to follow a global "Kills" read.
 * BeginPass clears them, arriving rows or the screen's own state set them, and the asking methods
 * answer from them. Those asking methods also mark the read as asked, so a yes is given once per
 * pass and the caller has to act on it.
 */
#include "progression/leaderboard_read_state.h"

namespace dustup {

void LeaderboardReadState::BeginPass() {
  // The leaderboard screen is rebuilt with every menu load, so a pass starts from empty rows.
  SilverRowsShown = false;
  LocalPlayerFoundKills = LocalPlayerFoundSilver = false;
  PlayerOutKillsShown = PlayerOutSilverShown = false;
  silver_top_asked_ = kills_row_asked_ = silver_row_asked_ = false;
}

void LeaderboardReadState::TopRowsArrived(LeaderboardType kind,
                                          const std::vector<platform::PlayerLeaderboardEntry>& rows,
                                          const std::string& localPlayerId) {
  bool found = false;
  // An empty local id matches no row, not even one whose own id is empty.
  for (const auto& row : rows) found = found || (!localPlayerId.empty() && row.PlayFabId == localPlayerId);
  if (kind == LeaderboardType::Kills) {
    LocalPlayerFoundKills = found;
  } else if (kind == LeaderboardType::Silver) {
    SilverRowsShown = !rows.empty();
    LocalPlayerFoundSilver = found;
  }
}

void LeaderboardReadState::TakeScreenState(const LeaderboardManager& screen) {
  SilverRowsShown = !screen.IsSilverLeaderboardEmpty();
  LocalPlayerFoundKills = screen.LocalPlayerFoundKills;
  LocalPlayerFoundSilver = screen.LocalPlayerFoundSilver;
  // An unset reference counts as not shown; testing it first keeps it from being followed.
  PlayerOutKillsShown = screen.LeaderboardPlayerOutKills && screen.LeaderboardPlayerOutKills->activeSelf();
  PlayerOutSilverShown = screen.LeaderboardPlayerOutSilver && screen.LeaderboardPlayerOutSilver->activeSelf();
}

void LeaderboardReadState::PlayerRowShown(LeaderboardType kind) {
  if (kind == LeaderboardType::Kills) PlayerOutKillsShown = true;
  else if (kind == LeaderboardType::Silver) PlayerOutSilverShown = true;
}

bool LeaderboardReadState::ShouldReadSilverTop() {
  if (SilverRowsShown || silver_top_asked_) return false;
  silver_top_asked_ = true;
  return true;
}

LeaderboardType LeaderboardReadState::NextPlayerRowToRead() {
  // Kills goes first. While its row is missing but already asked for, the answer is none even if
  // the Silver row is missing too; ShouldReadSilverPlayerRow picks that one up after the
  // around-the-player list.
  if (!LocalPlayerFoundKills && !PlayerOutKillsShown) {
    if (kills_row_asked_) return LeaderboardType::none;
    kills_row_asked_ = true;
    return LeaderboardType::Kills;
  }
  if (!LocalPlayerFoundSilver && !PlayerOutSilverShown && !silver_row_asked_) {
    silver_row_asked_ = true;
    return LeaderboardType::Silver;
  }
  return LeaderboardType::none;
}

bool LeaderboardReadState::ShouldReadSilverPlayerRow() {
  if (LocalPlayerFoundSilver || PlayerOutSilverShown || silver_row_asked_) return false;
  silver_row_asked_ = true;
  return true;
}

LeaderboardType LeaderboardReadState::TypeOf(const std::string& statisticName) {
  if (statisticName == "Kills") return LeaderboardType::Kills;
  if (statisticName == "Silver") return LeaderboardType::Silver;
  return LeaderboardType::none;
}

}  // namespace dustup
