/*
 * Replaces the title's content in the store and brings the computer opponents in line with it, all
 * under one write transaction. Apply sets the order: currencies, catalog, title values and news
 * first, then each account, then a time stamp in meta, then the commit. IsSeeded later looks for
 * that stamp. The Apply helpers open no transaction themselves and count on the one Apply holds.
 * The from_content flag on an account row decides whether it may be rewritten.
 */
#include "services/backend/content_loader.h"

#include "services/backend/catalog.h"
#include "services/backend/player_data.h"
#include "services/backend/statistics.h"
#include "services/backend/store.h"
#include "services/backend/title_data.h"

namespace dustup::services::backend {

ContentLoader::ContentLoader(Store& store, Catalog& catalog, TitleData& title_data,
                             PlayerData& player_data, Statistics& statistics, LogSink log)
    : store_(store),
      catalog_(catalog),
      title_data_(title_data),
      player_data_(player_data),
      statistics_(statistics),
      log_(std::move(log)) {}

// The row's existence is the whole answer; its time is not read. Apply writes the stamp in the
// same transaction as the content, so the two are committed together.
bool ContentLoader::IsSeeded() {
  Store::Transaction transaction(store_, Store::Mode::Read);
  return store_.Query("SELECT 1 FROM meta WHERE key = 'content_applied_at'").Step();
}

// Clearing the table first drops currencies the new content no longer lists; an empty list leaves
// none.
void ContentLoader::ApplyCurrencies(const TitleContent& content) {
  store_.Run("DELETE FROM currencies");
  for (const CurrencyDefinition& currency : content.currencies) {
    store_.Run("INSERT INTO currencies(code, display_name, initial_deposit) VALUES (?, ?, ?)",
               currency.code, currency.display_name, currency.initial_deposit);
  }
}

void ContentLoader::ApplyDisplayName(const ContentAccount& account) {
  Statement owner =
      store_.Query("SELECT player_id FROM accounts WHERE display_name = ?", account.display_name);
  // When the same content is applied again, the name's owner is this very account, which is no
  // conflict and falls through to the write.
  if (owner.Step() && owner.Text(0) != account.player_id) {
    log_("backend: the name of computer opponent " + account.player_id +
         " is taken by a player; it stays without a name");
    // Cleared rather than left alone, so a name from earlier content does not linger.
    store_.Run("UPDATE accounts SET display_name = NULL WHERE player_id = ?", account.player_id);
    return;
  }
  if (account.display_name.empty()) {
    store_.Run("UPDATE accounts SET display_name = NULL WHERE player_id = ?", account.player_id);
  } else {
    store_.Run("UPDATE accounts SET display_name = ? WHERE player_id = ?", account.display_name,
               account.player_id);
  }
}

void ContentLoader::ApplyAccount(const ContentAccount& account, TimePoint now) {
  Statement existing =
      store_.Query("SELECT from_content FROM accounts WHERE player_id = ?", account.player_id);
  // A flag of 0 marks a player's own account. The test comes before the first write, so a clash of
  // ids leaves that account's row, data and statistics as they were.
  if (existing.Step() && existing.Int(0) == 0) {
    log_("backend: computer opponent " + account.player_id +
         " has the id of a player's account; skipped");
    return;
  }
  // For an opponent that exists already the insert is ignored, which keeps its first created_at.
  store_.Run("INSERT OR IGNORE INTO accounts(player_id, created_at, from_content) VALUES (?, ?, 1)",
             account.player_id, ToUnixMillis(now));
  ApplyDisplayName(account);
  // Data and statistics are erased before they are written, so keys the new content dropped do not
  // survive a refresh.
  store_.Run("DELETE FROM player_data WHERE player_id = ?", account.player_id);
  for (const auto& [key, value] : account.data) {
    // The game reads an opponent's profile as another player, so all of it is public.
    player_data_.Write(account.player_id, key, value, DataPermission::Public, now);
  }
  statistics_.EraseAll(account.player_id);
  for (const auto& [name, value] : account.statistics) {
    statistics_.Write(account.player_id, name, value);
  }
}

Result<Done> ContentLoader::Apply(const TitleContent& content, TimePoint now) {
  Store::Transaction transaction(store_, Store::Mode::Write);
  ApplyCurrencies(content);
  catalog_.ReplaceAll(content.catalog_items);
  title_data_.ReplaceValues(content.title_data);
  title_data_.ReplaceNews(content.news);
  for (const ContentAccount& account : content.accounts) ApplyAccount(account, now);
  // The one bound value ?1 serves both branches: the first Apply inserts the stamp, later ones
  // overwrite it.
  store_.Run(
      "INSERT INTO meta(key, value) VALUES ('content_applied_at', ?1) "
      "ON CONFLICT(key) DO UPDATE SET value = ?1",
      std::to_string(ToUnixMillis(now)));
  transaction.Commit();
  log_("backend: title content applied (" + std::to_string(content.catalog_items.size()) +
       " catalog items, " + std::to_string(content.title_data.size()) + " title values, " +
       std::to_string(content.accounts.size()) + " computer opponents)");
  return Done{};
}

}  // namespace dustup::services::backend
