#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "services/relay/match_referee.h"

namespace dustup::services::backend {

class Catalog;
class PlayerData;
class Store;

// Each player's health and damage in a duel, as the backend's own records make them:
// the parts and the gun the player wears, counted only when the player owns them. Kept
// in memory, so the relay's referee asks it while holding its locks; filled from the
// store whenever what a player owns or wears may have changed.
class FighterBook {
 public:
  // What a fighter has in a slot it wears nothing of its own in: the free part's health,
  // the free gun's damage.
  static constexpr int kSlotHealth = 250;
  static constexpr int kBareDamage = 200;

  // Inside a transaction the caller holds.
  void Refresh(Store& store, Catalog& catalog, PlayerData& player_data, const std::string& player);
  std::optional<relay::FighterTerms> Find(const std::string& player) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, relay::FighterTerms> fighters_;
};

}  // namespace dustup::services::backend
