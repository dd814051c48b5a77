#pragma once

#include "services/backend/backend_options.h"
#include "services/backend/result.h"
#include "services/backend/title_content.h"

namespace dustup::services::backend {

class Catalog;
class PlayerData;
class Statistics;
class Store;
class TitleData;

// Puts title content into the store in one transaction: catalogs, currencies, title
// values and news are replaced; computer-opponent accounts are created or refreshed.
// Players' own accounts are never touched.
class ContentLoader {
 public:
  ContentLoader(Store& store, Catalog& catalog, TitleData& title_data, PlayerData& player_data,
                Statistics& statistics, LogSink log);

  Result<Done> Apply(const TitleContent& content, TimePoint now);
  // Whether content was ever applied to this store.
  bool IsSeeded();

 private:
  void ApplyCurrencies(const TitleContent& content);
  void ApplyAccount(const ContentAccount& account, TimePoint now);
  void ApplyDisplayName(const ContentAccount& account);

  Store& store_;
  Catalog& catalog_;
  TitleData& title_data_;
  PlayerData& player_data_;
  Statistics& statistics_;
  LogSink log_;
};

}  // namespace dustup::services::backend
