#include "services/backend/currency_rules.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "services/backend/carried_matches.h"
#include "services/backend/crypto.h"
#include "services/backend/limits.h"
#include "services/backend/match_results.h"
#include "services/backend/mission_list.h"
#include "services/backend/payment_provider.h"
#include "services/backend/player_data.h"
#include "services/backend/statistics.h"
#include "services/backend/store.h"
#include "services/backend/store_rates.h"
#include "services/backend/wallet_ledger.h"
#include "services/log/structured_log.h"

namespace dustup::services::backend {
namespace {

// These texts are search keys as well as labels. ComputerPrize looks for its own earlier entries
// by this reason, so a changed text would hide the entries already in the ledger.
constexpr const char* kComputerPrize = "ComputerMatchPrize";
constexpr const char* kLockPurchase = "SideItems/spin_availability";
// The quickest computer match: the 10 s search, 2 s to load after the fee, the
// countdown and a first shot. A free mode's computer prize is paid at most this often.
constexpr std::chrono::seconds kShortestComputerMatch{15};

// EntryFee records a computer match's fee under this reference and ComputerPrize counts fees by
// it, so both must build it here: "computer/Newbie" for the mode Newbie.
std::string ComputerReference(const std::string& mode) { return "computer/" + mode; }

// A computer prize is paid once per duel the server replayed, and a duel is its seed.
std::string ReplayReference(const std::string& mode, std::uint64_t seed) {
  return ComputerReference(mode) + "/" + std::to_string(seed);
}

// A room prize names the match and who it was won against, so the prizes of one pair of
// accounts can be counted.
constexpr const char* kAgainst = " vs ";
std::string RoomPrizeReference(const TrackedMatch& match, const std::string& opponent) {
  return match.id + kAgainst + opponent;
}

std::string Opponent(const TrackedMatch& match, const std::string& player) {
  for (const std::string& id : match.players) {
    if (id != player) return id;
  }
  return {};
}

bool IsPublicMode(const std::string& mode) {
  return mode == "Newbie" || mode == "Rockey" || mode == "Pro";
}

std::string Describe(const EconomyTitle::Amount& amount) {
  return std::to_string(amount.value) + " " + amount.currency;
}

bool Matches(const EconomyTitle::Amount& expected, const CurrencyRequest& request) {
  return expected.value == request.amount && expected.currency == request.currency;
}

// A custom room's fee and reward must be one of the title's pairs: the creation popup
// offers nothing else, so any other room was made by hand.
bool PresetPair(const EconomyTitle& title, std::int64_t fee, std::int64_t reward) {
  const std::size_t pairs = std::min(title.room_fee_presets.size(), title.room_reward_presets.size());
  for (std::size_t i = 0; i < pairs; ++i) {
    if (title.room_fee_presets[i] == fee && title.room_reward_presets[i] == reward) return true;
  }
  return false;
}

Approval Approve(std::string reason, std::string reference) {
  return Approval{std::move(reason), std::move(reference), {}, {}};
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

// Every rule refuses through here, so the caller gets the same PriceMismatch code whatever the
// cause; only the text in why tells the cases apart. An empty log sink is skipped.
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
                                         const CurrencyRequest& request, TimePoint now,
                                         const ClaimEvidence& evidence) {
  if (!checks_) return Approve(request.reason.empty() ? "Unchecked" : request.reason, request.reference);
  if (request.reference.size() > Limits::kMaxIdBytes || request.room.size() > Limits::kMaxIdBytes) {
    return MakeError(ErrorCode::InvalidArgument, "the reference or the room is too long");
  }
  if (request.reason == "MatchPrize") return MatchPrize(player, request, now, evidence);
  if (request.reason == "MissionReward") return MissionReward(player, request);
  if (request.reason == "SpinnerPrize") return SpinnerPrize(player, request, now);
  if (request.reason == "GoldPack" || request.reason == "Conversion") {
    return StoreGrant(player, request, evidence);
  }
  return Refuse(player, request, "currency is added only for a prize, a reward or the store");
}

// The opposite default to CheckAdd: a reason without a rule is approved. Only entry fees and
// conversions are examined, because later prizes and silver grants are justified by their ledger
// entries.
Result<Approval> CurrencyRules::CheckSubtract(const std::string& player,
                                              const CurrencyRequest& request, TimePoint) {
  if (!checks_) return Approve(request.reason.empty() ? "Unchecked" : request.reason, request.reference);
  if (request.reference.size() > Limits::kMaxIdBytes || request.room.size() > Limits::kMaxIdBytes) {
    return MakeError(ErrorCode::InvalidArgument, "the reference or the room is too long");
  }
  if (request.reason == "EntryFee") return EntryFee(player, request);
  if (request.reason == "Conversion") {
    // First half of buying silver. The amount must be the gold price of an offer, since StoreGrant
    // later reads this entry back and works out the silver from it.
    if (request.currency != "GD" || !StoreRates::IsSilverPrice(request.amount)) {
      return Refuse(player, request, "the store sells silver for no such amount of gold");
    }
    return Approve("Conversion", "");
  }
  // Taking a player's own money for anything else harms nobody else.
  return Approve(request.reason.empty() ? "Subtract" : request.reason, request.reference);
}

Result<Approval> CurrencyRules::MatchPrize(const std::string& player,
                                           const CurrencyRequest& request, TimePoint now,
                                           const ClaimEvidence& evidence) {
  return request.room.empty() ? ComputerPrize(player, request, now, evidence)
                              : RoomPrize(player, request, now);
}

Result<Approval> CurrencyRules::RoomPrize(const std::string& player,
                                          const CurrencyRequest& request, TimePoint now) {
  matches_.ClaimRounds(request.room, player);
  std::optional<TrackedMatch> match = matches_.Latest(request.room, player);
  // A match decided before this server started is known from the store alone.
  if (!match && carried_ != nullptr) match = carried_->LatestDecided(request.room, player, now);
  if (!match) return Refuse(player, request, "no match of yours is known in that room");
  if (!match->decided_at) return Refuse(player, request, "that match is not over");
  if (match->winner != player) return Refuse(player, request, "you did not win that match");
  const EconomyTitle::Amount& prize = match->terms.reward;
  if (match->terms.mode == "CustomRoom") {
    const EconomyTitle title = matches_.Title();
    if (!PresetPair(title, match->terms.fee.value, prize.value)) {
      return Refuse(player, request, "the room's fee and prize are not a pair the title offers");
    }
    // A free room stakes nothing, so it may pay no more than a friendly match.
    const EconomyTitle::ModeTerms* friendly = title.Mode("None");
    if (match->terms.fee.value <= 0 &&
        (friendly == nullptr || prize.value > friendly->reward.value || prize.currency != friendly->reward.currency)) {
      return Refuse(player, request, "a room without a fee pays no more than the friendly reward");
    }
  }
  if (prize.value <= 0 || !Matches(prize, request)) {
    return Refuse(player, request, "the prize of that match is " + Describe(prize));
  }
  const std::string opponent = Opponent(*match, player);
  const std::string reference = RoomPrizeReference(*match, opponent);
  if (ledger_.HasEntry(player, "MatchPrize", reference)) {
    return Refuse(player, request, "the prize of that match was paid already");
  }
  if (match->terms.fee.value > 0 &&
      ledger_.CountSince(player, "EntryFee", match->formed_at, match->room) == 0) {
    return Refuse(player, request, "no entry fee was paid for that match");
  }
  const TimePoint day_ago = now - std::chrono::hours(24);
  const int pair_prizes = ledger_.CountEndingWith(player, "MatchPrize", day_ago, kAgainst + opponent) +
                          ledger_.CountEndingWith(opponent, "MatchPrize", day_ago, kAgainst + player);
  if (pair_prizes >= kPairPrizesPerDay) {
    return Refuse(player, request,
                  "these two accounts have won " + std::to_string(pair_prizes) +
                      " prizes from each other today, the most a pair may");
  }
  Approval approval = Approve("MatchPrize", reference);
  approval.match = std::make_shared<const TrackedMatch>(std::move(*match));
  return approval;
}

// The relay carries no computer match, so the server plays it again from the phone's
// seed and input and pays only the win the replay reaches, once per duel. Besides, each
// needs its own entry fee when its mode has one, and a free mode pays at most once per
// shortest possible match.
Result<Approval> CurrencyRules::ComputerPrize(const std::string& player,
                                              const CurrencyRequest& request, TimePoint now,
                                              const ClaimEvidence& evidence) {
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
  // Everything above is cheap; only a claim that passes it is worth a replay.
  if (evidence.replay_pending) return Approve(kComputerPrize, ComputerReference(mode));
  if (!evidence.replay) return Refuse(player, request, "a computer prize needs the duel's seed and input");
  const ReplayVerdict& replay = *evidence.replay;
  switch (replay.outcome) {
    case ReplayVerdict::Outcome::Won: break;
    case ReplayVerdict::Outcome::Lost: return Refuse(player, request, "the replay of that duel was lost");
    case ReplayVerdict::Outcome::Undecided:
      return Refuse(player, request, "the replay of that duel reaches no win: " + replay.why);
    case ReplayVerdict::Outcome::Unreadable:
      return Refuse(player, request, "the duel's replay cannot be played: " + replay.why);
  }
  const std::string reference = ReplayReference(mode, replay.seed);
  if (ledger_.HasEntry(player, kComputerPrize, reference)) {
    return Refuse(player, request, "the prize of that duel was paid already");
  }
  return Approve(kComputerPrize, reference);
}

// Pays a mission's gold once. The amount comes from the title's mission list, completion from the
// player's stored record, and two separate marks stop a second payment: the ledger entry under the
// mission's name and the record's IsCollected flag.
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
  // Parsing with exceptions off turns broken text into a discarded value, and a missing record
  // becomes null. Neither is an array, so both end in the refusal for an incomplete mission.
  nlohmann::json list = record == stored.end() ? nlohmann::json()
                                               : nlohmann::json::parse(record->second.value, nullptr, false);
  bool complete = false, collected = false;
  if (list.is_array()) {
    for (const auto& mission : list) {
      if (!mission.is_object() || mission.value("Name", std::string()) != name) continue;
      // Several entries of the same name are merged: one that is complete is enough to qualify,
      // one that is collected is enough to refuse.
      complete = complete || mission.value("IsCompleted", false);
      collected = collected || mission.value("IsCollected", false);
    }
  }
  if (!complete) return Refuse(player, request, "the stored missions do not show that mission complete");
  if (collected) return Refuse(player, request, "that mission's reward was collected already");
  Approval approval = Approve("MissionReward", name);
  // Tells Settle which mission to mark in the stored record.
  approval.collected_mission = name;
  return approval;
}

// The lock is an inventory item. One without an expiry locks for good, and one that expires
// exactly now no longer counts.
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
    // The position on the wheel fixes the currency: even indexes pay CH, odd ones GD. With prizes
    // {100, 5}, a request for 100 CH or 5 GD is on the wheel, but 5 CH is not.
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
  // MAX over no entries still returns a row, holding NULL. The start then stays 0 and all of the
  // player's spins count.
  if (row.Step() && !row.IsNull(0)) period_start = row.Int(0);
  // With a limit of 3, two spins since the lock allow a third; three refuse the next.
  if (ledger_.CountAfter(player, "SpinnerPrize", period_start) >= title.spin_limit) {
    return Refuse(player, request, "the spins of this period are used up");
  }
  return Approve("SpinnerPrize", "");
}

// A pack is paid for outside the game: only the provider's receipt says it was, and each
// receipt buys one pack. The ledger keeps the receipt's digest, never the receipt.
Result<Approval> CurrencyRules::GoldPack(const std::string& player, const CurrencyRequest& request,
                                         const ClaimEvidence& evidence) {
  if (request.currency != "GD" || !StoreRates::Grant(StoreRates::Kind::GoldPack, request.amount)) {
    return Refuse(player, request, "the store has no such gold pack");
  }
  if (!payments_) return Refuse(player, request, "no payment provider is configured: gold packs cannot be granted");
  if (evidence.receipt.empty()) return Refuse(player, request, "a gold pack needs the store's receipt");
  if (evidence.receipt.size() > Limits::kMaxReceiptBytes) {
    return Refuse(player, request, "that receipt is too long to be one");
  }
  const std::string digest = crypto::Sha256Hex(evidence.receipt);
  if (ledger_.HasEntry(player, "GoldPack", digest)) return Refuse(player, request, "that receipt was used already");
  Result<std::int64_t> paid = payments_->Verify(player, evidence.receipt);
  if (!paid) return Refuse(player, request, "the payment provider refused the receipt: " + paid.error().message);
  if (paid.value() != request.amount) {
    return Refuse(player, request, "that receipt paid for " + std::to_string(paid.value()) + " GD");
  }
  return Approve("GoldPack", digest);
}

Result<Approval> CurrencyRules::StoreGrant(const std::string& player,
                                           const CurrencyRequest& request,
                                           const ClaimEvidence& evidence) {
  if (request.reason == "GoldPack") return GoldPack(player, request, evidence);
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
  Approval approval = Approve("EntryFee", match->room);
  approval.match = std::make_shared<const TrackedMatch>(std::move(*match));
  return approval;
}

void CurrencyRules::Settle(const std::string& player, const Approval& approval, TimePoint now) {
  if (approval.match && carried_ != nullptr) {
    if (approval.reason == "EntryFee") carried_->FeeTaken(*approval.match, player);
    if (approval.reason == "MatchPrize") carried_->Close(approval.match->id);
  }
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
