#include "services/backend/backend_core.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

#include "services/backend/crypto.h"
#include "services/backend/mission_record.h"
#include "services/backend/schema.h"
#include "services/backend/statistic_rules.h"
#include "services/log/structured_log.h"

namespace dustup::services::backend {
namespace {

// Fills in what the rest of the core calls without a null check: the log function and the clock.
// It runs before the try block in Open, so the catch there can already log.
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

// The caller gets this fixed text for any exception; the details go to the log only, written by
// Guard before it calls this.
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
      matches_(clock_, options_.log),
      carried_(*store_, inventory_, options_.carrier) {
  rules_ = std::make_unique<CurrencyRules>(*store_, inventory_.ledger(), matches_, missions_,
                                           player_data_, options_.log);
  rules_->SetCarried(&carried_);
  inventory_.SetRules(rules_.get());
  settlement_ = std::make_unique<MatchSettlement>(
      clock_, economy_.prize_grace,
      MatchSettlement::Steps{[this](const TrackedMatch& match) { CountMatch(match); },
                             [this](const TrackedMatch& match) { PayMatch(match); }});
  matches_.SetDecidedListener([this](const TrackedMatch& match) { settlement_->Decided(match); });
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
  SettleCarriedMatches();
  StartFeed();
}

// Other servers and the admin tool may write to a file or a PostgreSQL database; nobody
// else reaches an in-memory store.
void BackendCore::StartFeed() {
  ChangeFeed::Options feed;
  // On PostgreSQL the database path is the connection address, so the feed can listen on it; on a
  // file store listen_url stays unset.
  if (store_->OnPostgres()) feed.listen_url = options_.database_path;
  feed.poll = options_.board_poll;
  feed.log = options_.log;
  // Made for in-memory stores and with polling off too, because UpdateDisplayName calls CatchUp on
  // it without a null check.
  feed_ = std::make_unique<ChangeFeed>(*store_, statistics_, feed);
  // The background work starts only where another process could write and a polling interval is
  // set. With a poll of 0 the feed moves only when CatchUp is called.
  if (!store_->InMemory() && options_.board_poll.count() > 0) feed_->Start();
}

// What the checks compare against: the title's fees, prizes and presets, and the
// missions' rewards. Read again whenever the title's content changes.
void BackendCore::LoadEconomy(const std::optional<std::filesystem::path>& content_dir) {
  Result<std::map<std::string, std::string>> values = title_data_.Get(EconomyTitle::Keys());
  // If the title data cannot be read, the matches keep the values they had before.
  if (values) matches_.SetTitle(EconomyTitle::FromValues(values.value()));
  // Without a directory the missions stay as they are; ApplyContent relies on this, since its
  // content does not come from a directory.
  if (content_dir) missions_.Load(*content_dir, options_.log);
}

std::string BackendCore::LoadOrCreateSecret(const std::string& key, const std::string& configured,
                                            const std::string& what) {
  // A configured secret wins over a stored one and is not written to the store. The length test
  // only logs: 31 characters draw a line, 32 do not, and both are used.
  if (!configured.empty()) {
    if (configured.size() < 32) {
      options_.log("backend: the configured " + what +
                   " secret is short; use 32 characters or more");
    }
    return configured;
  }
  // The lookup and the insert share one write transaction, so two servers starting on the same
  // store do not each settle on a secret of their own.
  Store::Transaction transaction(*store_, Store::Mode::Write);
  Statement stored = store_->Query("SELECT value FROM meta WHERE key = ?", key);
  // Leaves without a commit, as nothing was written. Reusing the stored value keeps tokens signed
  // before a restart valid.
  if (stored.Step()) return stored.Text(0);
  std::string secret = crypto::RandomHex(32);
  store_->Run("INSERT INTO meta(key, value) VALUES (?, ?)", key, secret);
  // Committed before the secret is returned, so no token is signed with a secret the store might
  // not keep. The log line names the kind of secret, not its value.
  transaction.Commit();
  options_.log("backend: no " + what + " secret configured; made one and kept it in the store");
  return secret;
}

// Does nothing without a content directory or when the store already holds content, so a restart
// does not overwrite it. A failed load is logged and the start goes on.
void BackendCore::SeedIfFresh() {
  if (!options_.content_dir || content_.IsSeeded()) return;
  Result<Done> loaded = ReloadContent(*options_.content_dir);
  if (!loaded) {
    // The store stays empty and is seeded again at the next start.
    options_.log("backend: title content not loaded: " + DescribeError(loaded.error()));
  }
}

// Runs the body and returns its result untouched, including errors the body returns itself; those
// are not logged here. Only an exception is logged, under the operation's name, and replaced by
// InternalError. Locals such as transactions are destroyed before the catch runs.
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
    // A decided match is counted before anybody reads what it changed.
    settlement_->RunDue();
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
        // A phone asks for its token before it meets anybody on the relay: the referee
        // finds its figures ready when its first match forms.
        RefreshFighter(player);
        RealtimeTokenResult issued{tokens_->Issue(player, clock_->Now()), {}};
        if (options_.issue_session_keys) {
          issued.session_key = protocol::sealing::SessionKeyText(tokens_->SessionKeyOf(issued.token));
        }
        return issued;
      });
}

void BackendCore::RefreshFighter(const std::string& player, bool write_statistics) {
  Store::Transaction transaction(*store_, write_statistics ? Store::Mode::Write : Store::Mode::Read);
  fighters_.Refresh(*store_, catalog_, player_data_, player);
  if (!write_statistics || !counts_statistics_) return;
  if (std::optional<relay::FighterTerms> fighter = fighters_.Find(player)) {
    statistics_.Write(player, "TotalHealth", fighter->health);
    statistics_.Write(player, "TotalDamage", fighter->damage);
  }
  transaction.Commit();
}

namespace {

// A death is counted for a match lost in the duel, not for a walk-over.
bool LostInTheDuel(const TrackedMatch& match) {
  return match.how == "lethal_hit" || match.how == "rule" || match.how == "rounds" || match.how == "verdict";
}

std::int32_t ValueOf(const std::vector<StatisticValue>& values, std::int32_t absent) {
  return values.empty() ? absent : values[0].value;
}

}  // namespace

void BackendCore::CountMatch(const TrackedMatch& match) {
  Guard<Done>("CountMatch", [&]() -> Result<Done> {
    Store::Transaction transaction(*store_, Store::Mode::Write);
    // The verdict goes on record with what it counted: a restart finds both or neither.
    carried_.Decided(match, clock_->Now());
    CountStatistics(match);
    transaction.Commit();
    options_.log(StructuredLine("match_recorded", {{"match", match.id}, {"winner", match.winner}}));
    return Done{};
  });
}

void BackendCore::CountStatistics(const TrackedMatch& match) {
  // A walk-over is no kill: the one who left may have been cut off, or the server is
  // stopping and every link with it.
  if (!counts_statistics_ || match.winner.empty() || !LostInTheDuel(match)) return;
  statistics_.Write(match.winner, "Kills", ValueOf(statistics_.Read(match.winner, {"Kills"}), 0) + 1);
  for (const relay::MatchReferee::Tally& tally : match.tallies) {
    if (tally.player != match.winner || tally.fastest_round_ms < 0) continue;
    // Hundredths of a second, as the phones keep their record.
    const auto hundredths = static_cast<std::int32_t>(tally.fastest_round_ms / 10);
    const std::int32_t best = ValueOf(statistics_.Read(match.winner, {"FastestKill"}), 0);
    if (best <= 0 || hundredths < best) statistics_.Write(match.winner, "FastestKill", hundredths);
  }
  for (const std::string& player : match.players) {
    if (player == match.winner) continue;
    statistics_.Write(player, "Deaths", ValueOf(statistics_.Read(player, {"Deaths"}), 0) + 1);
  }
}

void BackendCore::PayMatch(const TrackedMatch& match) {
  const EconomyTitle::Amount& prize = match.terms.reward;
  if (match.winner.empty() || prize.value <= 0) return;
  Guard<Done>("PayMatch", [&]() -> Result<Done> {
    {
      Store::Transaction transaction(*store_, Store::Mode::Read);
      if (carried_.Settled(match.id)) return Done{};
    }
    // The same checks as the winner's own claim: one prize a match, and only after a fee.
    Result<CurrencyChange> paid = inventory_.Add(
        match.winner, CurrencyRequest{prize.currency, prize.value, "MatchPrize", match.terms.mode, match.room},
        clock_->Now());
    if (paid) {
      options_.log(StructuredLine("prize_settled", {{"match", match.id}, {"player", match.winner},
                                                   {"amount", std::to_string(prize.value)},
                                                   {"currency", prize.currency}}));
      return Done{};
    }
    if (paid.error().code == ErrorCode::InternalError) return Done{};  // the next start tries again
    // The checks refuse it for good (no fee was paid, the pair's prizes are used up):
    // nothing more is owed.
    Store::Transaction transaction(*store_, Store::Mode::Write);
    carried_.Close(match.id);
    transaction.Commit();
    return Done{};
  });
}

void BackendCore::SettleCarriedMatches() {
  if (options_.carrier.empty()) return;
  Guard<Done>("SettleCarriedMatches", [&]() -> Result<Done> {
    std::vector<TrackedMatch> owed;
    {
      Store::Transaction transaction(*store_, Store::Mode::Read);
      owed = carried_.Unsettled(clock_->Now());
    }
    for (const TrackedMatch& match : owed) {
      if (match.decided_at) {
        matches_.Restore(match);
        PayMatch(match);
        continue;
      }
      Store::Transaction transaction(*store_, Store::Mode::Write);
      const int refunded = carried_.Refund(match.id, clock_->Now());
      transaction.Commit();
      options_.log(StructuredLine("match_refunded", {{"match", match.id}, {"fees", std::to_string(refunded)}}));
    }
    return Done{};
  });
}

int BackendCore::BestRank(const std::string& player) {
  int best = 0;
  for (const char* board : {"Kills", "Silver"}) {
    Result<std::vector<LeaderboardEntry>> around = statistics_.Around(board, player, 1);
    if (!around) continue;
    for (const LeaderboardEntry& entry : around.value()) {
      if (entry.player_id != player) continue;
      const int rank = entry.position + 1;
      if (best == 0 || rank < best) best = rank;
    }
  }
  return best;
}

void BackendCore::BoundMissions(const std::string& player, UpdateDataRequest& request) {
  auto missions = request.data.find("Missions");
  if (missions == request.data.end()) return;
  MissionRecord::Counts counts;
  Result<std::vector<StatisticValue>> kills = statistics_.Get(player, {"Kills"});
  if (kills && !kills->empty()) counts.kills = kills->front().value;
  counts.best_rank = BestRank(player);
  bool changed = false;
  missions->second = MissionRecord::Bound(missions->second, counts, &changed);
  if (changed) {
    options_.log(StructuredLine("missions_bounded", {{"player", player},
                                                    {"kills", std::to_string(counts.kills)},
                                                    {"rank", std::to_string(counts.best_rank)}}));
  }
}

void BackendCore::SettleMatches(bool all) {
  if (all) {
    settlement_->PayAll();
  } else {
    settlement_->RunDue();
  }
}

std::optional<relay::MatchTerms> BackendCore::MatchTermsFor(
    const std::vector<std::string>& players, const std::map<std::string, std::string>& properties) const {
  relay::MatchTerms terms;
  for (const std::string& player : players) {
    std::optional<relay::FighterTerms> fighter = fighters_.Find(player);
    if (!fighter) return std::nullopt;
    terms.fighters.push_back(std::move(*fighter));
  }
  terms.rounds = RoomTerms::From(properties, matches_.Title()).rounds;
  return terms;
}

// Runs without Guard and without a transaction, so it does not wait for the store.
bool BackendCore::VerifyRealtimeSignature(std::string_view player_id,
                                          std::string_view token) const {
  return tokens_->Verify(player_id, token, clock_->Now());
}

protocol::sealing::KeyBytes BackendCore::SessionKeyOf(const protocol::sealing::KeyId& id) const {
  return tokens_->KeyOf(id);
}

protocol::sealing::KeyId BackendCore::SessionKeyIdOf(std::string_view token) const {
  return tokens_->KeyIdOf(token);
}

// The signature and expiry are tested first, so a forged or expired token costs no store access.
// Only then are the account and its ban looked up, both in one transaction. A store failure makes
// Guard return an error, which counts as a refusal here.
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
    // The player id wins over the display name, and with neither set the caller's own account is
    // returned. A request with both fields looks up the id and ignores the name.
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

// Reads all requested sections in one transaction, so the parts belong together: a purchase cannot
// land between the balances and the items. Sections not asked for keep their default values. It
// has no Guard of its own and must be called from inside one, as GetCombinedInfo does.
Result<CombinedInfo> BackendCore::CombinedFor(const std::string& caller,
                                              const CombinedInfoRequest& request) {
  const std::string target = request.player_id.empty() ? caller : request.player_id;
  Store::Transaction transaction(*store_, Store::Mode::Read);
  std::optional<AccountInfo> account = accounts_.Read(target);
  // Checked before any section is read, so an unknown player gives an error and not a result full
  // of empty sections.
  if (!account) return MakeError(ErrorCode::AccountNotFound, "no such account");
  TimePoint now = clock_->Now();
  CombinedInfo info;
  info.player_id = target;
  if (request.profile) info.profile = PlayerProfile{target, account->display_name};
  if (request.account_info) info.account_info = *account;
  if (request.statistics) info.statistics = statistics_.Read(target, request.statistic_names);
  if (request.currencies) info.currencies = inventory_.ReadBalances(target);
  if (request.player_data) {
    // The last argument is true only when callers read their own data. Naming your own id in the
    // request counts as your own: caller "a" asking for "a" passes true, asking for "b" passes
    // false.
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
  // The ticket only proves a valid login; the catalog is the same for every caller, so the player
  // id goes unused.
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
  // The remaining fields stay empty, so a change made this way gives no reason and skips the wait
  // for a match decision.
  return AddVirtualCurrency(ticket, CurrencyRequest{std::string(currency), amount, {}, {}, {}});
}

Result<CurrencyChange> BackendCore::SubtractVirtualCurrency(std::string_view ticket,
                                                            std::string_view currency,
                                                            std::int64_t amount) {
  return SubtractVirtualCurrency(ticket, CurrencyRequest{std::string(currency), amount, {}, {}, {}});
}

Result<CurrencyChange> BackendCore::AddVirtualCurrency(std::string_view ticket,
                                                       const CurrencyRequest& request,
                                                       const CurrencyProof& proof) {
  return AsPlayer<CurrencyChange>("AddVirtualCurrency", ticket, [&](const std::string& player) {
    // The relay's word on a match may still be on its way; wait for it outside the store.
    if (request.reason == "MatchPrize" && !request.room.empty()) {
      const Error refused = AwaitMatchWord(request.room, player);
      if (refused.code != ErrorCode::Ok) return Result<CurrencyChange>(refused);
    }
    ClaimEvidence evidence{proof.receipt, std::nullopt, false};
    // A duel is played again before the write, outside the store: it costs milliseconds
    // of CPU that no other writer should wait for. Only a claim the rules would take but
    // for its replay gets one, so claims without a fee cost no replay.
    if (rules_->checks() && request.reason == "MatchPrize" && request.room.empty() && !proof.replay.empty()) {
      {
        Store::Transaction read(*store_, Store::Mode::Read);
        Result<Approval> before = rules_->CheckAdd(player, request, clock_->Now(), {proof.receipt, std::nullopt, true});
        if (!before) return Result<CurrencyChange>(before.error());
      }
      evidence.replay = ReplayComputerDuel(player, ticket, request, proof.replay);
    }
    return inventory_.Add(player, request, clock_->Now(), evidence);
  });
}

ReplayVerdict BackendCore::ReplayComputerDuel(const std::string& player, std::string_view ticket,
                                              const CurrencyRequest& request, const std::string& recording) {
  std::shared_ptr<DuelReplayer> replayer;
  {
    std::lock_guard<std::mutex> lock(replayer_mutex_);
    replayer = replayer_;
  }
  ReplayVerdict verdict;
  if (!replayer) {
    verdict.why = "this server replays no duels";
    return verdict;
  }
  const EconomyTitle title = matches_.Title();
  const EconomyTitle::ModeTerms* terms = title.Mode(request.reference);
  verdict = replayer->Replay(
      ComputerDuelClaim{player, std::string(ticket), request.reference, terms ? terms->rounds : 0, recording});
  if (options_.log) options_.log(StructuredLine("duel_replayed", {{"player", player}, {"mode", request.reference},
                                               {"seed", std::to_string(verdict.seed)},
                                               {"outcome", verdict.outcome == ReplayVerdict::Outcome::Won ? "won" : "refused"},
                                               {"why", verdict.why}}));
  return verdict;
}

void BackendCore::SetPaymentProvider(std::shared_ptr<PaymentProvider> provider) {
  rules_->SetPaymentProvider(std::move(provider));
}

void BackendCore::SetDuelReplayer(std::shared_ptr<DuelReplayer> replayer) {
  std::lock_guard<std::mutex> lock(replayer_mutex_);
  replayer_ = std::move(replayer);
}

Result<CurrencyChange> BackendCore::SubtractVirtualCurrency(std::string_view ticket,
                                                            const CurrencyRequest& request) {
  return AsPlayer<CurrencyChange>("SubtractVirtualCurrency", ticket, [&](const std::string& player) {
    return inventory_.Subtract(player, request, clock_->Now());
  });
}

Result<std::vector<LedgerEntry>> BackendCore::RecentLedger(std::string_view player_id, int limit) {
  return Guard<std::vector<LedgerEntry>>("RecentLedger", [&]() -> Result<std::vector<LedgerEntry>> {
    // Tested before the transaction opens, so a limit of 0 is refused without touching the store.
    if (limit < 1) return MakeError(ErrorCode::InvalidArgument, "ask for one entry or more");
    Store::Transaction transaction(*store_, Store::Mode::Read);
    return inventory_.ledger().Recent(std::string(player_id), limit);
  });
}

void BackendCore::SetEconomy(EconomyOptions options) {
  economy_ = options;
  rules_->SetChecks(options.checks);
  rules_->SetStatistics(options.server_counts_statistics ? &statistics_ : nullptr);
  counts_statistics_ = options.server_counts_statistics;
  settlement_->SetGrace(options.prize_grace);
  if (!options.checks) {
    options_.log("backend: economy checks are OFF: every currency change is taken as the phone asks "
                 "(a development server only)");
  }
}

// Feeds the same object that AddVirtualCurrency waits on and that the rules were given, so a
// report recorded here can end a waiting prize request.
void BackendCore::RecordMatch(const MatchEvent& event) { matches_.Record(event); }

void BackendCore::StopCarrying() { matches_.StopCarrying(); }

void BackendCore::SetPrizeClaimWaits(PrizeClaimWaits::Limits limits) { claim_waits_.SetLimits(limits); }

Error BackendCore::AwaitMatchWord(const std::string& room, const std::string& player) {
  if (economy_.match_report_wait.count() <= 0) return MakeError(ErrorCode::Ok, "");
  const std::optional<TrackedMatch> match = matches_.Latest(room, player);
  // No match of the player's is known in that room, or it is decided already: no word is
  // on its way, and the claim is judged at once rather than held for the whole wait.
  if (!match || match->decided_at || match->rounds_winner == player) return MakeError(ErrorCode::Ok, "");
  PrizeClaimWaits::Place place = claim_waits_.Enter(player);
  if (!place) {
    return MakeError(ErrorCode::TooManyRequests, "too many prize claims are waiting for their match; try again shortly");
  }
  matches_.WaitForDecision(room, player, economy_.match_report_wait);
  return MakeError(ErrorCode::Ok, "");
}

Result<std::vector<ItemInstance>> BackendCore::PurchaseItem(std::string_view ticket,
                                                            const PurchaseRequest& request) {
  return AsPlayer<std::vector<ItemInstance>>(
      "PurchaseItem", ticket, [&](const std::string& player) {
        Result<std::vector<ItemInstance>> bought = inventory_.Purchase(player, request, clock_->Now());
        if (bought) RefreshFighter(player);
        return bought;
      });
}

Result<DataMap> BackendCore::GetPlayerData(std::string_view ticket, const GetDataRequest& request) {
  return AsPlayer<DataMap>("GetPlayerData", ticket, [&](const std::string& player) {
    // An empty id means the caller. The comparison below uses the resolved id, so both an empty id
    // and the caller's own count as reading their own data.
    const std::string owner = request.player_id.empty() ? player : request.player_id;
    return player_data_.Get(owner, request.keys, owner == player);
  });
}

Result<Done> BackendCore::UpdatePlayerData(std::string_view ticket,
                                           const UpdateDataRequest& request) {
  return AsPlayer<Done>("UpdatePlayerData", ticket, [&](const std::string& player) {
    UpdateDataRequest bounded = request;
    if (counts_statistics_) BoundMissions(player, bounded);
    Result<Done> updated = player_data_.Update(player, bounded, clock_->Now());
    if (updated) RefreshFighter(player, true);
    return updated;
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
  return AsPlayer<Done>("UpdateStatistics", ticket, [&](const std::string& player) -> Result<Done> {
    if (!counts_statistics_) return statistics_.Update(player, values);
    // What the server counts itself a phone may not write; the rest is the phone's own.
    std::vector<std::string> names;
    for (const StatisticValue& value : values) names.push_back(value.name);
    Result<std::vector<StatisticValue>> stored = statistics_.Get(player, names);
    if (!stored) return stored.error();
    const bool loss_counted = matches_.CountsDeathOf(player, clock_->Now() - std::chrono::minutes(2));
    StatisticRules::Judged judged = StatisticRules::Judge(values, stored.value(), loss_counted);
    for (const StatisticValue& ignored : judged.ignored) {
      options_.log(StructuredLine("statistic_ignored", {{"player", player}, {"name", ignored.name},
                                                       {"value", std::to_string(ignored.value)}}));
    }
    if (judged.kept.empty()) return Done{};
    return statistics_.Update(player, judged.kept);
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
        // Copied into a string because the two choices have different types; an empty id centres
        // the board on the caller.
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
                          // Registering yields the messages to announce, and the listener is
                          // notified only after it succeeded. A failed registration returns its
                          // error and announces nothing.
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

// Takes no ticket: the device token alone picks the messages, whoever they are for. Requests from
// a phone belong in TakeOwnPushMessages, which also limits them to the caller's own.
Result<std::vector<PushMessage>> BackendCore::TakePushMessages(std::string_view device_token) {
  return Guard<std::vector<PushMessage>>("TakePushMessages",
                                         [&] { return push_.Take(std::string(device_token)); });
}

void BackendCore::SetPushListener(PushListener listener) { push_.SetListener(std::move(listener)); }

TimePoint BackendCore::ServerTime() const { return clock_->Now(); }

// Stores the content, rebuilds the boards, then refreshes the economy values held in memory. The
// steps after the store write are needed because the boards and matches work from their own
// copies.
Result<Done> BackendCore::ApplyContent(const TitleContent& content) {
  Result<Done> applied = Guard<Done>("ApplyContent", [&]() -> Result<Done> {
    Result<Done> done = content_.Apply(content, clock_->Now());
    // Content renames computer opponents in the store directly.
    if (done.ok()) statistics_.Rebuild();
    return done;
  });
  // Has its own Guard, so a failure here is logged but does not report content that is already
  // stored as refused. No directory is passed, which keeps the current missions.
  if (applied) Guard<Done>("LoadEconomy", [&] { LoadEconomy(std::nullopt); return Done{}; });
  return applied;
}

Result<Done> BackendCore::ReloadContent(const std::filesystem::path& content_dir) {
  return Guard<Done>("ReloadContent", [&]() -> Result<Done> {
    // The directory is read completely before the store is touched, so unreadable content leaves
    // the old content in place.
    Result<TitleContent> content = TitleContentReader::ReadDirectory(content_dir);
    if (!content) return content.error();
    Result<Done> applied = content_.Apply(content.value(), clock_->Now());
    if (applied.ok()) statistics_.Rebuild();
    // Unlike in ApplyContent, this passes the directory, so the missions are read again too, and
    // it shares the outer Guard, so an exception here becomes the answer of the whole call.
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

// Replaces the previous listener; an empty one turns the calls off. A SetBanned running at the
// same time may already hold a copy of the old listener and can still call it after this returns,
// so what the old one uses must outlive that call.
void BackendCore::SetBanListener(BanListener listener) {
  std::lock_guard<std::mutex> lock(ban_listener_mutex_);
  ban_listener_ = std::move(listener);
}

}  // namespace dustup::services::backend
