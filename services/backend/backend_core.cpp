#include "services/backend/backend_core.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "services/backend/crypto.h"
#include "services/backend/schema.h"

namespace dustup::services::backend {
namespace {

BackendOptions WithDefaults(BackendOptions options) {
  if (!options.log) {
    options.log = [](const std::string& line) { std::cerr << line << '\n'; };
  }
  if (!options.clock) options.clock = std::make_shared<SystemClock>();
  return options;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Why a store could not be opened, in the words of what an operator can change: the
// folder, the file's permissions, another process, the file's content. SQLite's own words
// say little ("unable to open database file"), so the file system is asked first.
std::string StoreOpenCause(const std::string& path, const std::string& what) {
  namespace fs = std::filesystem;
  if (path.rfind("postgres", 0) == 0 || path == ":memory:") return what;
  std::error_code ec;
  const fs::path file(path);
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec)) {
    return fs::exists(folder, ec) ? folder.string() + " is a file, not a folder"
                                  : "the folder " + folder.string() + " cannot be made";
  }
  const bool exists = fs::exists(file, ec);
  if (exists && fs::is_directory(file, ec)) return "it is a folder, not a file";
  if (exists && ::access(path.c_str(), R_OK | W_OK) != 0) return "the file is read-only to this user";
  if (!exists && ::access(folder.c_str(), W_OK) != 0) {
    return "the folder " + folder.string() + " is read-only to this user, so no store can be made there";
  }
  if (Has(what, "locked") || Has(what, "busy")) return "another process holds the store locked";
  if (Has(what, "not a database") || Has(what, "malformed") || Has(what, "corrupt")) {
    return "the file is not a Dustup store, or it is corrupt";
  }
  if (Has(what, "readonly")) return "the file or its folder is read-only to this user";
  return what;
}

Error Internal() {
  return MakeError(ErrorCode::InternalError, "the backend could not complete the request");
}

}  // namespace

Result<std::unique_ptr<BackendCore>> BackendCore::Open(BackendOptions options) {
  options = WithDefaults(std::move(options));
  try {
    auto store = std::make_unique<Store>(options.database_path);
    Schema::Migrate(*store);
    std::unique_ptr<BackendCore> core(new BackendCore(options, std::move(store)));
    core->Start();
    return core;
  } catch (const std::exception& error) {
    options.log(std::string("backend: the store cannot be opened: ") + error.what());
    return MakeError(ErrorCode::InternalError, "the backend store " + BackendOptions::DescribeStore(options.database_path) +
                                                   " cannot be opened: " +
                                                   StoreOpenCause(options.database_path, error.what()));
  }
}

BackendCore::BackendCore(BackendOptions options, std::unique_ptr<Store> store)
    : options_(std::move(options)),
      clock_(options_.clock),
      store_(std::move(store)),
      accounts_(*store_, options_.session_lifetime),
      catalog_(*store_),
      inventory_(*store_, catalog_),
      player_data_(*store_),
      title_data_(*store_),
      statistics_(*store_),
      friends_(*store_),
      push_(*store_),
      functions_(*store_, friends_, push_),
      content_(*store_, catalog_, title_data_, player_data_, statistics_, options_.log),
      matches_(clock_, options_.log) {
  rules_ = std::make_unique<CurrencyRules>(*store_, inventory_.ledger(), matches_, missions_,
                                           player_data_, options_.log);
  inventory_.SetRules(rules_.get());
}

void BackendCore::Start() {
  tokens_ = std::make_unique<RealtimeTokens>(
      LoadOrCreateSecret("realtime_secret", options_.realtime_secret, "realtime"),
      options_.realtime_token_lifetime);
  accounts_.Start(LoadOrCreateSecret("session_secret", options_.session_secret, "session"),
                  clock_->Now());
  // A batch the disk refused took back changes the boards had already taken in.
  store_->SetBatchLostListener([this] { statistics_.MarkStale(); });
  statistics_.KeepChanges(options_.board_changes_kept);
  if (options_.rank_boards_at_start) {
    statistics_.Rebuild();
  } else {
    statistics_.MarkStale();
  }
  SeedIfFresh();
  LoadEconomy(options_.content_dir);
  StartFeed();
}

// Other servers and the admin tool may write to a file or a PostgreSQL database; nobody
// else reaches an in-memory store.
void BackendCore::StartFeed() {
  ChangeFeed::Options feed;
  if (store_->OnPostgres()) feed.listen_url = options_.database_path;
  feed.poll = options_.board_poll;
  feed.log = options_.log;
  feed_ = std::make_unique<ChangeFeed>(*store_, statistics_, feed);
  if (!store_->InMemory() && options_.board_poll.count() > 0) feed_->Start();
}

// What the checks compare against: the title's fees, prizes and presets, and the
// missions' rewards. Read again whenever the title's content changes.
void BackendCore::LoadEconomy(const std::optional<std::filesystem::path>& content_dir) {
  Result<std::map<std::string, std::string>> values = title_data_.Get(EconomyTitle::Keys());
  if (values) matches_.SetTitle(EconomyTitle::FromValues(values.value()));
  if (content_dir) missions_.Load(*content_dir, options_.log);
}

std::string BackendCore::LoadOrCreateSecret(const std::string& key, const std::string& configured,
                                            const std::string& what) {
  if (!configured.empty()) {
    if (configured.size() < 32) {
      options_.log("backend: the configured " + what +
                   " secret is short; use 32 characters or more");
    }
    return configured;
  }
  Store::Transaction transaction(*store_, Store::Mode::Write);
  Statement stored = store_->Query("SELECT value FROM meta WHERE key = ?", key);
  if (stored.Step()) return stored.Text(0);
  std::string secret = crypto::RandomHex(32);
  store_->Run("INSERT INTO meta(key, value) VALUES (?, ?)", key, secret);
  transaction.Commit();
  options_.log("backend: no " + what + " secret configured; made one and kept it in the store");
  return secret;
}

void BackendCore::SeedIfFresh() {
  if (!options_.content_dir || content_.IsSeeded()) return;
  Result<Done> loaded = ReloadContent(*options_.content_dir);
  if (!loaded) {
    // The store stays empty and is seeded again at the next start.
    options_.log("backend: title content not loaded: " + DescribeError(loaded.error()));
  }
}

template <typename T, typename Body>
Result<T> BackendCore::Guard(const char* operation, Body&& body) {
  try {
    return body();
  } catch (const std::exception& error) {
    options_.log(std::string("backend: ") + operation + " failed: " + error.what());
    return Internal();
  }
}

template <typename T, typename Body>
Result<T> BackendCore::AsPlayer(const char* operation, std::string_view ticket, Body&& body) {
  return Guard<T>(operation, [&]() -> Result<T> {
    Result<std::string> player = accounts_.Authenticate(ticket, clock_->Now());
    if (!player) return player.error();
    return body(player.value());
  });
}

Result<LoginResult> BackendCore::LoginWithDevice(const LoginRequest& request) {
  return Guard<LoginResult>("LoginWithDevice",
                            [&] { return accounts_.LoginWithDevice(request, clock_->Now()); });
}

Result<RealtimeTokenResult> BackendCore::GetRealtimeToken(std::string_view ticket,
                                                          std::string_view application_id) {
  return AsPlayer<RealtimeTokenResult>(
      "GetRealtimeToken", ticket, [&](const std::string& player) -> Result<RealtimeTokenResult> {
        if (application_id.empty()) {
          return MakeError(ErrorCode::InvalidArgument, "the realtime application id is empty");
        }
        return RealtimeTokenResult{tokens_->Issue(player, clock_->Now())};
      });
}

bool BackendCore::VerifyRealtimeSignature(std::string_view player_id,
                                          std::string_view token) const {
  return tokens_->Verify(player_id, token, clock_->Now());
}

bool BackendCore::VerifyRealtimeToken(std::string_view player_id, std::string_view token) {
  if (!tokens_->Verify(player_id, token, clock_->Now())) return false;
  Result<bool> allowed = Guard<bool>("VerifyRealtimeToken", [&]() -> Result<bool> {
    Store::Transaction transaction(*store_, Store::Mode::Read);
    return accounts_.Exists(player_id) && !accounts_.IsBanned(player_id);
  });
  return allowed.ok() && allowed.value();
}

Result<AccountInfo> BackendCore::GetAccountInfo(std::string_view ticket,
                                                const AccountInfoRequest& request) {
  return AsPlayer<AccountInfo>("GetAccountInfo", ticket, [&](const std::string& player) {
    if (!request.player_id.empty()) return accounts_.InfoById(request.player_id);
    if (!request.display_name.empty()) return accounts_.InfoByDisplayName(request.display_name);
    return accounts_.InfoById(player);
  });
}

Result<std::string> BackendCore::UpdateDisplayName(std::string_view ticket,
                                                   std::string_view display_name) {
  return AsPlayer<std::string>("UpdateDisplayName", ticket, [&](const std::string& player) {
    Result<std::string> named = accounts_.UpdateDisplayName(player, display_name);
    // The name reaches the boards through the store's log, as another server's would.
    if (named.ok()) feed_->CatchUp();
    return named;
  });
}

Result<CombinedInfo> BackendCore::CombinedFor(const std::string& caller,
                                              const CombinedInfoRequest& request) {
  const std::string target = request.player_id.empty() ? caller : request.player_id;
  Store::Transaction transaction(*store_, Store::Mode::Read);
  std::optional<AccountInfo> account = accounts_.Read(target);
  if (!account) return MakeError(ErrorCode::AccountNotFound, "no such account");
  TimePoint now = clock_->Now();
  CombinedInfo info;
  info.player_id = target;
  if (request.profile) info.profile = PlayerProfile{target, account->display_name};
  if (request.account_info) info.account_info = *account;
  if (request.statistics) info.statistics = statistics_.Read(target, request.statistic_names);
  if (request.currencies) info.currencies = inventory_.ReadBalances(target);
  if (request.player_data) {
    info.player_data = player_data_.Read(target, request.data_keys, target == caller);
  }
  if (request.inventory) info.inventory = inventory_.ReadItems(target, now);
  return info;
}

Result<CombinedInfo> BackendCore::GetCombinedInfo(std::string_view ticket,
                                                  const CombinedInfoRequest& request) {
  return AsPlayer<CombinedInfo>("GetCombinedInfo", ticket, [&](const std::string& player) {
    return CombinedFor(player, request);
  });
}

Result<std::vector<CatalogItem>> BackendCore::GetCatalogItems(std::string_view ticket,
                                                              std::string_view catalog_version) {
  return AsPlayer<std::vector<CatalogItem>>("GetCatalogItems", ticket, [&](const std::string&) {
    return catalog_.Items(catalog_version);
  });
}

Result<InventoryResult> BackendCore::GetInventory(std::string_view ticket) {
  return AsPlayer<InventoryResult>("GetInventory", ticket, [&](const std::string& player) {
    return inventory_.Get(player, clock_->Now());
  });
}

Result<CurrencyChange> BackendCore::AddVirtualCurrency(std::string_view ticket,
                                                       std::string_view currency,
                                                       std::int64_t amount) {
  return AddVirtualCurrency(ticket, CurrencyRequest{std::string(currency), amount, {}, {}, {}});
}

Result<CurrencyChange> BackendCore::SubtractVirtualCurrency(std::string_view ticket,
                                                            std::string_view currency,
                                                            std::int64_t amount) {
  return SubtractVirtualCurrency(ticket, CurrencyRequest{std::string(currency), amount, {}, {}, {}});
}

Result<CurrencyChange> BackendCore::AddVirtualCurrency(std::string_view ticket,
                                                       const CurrencyRequest& request) {
  return AsPlayer<CurrencyChange>("AddVirtualCurrency", ticket, [&](const std::string& player) {
    // The relay's word on a match may still be on its way; wait for it outside the store.
    if (request.reason == "MatchPrize" && !request.room.empty()) {
      matches_.WaitForDecision(request.room, player, economy_.match_report_wait);
    }
    return inventory_.Add(player, request, clock_->Now());
  });
}

Result<CurrencyChange> BackendCore::SubtractVirtualCurrency(std::string_view ticket,
                                                            const CurrencyRequest& request) {
  return AsPlayer<CurrencyChange>("SubtractVirtualCurrency", ticket, [&](const std::string& player) {
    return inventory_.Subtract(player, request, clock_->Now());
  });
}

Result<std::vector<LedgerEntry>> BackendCore::RecentLedger(std::string_view player_id, int limit) {
  return Guard<std::vector<LedgerEntry>>("RecentLedger", [&]() -> Result<std::vector<LedgerEntry>> {
    if (limit < 1) return MakeError(ErrorCode::InvalidArgument, "ask for one entry or more");
    Store::Transaction transaction(*store_, Store::Mode::Read);
    return inventory_.ledger().Recent(std::string(player_id), limit);
  });
}

void BackendCore::SetEconomy(EconomyOptions options) {
  economy_ = options;
  rules_->SetChecks(options.checks);
  if (!options.checks) {
    options_.log("backend: economy checks are OFF: every currency change is taken as the phone asks "
                 "(a development server only)");
  }
}

void BackendCore::RecordMatch(const MatchEvent& event) { matches_.Record(event); }

Result<std::vector<ItemInstance>> BackendCore::PurchaseItem(std::string_view ticket,
                                                            const PurchaseRequest& request) {
  return AsPlayer<std::vector<ItemInstance>>(
      "PurchaseItem", ticket, [&](const std::string& player) {
        return inventory_.Purchase(player, request, clock_->Now());
      });
}

Result<DataMap> BackendCore::GetPlayerData(std::string_view ticket, const GetDataRequest& request) {
  return AsPlayer<DataMap>("GetPlayerData", ticket, [&](const std::string& player) {
    const std::string owner = request.player_id.empty() ? player : request.player_id;
    return player_data_.Get(owner, request.keys, owner == player);
  });
}

Result<Done> BackendCore::UpdatePlayerData(std::string_view ticket,
                                           const UpdateDataRequest& request) {
  return AsPlayer<Done>("UpdatePlayerData", ticket, [&](const std::string& player) {
    return player_data_.Update(player, request, clock_->Now());
  });
}

Result<std::map<std::string, std::string>> BackendCore::GetTitleData(
    std::string_view ticket, const std::vector<std::string>& keys) {
  return AsPlayer<std::map<std::string, std::string>>(
      "GetTitleData", ticket, [&](const std::string&) { return title_data_.Get(keys); });
}

Result<std::vector<NewsItem>> BackendCore::GetTitleNews(std::string_view ticket, int count) {
  return AsPlayer<std::vector<NewsItem>>(
      "GetTitleNews", ticket, [&](const std::string&) { return title_data_.News(count); });
}

Result<std::vector<StatisticValue>> BackendCore::GetStatistics(
    std::string_view ticket, const std::vector<std::string>& names) {
  return AsPlayer<std::vector<StatisticValue>>(
      "GetStatistics", ticket,
      [&](const std::string& player) { return statistics_.Get(player, names); });
}

Result<Done> BackendCore::UpdateStatistics(std::string_view ticket,
                                           const std::vector<StatisticValue>& values) {
  return AsPlayer<Done>("UpdateStatistics", ticket, [&](const std::string& player) {
    return statistics_.Update(player, values);
  });
}

Result<std::vector<LeaderboardEntry>> BackendCore::GetLeaderboard(std::string_view ticket,
                                                                  std::string_view statistic,
                                                                  int start, int max_count) {
  return AsPlayer<std::vector<LeaderboardEntry>>("GetLeaderboard", ticket, [&](const std::string&) {
    return statistics_.Top(statistic, start, max_count);
  });
}

Result<std::vector<LeaderboardEntry>> BackendCore::GetLeaderboardAroundPlayer(
    std::string_view ticket, std::string_view statistic, std::string_view player_id,
    int max_count) {
  return AsPlayer<std::vector<LeaderboardEntry>>(
      "GetLeaderboardAroundPlayer", ticket, [&](const std::string& player) {
        const std::string around = player_id.empty() ? player : std::string(player_id);
        return statistics_.Around(statistic, around, max_count);
      });
}

Result<std::vector<FriendInfo>> BackendCore::GetFriends(std::string_view ticket) {
  return AsPlayer<std::vector<FriendInfo>>(
      "GetFriends", ticket, [&](const std::string& player) { return friends_.List(player); });
}

Result<Done> BackendCore::AddFriend(std::string_view ticket, std::string_view friend_id) {
  return AsPlayer<Done>("AddFriend", ticket, [&](const std::string& player) {
    return friends_.Add(player, std::string(friend_id), clock_->Now());
  });
}

Result<Done> BackendCore::RemoveFriend(std::string_view ticket, std::string_view friend_id) {
  return AsPlayer<Done>("RemoveFriend", ticket, [&](const std::string& player) {
    return friends_.Remove(player, std::string(friend_id));
  });
}

Result<FunctionResult> BackendCore::ExecuteFunction(std::string_view ticket,
                                                    const FunctionRequest& request) {
  return AsPlayer<FunctionResult>("ExecuteFunction", ticket, [&](const std::string& player) {
    return functions_.Execute(player, request, clock_->Now());
  });
}

Result<Done> BackendCore::RegisterPushDevice(std::string_view ticket,
                                             const PushRegistration& registration) {
  return AsPlayer<Done>("RegisterPushDevice", ticket,
                        [&](const std::string& player) -> Result<Done> {
                          auto sent = push_.Register(player, registration, clock_->Now());
                          if (!sent) return sent.error();
                          push_.Notify(sent.value());
                          return Done{};
                        });
}

Result<std::vector<PushMessage>> BackendCore::TakeOwnPushMessages(std::string_view ticket,
                                                                  std::string_view device_token) {
  return AsPlayer<std::vector<PushMessage>>("TakeOwnPushMessages", ticket, [&](const std::string& player) {
    return push_.TakeFor(player, std::string(device_token));
  });
}

Result<std::vector<PushMessage>> BackendCore::TakePushMessages(std::string_view device_token) {
  return Guard<std::vector<PushMessage>>("TakePushMessages",
                                         [&] { return push_.Take(std::string(device_token)); });
}

void BackendCore::SetPushListener(PushListener listener) { push_.SetListener(std::move(listener)); }

TimePoint BackendCore::ServerTime() const { return clock_->Now(); }

Result<Done> BackendCore::ApplyContent(const TitleContent& content) {
  Result<Done> applied = Guard<Done>("ApplyContent", [&]() -> Result<Done> {
    Result<Done> done = content_.Apply(content, clock_->Now());
    // Content renames computer opponents in the store directly.
    if (done.ok()) statistics_.Rebuild();
    return done;
  });
  if (applied) Guard<Done>("LoadEconomy", [&] { LoadEconomy(std::nullopt); return Done{}; });
  return applied;
}

Result<Done> BackendCore::ReloadContent(const std::filesystem::path& content_dir) {
  return Guard<Done>("ReloadContent", [&]() -> Result<Done> {
    Result<TitleContent> content = TitleContentReader::ReadDirectory(content_dir);
    if (!content) return content.error();
    Result<Done> applied = content_.Apply(content.value(), clock_->Now());
    if (applied.ok()) statistics_.Rebuild();
    if (applied) LoadEconomy(content_dir);
    return applied;
  });
}

Result<Done> BackendCore::SetBanned(std::string_view player_id, bool banned, std::string_view reason) {
  Result<Done> changed =
      Guard<Done>("SetBanned", [&] { return accounts_.SetBanned(player_id, banned, reason); });
  if (!changed.ok()) return changed;
  BanListener listener;
  {
    std::lock_guard<std::mutex> lock(ban_listener_mutex_);
    listener = ban_listener_;
  }
  if (listener) listener(std::string(player_id), banned);
  return changed;
}

Result<std::vector<std::string>> BackendCore::BannedPlayers() {
  return Guard<std::vector<std::string>>("BannedPlayers", [&]() -> Result<std::vector<std::string>> {
    Store::Transaction transaction(*store_, Store::Mode::Read);
    return accounts_.Banned();
  });
}

Result<PlayerSummary> BackendCore::SummaryOf(std::string_view player_id) {
  return Guard<PlayerSummary>("SummaryOf", [&]() -> Result<PlayerSummary> {
    Store::Transaction transaction(*store_, Store::Mode::Read);
    std::optional<AccountInfo> account = accounts_.Read(player_id);
    if (!account) return MakeError(ErrorCode::AccountNotFound, "no such account");
    const std::string id(player_id);
    PlayerSummary summary;
    summary.account = *account;
    summary.banned = accounts_.IsBanned(id);
    if (summary.banned) summary.ban_reason = accounts_.BanReason(id);
    summary.balances = inventory_.ReadBalances(id);
    summary.statistics = statistics_.Read(id, {});
    summary.data = player_data_.Read(id, {}, true);
    summary.inventory = inventory_.ReadItems(id, clock_->Now());
    return summary;
  });
}

Result<std::vector<AccountListing>> BackendCore::ListPlayers(int offset, int limit, std::string_view search) {
  return Guard<std::vector<AccountListing>>("ListPlayers", [&]() -> Result<std::vector<AccountListing>> {
    if (offset < 0 || limit < 1) return MakeError(ErrorCode::InvalidArgument, "a page starts at 0 and holds one or more");
    Store::Transaction transaction(*store_, Store::Mode::Read);
    std::vector<AccountListing> listed = accounts_.List(offset, limit, search);
    for (AccountListing& listing : listed) {
      for (const auto& [currency, amount] : inventory_.ReadBalances(listing.player_id)) listing.balances[currency] = amount;
    }
    return listed;
  });
}

void BackendCore::SetBanListener(BanListener listener) {
  std::lock_guard<std::mutex> lock(ban_listener_mutex_);
  ban_listener_ = std::move(listener);
}

}  // namespace dustup::services::backend
