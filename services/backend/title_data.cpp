/*
 * Keeps the title's values and news in two store tables. Get and News each open a read transaction
 * of their own and copy the rows out before it ends. The Replace methods open none: they empty a
 * table and fill it again, so the caller's transaction has to cover the whole call, or a reader
 * could find the table empty or half filled.
 */
#include "services/backend/title_data.h"

#include <algorithm>

#include "services/backend/limits.h"
#include "services/backend/store.h"

namespace dustup::services::backend {

TitleData::TitleData(Store& store) : store_(store) {}

Result<std::map<std::string, std::string>> TitleData::Get(const std::vector<std::string>& keys) {
  Store::Transaction transaction(store_, Store::Mode::Read);
  std::map<std::string, std::string> values;
  if (keys.empty()) {
    Statement rows = store_.Query("SELECT key, value FROM title_data");
    while (rows.Step()) values[rows.Text(0)] = rows.Text(1);
    return values;
  }
  // One lookup per key. A key without a row is left out of the map, so the caller can tell it from
  // an empty value, and a key asked for twice appears once.
  for (const std::string& key : keys) {
    Statement row = store_.Query("SELECT value FROM title_data WHERE key = ?", key);
    if (row.Step()) values[key] = row.Text(0);
  }
  return values;
}

Result<std::vector<NewsItem>> TitleData::News(int count) {
  // Refused up front because the cap below would let a negative count through, and SQLite reads a
  // negative LIMIT as no limit.
  if (count < 0) return MakeError(ErrorCode::InvalidArgument, "the news count is negative");
  Store::Transaction transaction(store_, Store::Mode::Read);
  Statement rows = store_.Query(
      "SELECT news_id, title, body, published_at FROM title_news "
      "ORDER BY published_at DESC, news_id LIMIT ?",
      std::min(count, Limits::kMaxNewsItems));
  std::vector<NewsItem> news;
  while (rows.Step()) {
    news.push_back(NewsItem{rows.Text(0), rows.Text(1), rows.Text(2), FromUnixMillis(rows.Int(3))});
  }
  return news;
}

void TitleData::ReplaceValues(const std::map<std::string, std::string>& values) {
  store_.Run("DELETE FROM title_data");
  for (const auto& [key, value] : values) {
    store_.Run("INSERT INTO title_data(key, value) VALUES (?, ?)", key, value);
  }
}

void TitleData::ReplaceNews(const std::vector<NewsItem>& news) {
  store_.Run("DELETE FROM title_news");
  for (const NewsItem& item : news) {
    store_.Run(
        "INSERT OR REPLACE INTO title_news(news_id, title, body, published_at) VALUES (?, ?, ?, ?)",
        item.news_id, item.title, item.body, ToUnixMillis(item.published_at));
  }
}

}  // namespace dustup::services::backend
