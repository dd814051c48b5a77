/*
 * Holds each board twice: ranked gives order and positions, and by_player finds a player's current
 * entry, which is needed to take it out of ranked. Both must hold the same entries. Players are
 * known inside by a slot, an index into the parallel vectors of ids, names and sequence numbers,
 * and Rows turns slots back into ids and names. Writers lock mutex_ exclusively and readers share
 * it; the private helpers take no lock and rely on the caller's.
 */
#include "services/backend/leaderboards.h"

#include <algorithm>
#include <mutex>

namespace dustup::services::backend {

// Finds the player's slot or appends one. The new index is the old size of ids_, so all four
// vectors must grow together. Sequence numbers start at 0, which lets any positive one pass the
// checks.
std::uint32_t Leaderboards::Slot(const std::string& player_id) {
  auto [it, added] = slots_.emplace(player_id, static_cast<std::uint32_t>(ids_.size()));
  if (added) {
    ids_.push_back(player_id);
    names_.emplace_back();
    name_seqs_.push_back(0);
    removed_seqs_.push_back(0);
  }
  return it->second;
}

const Leaderboards::Board* Leaderboards::Find(std::string_view board) const {
  auto found = boards_.find(board);
  return found == boards_.end() ? nullptr : &found->second;
}

// Everything is discarded first, including remembered removals and slot numbers, so no slot from
// before may be used afterwards.
void Leaderboards::Replace(const std::vector<Standing>& standings, std::int64_t through) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  boards_.clear();
  slots_.clear();
  ids_.clear();
  names_.clear();
  name_seqs_.clear();
  removed_seqs_.clear();
  std::map<std::string, std::vector<RankedBoard::Entry>> entries;
  for (const Standing& standing : standings) {
    const std::uint32_t slot = Slot(standing.player_id);
    names_[slot] = standing.display_name;
    // Names count as current up to the snapshot, so a rename with a sequence number at or below
    // through is ignored.
    name_seqs_[slot] = through;
    RankedBoard::Entry entry{standing.value, standing.seq, slot};
    entries[standing.board].push_back(entry);
    boards_[standing.board].by_player[slot] = entry;
  }
  // Entries are gathered per board and handed over in one go instead of being inserted one at a
  // time.
  for (auto& [name, list] : entries) boards_[name].ranked.Assign(std::move(list));
}

void Leaderboards::Set(const std::string& board, const std::string& player_id,
                       const std::string& display_name, std::int32_t value, std::int64_t seq) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  const std::uint32_t slot = Slot(player_id);
  // The write predates the player's removal and arrived late; applying it would bring the standing
  // back.
  if (seq <= removed_seqs_[slot]) return;
  // The name is judged apart from the value: it may be newer even when the standing below turns
  // out to be old.
  if (seq > name_seqs_[slot]) {
    names_[slot] = display_name;
    name_seqs_[slot] = seq;
  }
  auto found = boards_.find(board);
  if (found == boards_.end()) found = boards_.emplace(board, Board{}).first;
  Board& target = found->second;
  auto [held, fresh] = target.by_player.try_emplace(slot);
  if (!fresh) {
    // A later write already applied wins; the store orders writes by their sequence.
    if (held->second.seq >= seq) return;
    // The old entry must leave ranked before held is overwritten, since held is the only record of
    // what to erase.
    target.ranked.Erase(held->second);
  }
  held->second = RankedBoard::Entry{value, seq, slot};
  target.ranked.Insert(held->second);
}

void Leaderboards::RemovePlayer(const std::string& player_id, std::int64_t seq) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  // Creates a slot even for an unknown player, so the removal is remembered. If removal 12 arrives
  // before a write numbered 10, that write is dropped later, while 13 is accepted.
  const std::uint32_t slot = Slot(player_id);
  if (seq <= removed_seqs_[slot]) return;
  removed_seqs_[slot] = seq;
  for (auto& [name, board] : boards_) {
    auto held = board.by_player.find(slot);
    // A standing reached after the removal stays.
    if (held == board.by_player.end() || held->second.seq > seq) continue;
    board.ranked.Erase(held->second);
    board.by_player.erase(held);
  }
}

void Leaderboards::SetDisplayName(const std::string& player_id, const std::string& display_name,
                                  std::int64_t seq) {
  std::unique_lock<std::shared_mutex> lock(mutex_);
  auto slot = slots_.find(player_id);
  // A player on no board shows no name; his next standing brings it.
  if (slot == slots_.end() || seq <= name_seqs_[slot->second]) return;
  names_[slot->second] = display_name;
  name_seqs_[slot->second] = seq;
}

// Positions count up from start and are zero-based, like the rank in Around.
std::vector<LeaderboardEntry> Leaderboards::Rows(const Board& board, std::int64_t start,
                                                 std::int64_t count) const {
  std::vector<LeaderboardEntry> rows;
  std::int64_t position = start;
  for (const RankedBoard::Entry& entry : board.ranked.Range(start, count)) {
    rows.push_back({ids_[entry.player], names_[entry.player], static_cast<int>(position++),
                    entry.value});
  }
  return rows;
}

std::vector<LeaderboardEntry> Leaderboards::Top(std::string_view board, std::int64_t start,
                                                int count) const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  const Board* found = Find(board);
  // An unknown board reads as an empty one here, whereas Around answers nullopt.
  if (found == nullptr) return {};
  return Rows(*found, start, count);
}

std::optional<std::vector<LeaderboardEntry>> Leaderboards::Around(std::string_view board,
                                                                  const std::string& player_id,
                                                                  int max_count) const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  const Board* found = Find(board);
  auto slot = slots_.find(player_id);
  if (found == nullptr || slot == slots_.end()) return std::nullopt;
  auto held = found->by_player.find(slot->second);
  if (held == found->by_player.end()) return std::nullopt;
  const std::int64_t rank = found->ranked.RankOf(held->second);
  // For max_count 5 the player has 4 others, 2 wanted on each side. With an odd number the extra
  // one goes behind: 3 gives 1 ahead and 2 behind.
  const std::int64_t others = max_count - 1;
  // Centre the player; a short side gives its room to the other.
  std::int64_t want_ahead = others / 2;
  std::int64_t want_behind = others - want_ahead;
  const std::int64_t have_ahead = rank;
  const std::int64_t have_behind = found->ranked.Size() - 1 - rank;
  // The last of 10 players has rank 9 and nobody behind, so 2 ahead becomes 4 and the rows are
  // positions 5 to 9. If both sides are short, the wishes grow past what exists and the minimums
  // below cut them back to the whole board.
  if (have_behind < want_behind) want_ahead += want_behind - have_behind;
  if (have_ahead < want_ahead) want_behind += want_ahead - have_ahead;
  const std::int64_t take_ahead = std::min(have_ahead, want_ahead);
  const std::int64_t take_behind = std::min(have_behind, want_behind);
  return Rows(*found, rank - take_ahead, take_ahead + 1 + take_behind);
}

std::int64_t Leaderboards::Size(std::string_view board) const {
  std::shared_lock<std::shared_mutex> lock(mutex_);
  const Board* found = Find(board);
  return found == nullptr ? 0 : found->ranked.Size();
}

}  // namespace dustup::services::backend
