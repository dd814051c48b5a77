#include "services/backend/currency_rules.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "services/backend/limits.h"
#include "services/backend/match_results.h"
#include "services/backend/mission_list.h"
#include "services/backend/player_data.h"
#include "services/backend/statistics.h"
#include "services/backend/store.h"
#include "services/backend/store_rates.h"
#include "services/backend/wallet_ledger.h"
#include "services/log/structured_log.h"

namespace dustup::services::backend {
namespace {

constexpr const char* kComputerPrize = "ComputerMatchPrize";
constexpr const char* kLockPurchase = "SideItems/spin_availability";
// The quickest computer match: the 10 s search, 2 s to load after the fee, the
// countdown and a first shot. A free mode's computer prize is paid at most this often.
constexpr std::chrono::seconds kShortestComputerMatch{15};

std::string ComputerReference(const std::string& mode) { return "computer/" + mode; }

bool IsPublicMode(const std::string& mode) {
  return mode == "Newbie" || mode == "Rockey" || mode == "Pro";
}

std::string Describe(const EconomyTitle::Amount& amount) {
  return std::to_string(amount.value) + " " + amount.currency;
}

bool Matches(const EconomyTitle::Amount& expected, const CurrencyRequest& request) {
  return expected.value == request.amount && expected.currency == request.currency;
}

bool Listed(const std::vector<std::int64_t>& presets, std::int64_t value) {
  return presets.empty() || std::find(presets.begin(), presets.end(), value) != presets.end();
}

Approval Approve(std::string reason, std::string reference) {
  return Approval{std::move(reason), std::move(reference), {}};
}

}  // namespace

CurrencyRules::CurrencyRules(Store& store, WalletLedger& ledger, MatchResults& matches,
                             const MissionList& missions, PlayerData& player_data, LogSink log)
    : store_(store),
      ledger_(ledger),
      matches_(matches),
      missions_(missions),
      player_data_(player_data),
      log_(std::move(log)) {}

Error CurrencyRules::Refuse(const std::string& player, const CurrencyRequest& request,
                            const std::string& why) const {
  if (log_) {
    log_(StructuredLine("currency_refused",
                        {{"player", player}, {"reason", request.reason},
                         {"reference", request.reference}, {"room", request.room},
                         {"currency", request.currency}, {"amount", std::to_string(request.amount)},
                         {"why", why}}));
  }
  return MakeError(ErrorCode::PriceMismatch, why);
}

Result<Approval> CurrencyRules::CheckAdd(const std::string& player,
                                         const CurrencyRequest& request, TimePoint now) {
  if (!checks_) return Approve(request.reason.empty() ? "Unchecked" : request.reason, request.reference);
  if (request.reference.size() > Limits::kMaxIdBytes || request.room.size() > Limits::kMaxIdBytes) {
    return MakeError(ErrorCode::InvalidArgument, "the reference or the room is too long");
  }
  if (request.reason == "MatchPrize") return MatchPrize(player, request, now);
  if (request.reason == "MissionReward") return MissionReward(player, request);
  if (request.reason == "SpinnerPrize") return SpinnerPrize(player, request, now);
  if (request.reason == "GoldPack" || request.reason == "Conversion") {
    return StoreGrant(player, request);
  }
  return Refuse(player, request, "currency is added only for a prize, a reward or the store");
}

Result<Approval> CurrencyRules::CheckSubtract(const std::string& player,
                                              const CurrencyRequest& request, TimePoint) {
  if (!checks_) return Approve(request.reason.empty() ? "Unchecked" : request.reason, request.reference);
  if (request.reference.size() > Limits::kMaxIdBytes || request.room.size() > Limits::kMaxIdBytes) {
    return MakeError(ErrorCode::InvalidArgument, "the reference or the room is too long");
  }
  if (request.reason == "EntryFee") return EntryFee(player, request);
  if (request.reason == "Conversion") {
    if (request.currency != "GD" || !StoreRates::IsSilverPrice(request.amount)) {
      return Refuse(player, request, "the store sells silver for no such amount of gold");
    }
    return Approve("Conversion", "");
  }
  // Taking a player's own money for anything else harms nobody else.
  return Approve(request.reason.empty() ? "Subtract" : request.reason, request.reference);
}

Result<Approval> CurrencyRules::MatchPrize(const std::string& player,
                                           const CurrencyRequest& request, TimePoint now) {
  return request.room.empty() ? ComputerPrize(player, request, now) : RoomPrize(player, request);
}

Result<Approval> CurrencyRules::RoomPrize(const std::string& player,
                                          const CurrencyRequest& request) {
  matches_.ClaimRounds(request.room, player);
  std::optional<TrackedMatch> match = matches_.Latest(request.room, player);
  if (!match) return Refuse(player, request, "no match of yours is known in that room");
  if (!match->decided_at) return Refuse(player, request, "that match is not over");
  if (match->winner != player) return Refuse(player, request, "you did not win that match");
  const EconomyTitle::Amount& prize = match->terms.reward;
  if (match->terms.mode == "CustomRoom" &&
      !Listed(matches_.Title().room_reward_presets, prize.value)) {
    return Refuse(player, request, "the room's prize is not one the title offers");
  }
  if (prize.value <= 0 || !Matches(prize, request)) {
    return Refuse(player, request, "the prize of that match is " + Describe(prize));
  }
  if (ledger_.HasEntry(player, "MatchPrize", match->id)) {
    return Refuse(player, request, "the prize of that match was paid already");
  }
  if (match->terms.fee.value > 0 &&
      ledger_.CountSince(player, "EntryFee", match->formed_at, match->room) == 0) {
    return Refuse(player, request, "no entry fee was paid for that match");
  }
  return Approve("MatchPrize", match->id);
}

// The relay carries no computer match, so the server bounds how often one can pay: each
// needs its own entry fee when its mode has one, and a free mode pays at most once per
// shortest possible match.
Result<Approval> CurrencyRules::ComputerPrize(const std::string& player,
                                              const CurrencyRequest& request, TimePoint now) {
  const std::string& mode = request.reference;
  EconomyTitle title = matches_.Title();
  const EconomyTitle::ModeTerms* terms = IsPublicMode(mode) ? title.Mode(mode) : nullptr;
  if (terms == nullptr) return Refuse(player, request, "a computer match is played in Newbie, Rockey or Pro");
  if (terms->reward.value <= 0 || !Matches(terms->reward, request)) {
    return Refuse(player, request, "the prize of " + mode + " is " + Describe(terms->reward));
  }
  std::optional<LedgerEntry> last = ledger_.Latest(player, kComputerPrize);
  if (terms->fee.value > 0) {
    const std::int64_t since = last ? last->entry_id : 0;
    if (ledger_.CountAfter(player, "EntryFee", since, ComputerReference(mode)) == 0) {
      return Refuse(player, request, "no entry fee was paid for a computer match since the last prize");
    }
  } else if (last && now - last->at < kShortestComputerMatch) {
    return Refuse(player, request, "computer matches cannot be won this often");
  }
  return Approve(kComputerPrize, ComputerReference(mode));
}

Result<Approval> CurrencyRules::MissionReward(const std::string& player,
                                              const CurrencyRequest& request) {
  const std::string& name = request.reference;
  std::optional<std::int64_t> reward = missions_.RewardOf(name);
  if (!reward) return Refuse(player, request, "the title has no mission of that name");
  if (request.currency != "GD" || request.amount != *reward) {
    return Refuse(player, request, "that mission pays " + std::to_string(*reward) + " GD");
  }
  if (ledger_.HasEntry(player, "MissionReward", name)) {
    return Refuse(player, request, "that mission's reward was collected already");
  }
  DataMap stored = player_data_.Read(player, {"Missions"}, true);
  auto record = stored.find("Missions");
  nlohmann::json list = record == stored.end() ? nlohmann::json()
                                               : nlohmann::json::parse(record->second.value, nullptr, false);
  bool complete = false, collected = false;
  if (list.is_array()) {
    for (const auto& mission : list) {
      if (!mission.is_object() || mission.value("Name", std::string()) != name) continue;
      complete = complete || mission.value("IsCompleted", false);
      collected = collected || mission.value("IsCollected", false);
    }
  }
  if (!complete) return Refuse(player, request, "the stored missions do not show that mission complete");
  if (collected) return Refuse(player, request, "that mission's reward was collected already");
  Approval approval = Approve("MissionReward", name);
  approval.collected_mission = name;
  return approval;
}

bool CurrencyRules::SpinnerLocked(const std::string& player, TimePoint now) {
  return store_
      .Query("SELECT 1 FROM inventory WHERE player_id = ? AND catalog_version = 'SideItems' AND "
             "item_id = 'spin_availability' AND (expires_at IS NULL OR expires_at > ?)",
             player, ToUnixMillis(now))
      .Step();
}

Result<Approval> CurrencyRules::SpinnerPrize(const std::string& player,
                                             const CurrencyRequest& request, TimePoint now) {
  EconomyTitle title = matches_.Title();
  bool on_wheel = false;
  for (std::size_t i = 0; i < title.spinner_prizes.size(); ++i) {
    const std::string currency = i % 2 == 1 ? "GD" : "CH";
    on_wheel = on_wheel || (title.spinner_prizes[i] == request.amount && currency == request.currency);
  }
  if (!on_wheel) return Refuse(player, request, "no slice of the spinner pays that");
  if (SpinnerLocked(player, now)) return Refuse(player, request, "the spinner is locked");
  // The spins of a period are those since the last lock was bought.
  std::int64_t period_start = 0;
  Statement row = store_.Query(
      "SELECT MAX(entry_id) FROM wallet_ledger WHERE player_id = ? AND reason = 'Purchase' AND "
      "reference = ?",
      player, kLockPurchase);
  if (row.Step() && !row.IsNull(0)) period_start = row.Int(0);
  if (ledger_.CountAfter(player, "SpinnerPrize", period_start) >= title.spin_limit) {
    return Refuse(player, request, "the spins of this period are used up");
  }
  return Approve("SpinnerPrize", "");
}

Result<Approval> CurrencyRules::StoreGrant(const std::string& player,
                                           const CurrencyRequest& request) {
  if (request.reason == "GoldPack") {
    std::optional<std::int64_t> gold = StoreRates::Grant(StoreRates::Kind::GoldPack, request.amount);
    if (request.currency != "GD" || gold != request.amount) {
      return Refuse(player, request, "the store has no such gold pack");
    }
    return Approve("GoldPack", "");
  }
  // Silver comes only for the gold just taken for it, at that offer's rate.
  std::optional<LedgerEntry> last = ledger_.Latest(player, "Conversion");
  if (!last || last->currency != "GD" || last->amount >= 0) {
    return Refuse(player, request, "no gold was taken for this silver");
  }
  std::optional<std::int64_t> silver = StoreRates::Grant(StoreRates::Kind::Silver, -last->amount);
  if (request.currency != "CH" || silver != request.amount) {
    return Refuse(player, request, "the silver for that gold is " + std::to_string(silver.value_or(0)) + " CH");
  }
  return Approve("Conversion", std::to_string(last->entry_id));
}

Result<Approval> CurrencyRules::EntryFee(const std::string& player,
                                         const CurrencyRequest& request) {
  if (request.room.empty()) {
    EconomyTitle title = matches_.Title();
    const EconomyTitle::ModeTerms* terms =
        IsPublicMode(request.reference) ? title.Mode(request.reference) : nullptr;
    if (terms == nullptr) return Refuse(player, request, "a fee outside a room is for Newbie, Rockey or Pro");
    if (!Matches(terms->fee, request)) {
      return Refuse(player, request, "the fee of " + request.reference + " is " + Describe(terms->fee));
    }
    return Approve("EntryFee", ComputerReference(request.reference));
  }
  std::optional<TrackedMatch> match = matches_.Latest(request.room, player);
  if (!match || match->decided_at) return Refuse(player, request, "no match of yours is starting in that room");
  const EconomyTitle::Amount& fee = match->terms.fee;
  if (!Matches(fee, request)) return Refuse(player, request, "the fee of that match is " + Describe(fee));
  return Approve("EntryFee", match->room);
}

void CurrencyRules::Settle(const std::string& player, const Approval& approval, TimePoint now) {
  const bool prize = approval.reason == "MatchPrize" || approval.reason == kComputerPrize;
  if (prize && statistics_ != nullptr) {
    // The silver board ranks the wallet as it is now, whoever asks; a computer match the
    // server paid for is a kill (the relay's matches count theirs when decided).
    Statement silver = store_.Query("SELECT balance FROM wallets WHERE player_id = ? AND currency = 'CH'", player);
    if (silver.Step()) statistics_->Write(player, "Silver", static_cast<std::int32_t>(silver.Int(0)));
    if (approval.reason == kComputerPrize) {
      std::vector<StatisticValue> kills = statistics_->Read(player, {"Kills"});
      statistics_->Write(player, "Kills", (kills.empty() ? 0 : kills[0].value) + 1);
    }
  }
  if (approval.collected_mission.empty()) return;
  // The stored record says collected at once, whether or not the phone saves it after.
  DataMap stored = player_data_.Read(player, {"Missions"}, true);
  auto record = stored.find("Missions");
  if (record == stored.end()) return;
  nlohmann::json list = nlohmann::json::parse(record->second.value, nullptr, false);
  if (!list.is_array()) return;
  for (auto& mission : list) {
    if (mission.is_object() && mission.value("Name", std::string()) == approval.collected_mission) {
      mission["IsCollected"] = true;
    }
  }
  player_data_.Write(player, "Missions", list.dump(), record->second.permission, now);
}

}  // namespace dustup::services::backend
