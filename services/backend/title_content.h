#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

struct CurrencyDefinition {
  std::string code;
  std::string display_name;
  std::int32_t initial_deposit = 0;
};

// A computer opponent: an ordinary account that nobody logs into, whose public data and
// statistics the game reads as the opponent's profile.
struct ContentAccount {
  std::string player_id;
  std::string display_name;
  std::map<std::string, std::string> data;
  std::map<std::string, std::int32_t> statistics;
};

// Everything a designer sets for the title, as read from the content folder.
struct TitleContent {
  std::vector<CurrencyDefinition> currencies;
  std::vector<CatalogItem> catalog_items;
  std::map<std::string, std::string> title_data;
  std::vector<NewsItem> news;
  std::vector<ContentAccount> accounts;
};

// Reads <content>/title/: currencies.json, catalogs/*.json, title_data.json, news.json and
// computer_opponents.json. Content is checked whole before anything is applied, so a
// typo in one file never leaves the store half reloaded.
class TitleContentReader {
 public:
  static Result<TitleContent> ReadDirectory(const std::filesystem::path& content_dir);

  // The same content as one JSON document with the members "currencies", "catalogs"
  // (an array of catalog files), "title_data", "news" and "computer_opponents".
  static Result<TitleContent> Parse(const nlohmann::json& document);
};

}  // namespace dustup::services::backend
