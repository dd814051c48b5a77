#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "services/backend/accounts.h"
#include "services/backend/backend_options.h"
#include "services/backend/backend_types.h"
#include "services/backend/catalog.h"
#include "services/backend/change_feed.h"
#include "services/backend/content_loader.h"
#include "services/backend/currency_rules.h"
#include "services/backend/duel_replayer.h"
#include "services/backend/friends.h"
#include "services/backend/inventory.h"
#include "services/backend/fighter_book.h"
#include "services/backend/carried_matches.h"
#include "services/backend/match_results.h"
#include "services/backend/prize_claim_waits.h"
#include "services/backend/match_settlement.h"
#include "services/backend/mission_list.h"
#include "services/backend/payment_provider.h"
#include "services/backend/player_data.h"
#include "services/backend/push.h"
#include "services/backend/realtime_tokens.h"
#include "services/backend/result.h"
#include "services/backend/server_functions.h"
#include "services/backend/statistics.h"
#include "services/backend/store.h"
#include "services/backend/title_content.h"
#include "services/backend/title_data.h"
#include "services/backend/wallet_ledger.h"

namespace dustup::services::backend {

// The backend as one object, knowing nothing of transports. Every player operation takes
// the session ticket from the login and acts for that ticket's player only. Nothing here
// throws: a failure of the store is logged and answered with InternalError.
// Safe to call from several threads; operations on the store run one at a time.
class BackendCore {
 public:
  static Result<std::unique_ptr<BackendCore>> Open(BackendOptions options);

  // Accounts and sessions.
  Result<LoginResult> LoginWithDevice(const LoginRequest& request);
  Result<RealtimeTokenResult> GetRealtimeToken(std::string_view ticket,
                                               std::string_view application_id);
  // For the relay: the token was issued to this player, is unexpired, and the player
  // is not banned.
  bool VerifyRealtimeToken(std::string_view player_id, std::string_view token);
  // The token's signature and expiry alone, without the store: what a relay checks while
  // it holds its own lock. Bans reach the relay separately (BannedPlayers, the listener).
  bool VerifyRealtimeSignature(std::string_view player_id, std::string_view token) const;
  // For the relay and the chat: the session key an id names, and the id a token was
  // issued with (RealtimeTokens), neither reading the store.
  protocol::sealing::KeyBytes SessionKeyOf(const protocol::sealing::KeyId& id) const;
  protocol::sealing::KeyId SessionKeyIdOf(std::string_view token) const;
  Result<AccountInfo> GetAccountInfo(std::string_view ticket, const AccountInfoRequest& request);
  Result<std::string> UpdateDisplayName(std::string_view ticket, std::string_view display_name);
  Result<CombinedInfo> GetCombinedInfo(std::string_view ticket, const CombinedInfoRequest& request);

  // Catalog, inventory and wallet.
  Result<std::vector<CatalogItem>> GetCatalogItems(std::string_view ticket,
                                                   std::string_view catalog_version);
  Result<InventoryResult> GetInventory(std::string_view ticket);
  Result<CurrencyChange> AddVirtualCurrency(std::string_view ticket, std::string_view currency,
                                            std::int64_t amount);
  Result<CurrencyChange> SubtractVirtualCurrency(std::string_view ticket, std::string_view currency,
                                                 std::int64_t amount);
  // With the reason the server checks the change against (see CurrencyRules).
  Result<CurrencyChange> AddVirtualCurrency(std::string_view ticket, const CurrencyRequest& request,
                                            const CurrencyProof& proof = {});
  Result<CurrencyChange> SubtractVirtualCurrency(std::string_view ticket,
                                                 const CurrencyRequest& request);
  Result<std::vector<ItemInstance>> PurchaseItem(std::string_view ticket,
                                                 const PurchaseRequest& request);

  // Player data, title data and news.
  Result<DataMap> GetPlayerData(std::string_view ticket, const GetDataRequest& request);
  Result<Done> UpdatePlayerData(std::string_view ticket, const UpdateDataRequest& request);
  Result<std::map<std::string, std::string>> GetTitleData(std::string_view ticket,
                                                          const std::vector<std::string>& keys);
  Result<std::vector<NewsItem>> GetTitleNews(std::string_view ticket, int count);

  // Statistics and leaderboards.
  Result<std::vector<StatisticValue>> GetStatistics(std::string_view ticket,
                                                    const std::vector<std::string>& names);
  Result<Done> UpdateStatistics(std::string_view ticket, const std::vector<StatisticValue>& values);
  Result<std::vector<LeaderboardEntry>> GetLeaderboard(std::string_view ticket,
                                                       std::string_view statistic, int start,
                                                       int max_count);
  // player_id empty: around the caller.
  Result<std::vector<LeaderboardEntry>> GetLeaderboardAroundPlayer(std::string_view ticket,
                                                                   std::string_view statistic,
                                                                   std::string_view player_id,
                                                                   int max_count);

  // Friends, server functions and push.
  Result<std::vector<FriendInfo>> GetFriends(std::string_view ticket);
  Result<Done> AddFriend(std::string_view ticket, std::string_view friend_id);
  Result<Done> RemoveFriend(std::string_view ticket, std::string_view friend_id);
  Result<FunctionResult> ExecuteFunction(std::string_view ticket, const FunctionRequest& request);
  Result<Done> RegisterPushDevice(std::string_view ticket, const PushRegistration& registration);
  // For the push channel of one device.
  Result<std::vector<PushMessage>> TakePushMessages(std::string_view device_token);
  // For a phone asking over the network: only the caller's own messages on that device.
  Result<std::vector<PushMessage>> TakeOwnPushMessages(std::string_view ticket,
                                                       std::string_view device_token);
  void SetPushListener(PushListener listener);

  TimePoint ServerTime() const;

  // Administration, not reachable by players.
  Result<Done> ApplyContent(const TitleContent& content);
  Result<Done> ReloadContent(const std::filesystem::path& content_dir);
  Result<Done> SetBanned(std::string_view player_id, bool banned, std::string_view reason = {});
  Result<std::vector<std::string>> BannedPlayers();
  Result<PlayerSummary> SummaryOf(std::string_view player_id);
  // A page of accounts with their devices and balances; `search` as Accounts::List takes it.
  Result<std::vector<AccountListing>> ListPlayers(int offset, int limit, std::string_view search = {});
  // The wallet ledger, newest first; an empty player id lists every player.
  Result<std::vector<LedgerEntry>> RecentLedger(std::string_view player_id, int limit);
  // Checks on by default; a development server may turn them off (logged).
  void SetEconomy(EconomyOptions options);
  // Who vouches for gold packs: without one no pack is granted.
  void SetPaymentProvider(std::shared_ptr<PaymentProvider> provider);
  // Who plays computer duels again before their prizes: without one no computer match pays.
  void SetDuelReplayer(std::shared_ptr<DuelReplayer> replayer);
  // How many prize claims may wait for the relay's word at once, per player and in all.
  void SetPrizeClaimWaits(PrizeClaimWaits::Limits limits);
  // The relay's word on the matches it carries; never touches the store.
  void RecordMatch(const MatchEvent& event);
  // Before the relay stops: the matches it still carries are cut short, not walked over.
  void StopCarrying();
  // Runs every settling step of the matches the relay's referee decided that is due, or
  // every one at all (prizes included, whatever their time); for tests and shutdown.
  void SettleMatches(bool all);
  // What a match between these players in a room of these properties is fought for, as
  // the backend's records say: for the relay's referee, from memory, never the store.
  std::optional<relay::MatchTerms> MatchTermsFor(const std::vector<std::string>& players,
                                                 const std::map<std::string, std::string>& properties) const;
  // Told of every ban and unban made through this core, after it is stored.
  using BanListener = std::function<void(const std::string& player_id, bool banned)>;
  void SetBanListener(BanListener listener);

 private:
  BackendCore(BackendOptions options, std::unique_ptr<Store> store);
  ReplayVerdict ReplayComputerDuel(const std::string& player, std::string_view ticket,
                                   const CurrencyRequest& request, const std::string& recording);

  template <typename T, typename Body>
  Result<T> Guard(const char* operation, Body&& body);
  template <typename T, typename Body>
  Result<T> AsPlayer(const char* operation, std::string_view ticket, Body&& body);

  void Start();
  void StartFeed();
  std::string LoadOrCreateSecret(const std::string& key, const std::string& configured,
                                 const std::string& what);
  void SeedIfFresh();
  void LoadEconomy(const std::optional<std::filesystem::path>& content_dir);
  Result<CombinedInfo> CombinedFor(const std::string& caller, const CombinedInfoRequest& request);
  // Waits, within the bounds on waiting claims, for the relay's word on the player's match
  // in that room; an error when the claim may not wait.
  Error AwaitMatchWord(const std::string& room, const std::string& player);
  // What the player owns or wears may have changed: its health and damage again, and the
  // statistics that show them.
  void RefreshFighter(const std::string& player, bool write_statistics = false);
  // A match the relay's referee decided: its kill, its death and its time, counted here.
  void CountMatch(const TrackedMatch& match);
  // Inside the write transaction of its verdict.
  void CountStatistics(const TrackedMatch& match);
  // Its prize, when the winner's own claim has not come.
  void PayMatch(const TrackedMatch& match);
  // What the store says is still owed for the relay's matches when this server starts:
  // a verdict's prize paid, a match cut short before any verdict given back its fees.
  void SettleCarriedMatches();
  // A phone's "Missions" record, bounded by what the server counted of its play.
  void BoundMissions(const std::string& player, UpdateDataRequest& request);
  // The player's better rank on the kills and silver boards, 1-based; 0 when on neither.
  int BestRank(const std::string& player);

  BackendOptions options_;
  std::shared_ptr<const Clock> clock_;
  std::unique_ptr<Store> store_;
  Accounts accounts_;
  Catalog catalog_;
  Inventory inventory_;
  PlayerData player_data_;
  TitleData title_data_;
  Statistics statistics_;
  Friends friends_;
  Push push_;
  ServerFunctions functions_;
  ContentLoader content_;
  std::unique_ptr<RealtimeTokens> tokens_;
  MissionList missions_;
  MatchResults matches_;
  FighterBook fighters_;
  std::unique_ptr<CurrencyRules> rules_;
  CarriedMatches carried_;
  std::mutex replayer_mutex_;
  std::shared_ptr<DuelReplayer> replayer_;
  EconomyOptions economy_;
  PrizeClaimWaits claim_waits_;
  std::atomic<bool> counts_statistics_{false};
  std::mutex ban_listener_mutex_;
  BanListener ban_listener_;
  // Stopped before the store and the wallet it writes to go.
  std::unique_ptr<MatchSettlement> settlement_;
  // Last, so it stops before the boards and the store it follows go.
  std::unique_ptr<ChangeFeed> feed_;
};

}  // namespace dustup::services::backend
