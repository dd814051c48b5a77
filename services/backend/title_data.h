#pragma once

#include <map>
#include <string>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class Store;

// Title-wide values (fees, prizes, switches) and the title's news.
class TitleData {
 public:
  explicit TitleData(Store& store);

  // Only the keys that exist come back; no keys asks for all of them.
  Result<std::map<std::string, std::string>> Get(const std::vector<std::string>& keys);
  // Newest first.
  Result<std::vector<NewsItem>> News(int count);

  // Inside a transaction the caller holds.
  void ReplaceValues(const std::map<std::string, std::string>& values);
  void ReplaceNews(const std::vector<NewsItem>& news);

 private:
  Store& store_;
};

}  // namespace dustup::services::backend
