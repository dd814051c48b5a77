#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "services/backend/backend_options.h"
#include "services/backend/backend_types.h"
#include "services/backend/duel_replayer.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class CarriedMatches;
class MatchResults;
struct TrackedMatch;
class MissionList;
class PaymentProvider;
class PlayerData;
class Statistics;
class Store;
class WalletLedger;

// Why a phone asks for a balance change, as the request carries it.
struct CurrencyRequest {
  std::string currency;
  std::int64_t amount = 0;
  std::string reason;
  std::string reference;
  std::string room;
};

// What a phone sends beside a change to prove it: a store receipt for a gold pack, its
// record of a computer duel (seed and input) for that match's prize.
struct CurrencyProof {
  std::string receipt;
  std::string replay;
};

// What a phone shows beside its claim, and what the server made of it before the write:
// the store's receipt for a gold pack, the server's own replay of a computer match.
struct ClaimEvidence {
  std::string receipt;
  std::optional<ReplayVerdict> replay;
  // A computer prize checked before its replay: everything but the replay is checked.
  bool replay_pending = false;
};

// How strictly a server treats what phones ask of their wallets.
struct EconomyOptions {
  // Off only for a development server: every change is then taken as asked.
  bool checks = true;
  // How long a prize claim waits for the relay's word on its match (it travels on
  // another connection and may come a moment later). Zero in one process, where the
  // relay has spoken before the phone can ask.
  std::chrono::milliseconds match_report_wait{0};
  // How long the server waits for a match's winner to claim its prize before it pays the
  // prize itself: a claim lost with a phone or a server that went down is still paid once.
  std::chrono::milliseconds prize_grace{30000};
  // The server counts the statistics a duel changes (Kills, Deaths, FastestKill, Silver,
  // TotalHealth, TotalDamage) and ignores a phone's own write of them. Off in one process,
  // where the backend only keeps what its one phone writes; dustup-server turns it on
  // with the checks.
  bool server_counts_statistics = false;
};

// What the ledger records for an allowed change, and what else the change settles.
struct Approval {
  std::string reason;
  std::string reference;
  std::string collected_mission;  // a mission whose stored record becomes collected
  // The relay's match the fee is for or the prize is of: its record in the store moves
  // with the change.
  std::shared_ptr<const TrackedMatch> match;
};

// The server's check of every balance change against the title's own figures: a match
// prize against how the relay saw the match end, a mission's gold against the stored
// missions record, a spinner prize against the lock and the spin limit, store grants
// against the store's rates, and entry fees against the mode's or the room's fee.
// Runs inside the write transaction of the change; a refusal changes nothing.
class CurrencyRules {
 public:
  CurrencyRules(Store& store, WalletLedger& ledger, MatchResults& matches,
                const MissionList& missions, PlayerData& player_data, LogSink log);

  void SetChecks(bool on) { checks_ = on; }
  // Where a paid prize's statistics go (the winner's silver, a computer match's kill).
  void SetStatistics(Statistics* statistics) { statistics_ = statistics; }
  // Where the fees and prizes of the relay's matches are kept on record.
  void SetCarried(CarriedMatches* carried) { carried_ = carried; }
  bool checks() const { return checks_; }
  // Who vouches for gold packs; none refuses every pack.
  void SetPaymentProvider(std::shared_ptr<PaymentProvider> provider) { payments_ = std::move(provider); }

  // Prizes paid from matches between the same two accounts in any 24 hours, whoever won
  // them: past it a pair that keeps meeting only each other earns nothing more.
  static constexpr int kPairPrizesPerDay = 10;

  Result<Approval> CheckAdd(const std::string& player, const CurrencyRequest& request,
                            TimePoint now, const ClaimEvidence& evidence = {});
  Result<Approval> CheckSubtract(const std::string& player, const CurrencyRequest& request,
                                 TimePoint now);
  void Settle(const std::string& player, const Approval& approval, TimePoint now);

 private:
  Result<Approval> MatchPrize(const std::string& player, const CurrencyRequest& request,
                              TimePoint now, const ClaimEvidence& evidence);
  Result<Approval> RoomPrize(const std::string& player, const CurrencyRequest& request, TimePoint now);
  Result<Approval> ComputerPrize(const std::string& player, const CurrencyRequest& request,
                                 TimePoint now, const ClaimEvidence& evidence);
  Result<Approval> MissionReward(const std::string& player, const CurrencyRequest& request);
  Result<Approval> SpinnerPrize(const std::string& player, const CurrencyRequest& request,
                                TimePoint now);
  Result<Approval> StoreGrant(const std::string& player, const CurrencyRequest& request,
                              const ClaimEvidence& evidence);
  Result<Approval> GoldPack(const std::string& player, const CurrencyRequest& request,
                            const ClaimEvidence& evidence);
  Result<Approval> EntryFee(const std::string& player, const CurrencyRequest& request);
  bool SpinnerLocked(const std::string& player, TimePoint now);
  Error Refuse(const std::string& player, const CurrencyRequest& request,
               const std::string& why) const;

  Store& store_;
  WalletLedger& ledger_;
  MatchResults& matches_;
  const MissionList& missions_;
  PlayerData& player_data_;
  LogSink log_;
  std::shared_ptr<PaymentProvider> payments_;
  Statistics* statistics_ = nullptr;
  CarriedMatches* carried_ = nullptr;
  bool checks_ = true;
};

}  // namespace dustup::services::backend
