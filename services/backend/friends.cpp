/*
 * Keeps the friends list as one-way rows from a player to a friend. List, Add and Remove open
 * their own transaction on the store, while Has, Link and Unlink are the bare statements that Add
 * and Remove run inside theirs. Add and Remove check first and commit only after the change, so
 * each refusal returns without a commit.
 */
#include "services/backend/friends.h"

#include "services/backend/store.h"

namespace dustup::services::backend {

Friends::Friends(Store& store) : store_(store) {}

Result<std::vector<FriendInfo>> Friends::List(const std::string& player_id) {
  Store::Transaction transaction(store_, Store::Mode::Read);
  // The join leaves out entries whose account is gone, and an account without a name is listed
  // with an empty one. The friend id breaks ties between equal times, which keeps the order
  // stable.
  Statement rows = store_.Query(
      "SELECT f.friend_id, COALESCE(a.display_name, '') FROM friends f "
      "JOIN accounts a ON a.player_id = f.friend_id WHERE f.player_id = ? "
      "ORDER BY f.created_at, f.friend_id",
      player_id);
  std::vector<FriendInfo> friends;
  while (rows.Step()) friends.push_back({rows.Text(0), rows.Text(1)});
  return friends;
}

bool Friends::Has(const std::string& player_id, const std::string& friend_id) {
  return store_
      .Query("SELECT 1 FROM friends WHERE player_id = ? AND friend_id = ?", player_id, friend_id)
      .Step();
}

void Friends::Link(const std::string& player_id, const std::string& friend_id, TimePoint now) {
  // A row that clashes with an existing one is skipped without an error and the old row stays as
  // it is, so a caller that must report a duplicate asks Has first, as Add does.
  store_.Run("INSERT OR IGNORE INTO friends(player_id, friend_id, created_at) VALUES (?, ?, ?)",
             player_id, friend_id, ToUnixMillis(now));
}

void Friends::Unlink(const std::string& player_id, const std::string& friend_id) {
  store_.Run("DELETE FROM friends WHERE player_id = ? AND friend_id = ?", player_id, friend_id);
}

Result<Done> Friends::Add(const std::string& player_id, const std::string& friend_id,
                          TimePoint now) {
  if (friend_id == player_id) {
    return MakeError(ErrorCode::InvalidArgument, "a player cannot befriend himself");
  }
  // The write transaction opens before the checks, so they and the insert belong to one unit of
  // work.
  Store::Transaction transaction(store_, Store::Mode::Write);
  if (!store_.Query("SELECT 1 FROM accounts WHERE player_id = ?", friend_id).Step()) {
    return MakeError(ErrorCode::AccountNotFound, "no such account");
  }
  if (Has(player_id, friend_id)) {
    return MakeError(ErrorCode::UsersAlreadyFriends, "the players are already friends");
  }
  // Only the player's own row is written; the friend's list is left alone.
  Link(player_id, friend_id, now);
  transaction.Commit();
  return Done{};
}

Result<Done> Friends::Remove(const std::string& player_id, const std::string& friend_id) {
  Store::Transaction transaction(store_, Store::Mode::Write);
  if (!Has(player_id, friend_id)) {
    return MakeError(ErrorCode::NotFriends, "that player is not in the friends list");
  }
  Unlink(player_id, friend_id);
  transaction.Commit();
  return Done{};
}

}  // namespace dustup::services::backend
