#include "services/backend/prize_claim_waits.h"

namespace dustup::services::backend {

void PrizeClaimWaits::SetLimits(Limits limits) {
  std::lock_guard<std::mutex> lock(mutex_);
  limits_ = limits;
}

PrizeClaimWaits::Place PrizeClaimWaits::Enter(const std::string& player) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (total_ >= limits_.total) return {};
  std::size_t& mine = by_player_[player];
  if (mine >= limits_.per_player) {
    if (mine == 0) by_player_.erase(player);
    return {};
  }
  ++mine;
  ++total_;
  return Place(this, player);
}

void PrizeClaimWaits::Leave(const std::string& player) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (total_ > 0) --total_;
  auto it = by_player_.find(player);
  if (it == by_player_.end()) return;
  if (--it->second == 0) by_player_.erase(it);
}

std::size_t PrizeClaimWaits::Waiting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return total_;
}

}  // namespace dustup::services::backend
