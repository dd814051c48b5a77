#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace dustup::services::backend {

// How many prize claims may wait for the relay's word at once, per player and in all.
// A waiting claim holds the thread that runs it; without a bound, claims for matches still
// being played would take every HTTP worker and an honest login would wait behind them.
class PrizeClaimWaits {
 public:
  struct Limits {
    std::size_t per_player = 2;
    std::size_t total = 16;
  };

  // One claim's place among the waiting; empty when the bounds refused it. Gives the place
  // up when it goes.
  class Place {
   public:
    Place() = default;
    Place(PrizeClaimWaits* owner, std::string player) : owner_(owner), player_(std::move(player)) {}
    Place(Place&& other) noexcept : owner_(other.owner_), player_(std::move(other.player_)) { other.owner_ = nullptr; }
    Place& operator=(Place&&) = delete;
    Place(const Place&) = delete;
    ~Place() {
      if (owner_ != nullptr) owner_->Leave(player_);
    }
    explicit operator bool() const { return owner_ != nullptr; }

   private:
    PrizeClaimWaits* owner_ = nullptr;
    std::string player_;
  };

  void SetLimits(Limits limits);
  Place Enter(const std::string& player);
  std::size_t Waiting() const;

 private:
  void Leave(const std::string& player);

  mutable std::mutex mutex_;
  Limits limits_;
  std::size_t total_ = 0;
  std::map<std::string, std::size_t> by_player_;
};

}  // namespace dustup::services::backend
