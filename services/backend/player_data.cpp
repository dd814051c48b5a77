/*
 * Stores keyed values per player, each with a public or private mark and the time of its last
 * write. Get checks that the account exists and reads in the same transaction, leaving out private
 * records unless the viewer is the owner. Update validates the request, then measures, writes,
 * removes and measures again in one write transaction, and commits only if the quota check passes.
 * Read, Write and Measure open no transaction of their own and rely on their caller's.
 */
#include "services/backend/player_data.h"

#include <string>

#include "services/backend/limits.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

bool Visible(const Statement& row, bool viewer_is_owner) {
  return viewer_is_owner || row.Int(2) != 0;
}

// Column numbers follow the SELECT lists in Read: key, value, is_public, updated_at. Both queries
// must keep that order, which Visible relies on too.
DataRecord ReadRecord(const Statement& row) {
  return DataRecord{row.Text(1), row.Int(2) != 0 ? DataPermission::Public : DataPermission::Private,
                    FromUnixMillis(row.Int(3))};
}

}  // namespace

PlayerData::PlayerData(Store& store) : store_(store) {}

DataMap PlayerData::Read(const std::string& owner_id, const std::vector<std::string>& keys,
                         bool viewer_is_owner) {
  DataMap data;
  // An empty key list asks for all of the player's records.
  if (keys.empty()) {
    Statement rows = store_.Query(
        "SELECT key, value, is_public, updated_at FROM player_data WHERE player_id = ?", owner_id);
    while (rows.Step()) {
      if (Visible(rows, viewer_is_owner)) data[rows.Text(0)] = ReadRecord(rows);
    }
    return data;
  }
  for (const std::string& key : keys) {
    Statement row = store_.Query(
        "SELECT key, value, is_public, updated_at FROM player_data "
        "WHERE player_id = ? AND key = ?",
        owner_id, key);
    // A private record is left out just like a missing one, so the caller can't tell the two
    // apart.
    if (row.Step() && Visible(row, viewer_is_owner)) data[key] = ReadRecord(row);
  }
  return data;
}

Result<DataMap> PlayerData::Get(const std::string& owner_id, const std::vector<std::string>& keys,
                                bool viewer_is_owner) {
  Store::Transaction transaction(store_, Store::Mode::Read);
  if (!store_.Query("SELECT 1 FROM accounts WHERE player_id = ?", owner_id).Step()) {
    return MakeError(ErrorCode::AccountNotFound, "no such account");
  }
  return Read(owner_id, keys, viewer_is_owner);
}

Error PlayerData::Validate(const UpdateDataRequest& request) const {
  // Removals count towards the limit too: 30 values and 21 removals make 51, one over the limit of
  // 50.
  if (request.data.size() + request.keys_to_remove.size() > Limits::kMaxKeysPerWrite) {
    return MakeError(ErrorCode::InvalidArgument, "too many keys in one write");
  }
  for (const auto& [key, value] : request.data) {
    if (!TextRules::IsValidName(key, Limits::kMaxKeyBytes)) {
      return MakeError(ErrorCode::InvalidArgument, "a data key is empty or malformed");
    }
    if (value.size() > Limits::kMaxValueBytes || !TextRules::IsValidUtf8(value)) {
      return MakeError(ErrorCode::InvalidArgument, "a data value is too long or not UTF-8");
    }
  }
  return MakeError(ErrorCode::Ok, "");
}

void PlayerData::Write(const std::string& player_id, const std::string& key,
                       const std::string& value, DataPermission permission, TimePoint now) {
  // A key already present has its value, permission and time replaced together, so a private write
  // over a public record hides it from other players.
  store_.Run(
      "INSERT INTO player_data(player_id, key, value, is_public, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT(player_id, key) DO UPDATE SET "
      "value = ?3, is_public = ?4, updated_at = ?5",
      player_id, key, value, permission == DataPermission::Public ? 1 : 0, ToUnixMillis(now));
}

PlayerData::Usage PlayerData::Measure(const std::string& player_id) {
  // The casts to BLOB make length count bytes instead of characters, so "é" counts as 2. COALESCE
  // turns the NULL sum of a player with no rows into 0.
  Statement row = store_.Query(
      "SELECT COUNT(*), COALESCE(SUM(length(CAST(key AS BLOB)) + length(CAST(value AS BLOB))), 0) "
      "FROM player_data WHERE player_id = ?",
      player_id);
  if (!row.Step()) return {};
  return Usage{static_cast<std::size_t>(row.Int(0)), static_cast<std::size_t>(row.Int(1))};
}

// A write may not take a player past the quota; one that leaves a record already past it
// (kept from before the quota) no larger is still taken, so nobody is stuck.
Error PlayerData::CheckQuota(const Usage& before, const Usage& after) {
  // Keys and bytes are judged separately. Going from 99 to 100 keys passes and from 100 to 101 is
  // refused, while 120 to 119 passes although it is still over the limit.
  if (after.keys > Limits::kMaxPlayerDataKeys && after.keys > before.keys) {
    return MakeError(ErrorCode::QuotaExceeded,
                     "the player data would hold more than " +
                         std::to_string(Limits::kMaxPlayerDataKeys) + " keys");
  }
  if (after.bytes > Limits::kMaxPlayerDataBytes && after.bytes > before.bytes) {
    return MakeError(ErrorCode::QuotaExceeded,
                     "the player data would take more than " +
                         std::to_string(Limits::kMaxPlayerDataBytes / 1024) + " KiB");
  }
  return MakeError(ErrorCode::Ok, "");
}

Result<Done> PlayerData::Update(const std::string& player_id, const UpdateDataRequest& request,
                                TimePoint now) {
  if (Error error = Validate(request); error.code != ErrorCode::Ok) return error;
  Store::Transaction transaction(store_, Store::Mode::Write);
  Usage before = Measure(player_id);
  for (const auto& [key, value] : request.data) {
    Write(player_id, key, value, request.permission, now);
  }
  // Removals run after the writes, so a key in both lists ends up deleted.
  for (const std::string& key : request.keys_to_remove) {
    store_.Run("DELETE FROM player_data WHERE player_id = ? AND key = ?", player_id, key);
  }
  // Measured after the fact so replaced and removed keys count exactly; a refusal rolls
  // the whole write back.
  if (Error error = CheckQuota(before, Measure(player_id)); error.code != ErrorCode::Ok) {
    return error;
  }
  transaction.Commit();
  return Done{};
}

}  // namespace dustup::services::backend
