#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/backend/clock.h"
#include "services/backend/match_results.h"

namespace dustup::services::backend {

class Inventory;
class Statement;
class Store;

// The matches the relay carried, as the store keeps them until each is settled: on record
// with the first fee taken for it, then with its verdict, then settled (its prize paid,
// its fees given back, or nothing owed). Every write goes in the transaction of the
// ledger change it goes with, so a server killed at any moment finds on its next start
// exactly what is still owed, and pays or gives it back once.
class CarriedMatches {
 public:
  // `carrier` names the server whose relay carries the matches written here: several
  // servers on one store each settle only their own.
  CarriedMatches(Store& store, Inventory& inventory, std::string carrier);

  // All of these inside a write transaction the caller holds.
  // A fee the player paid for the match; given back if the match is cut short.
  void FeeTaken(const TrackedMatch& match, const std::string& player);
  // The match's verdict. One that nobody won gives its fees back at once; one whose
  // prize is due waits for Paid.
  void Decided(const TrackedMatch& match, TimePoint now);
  // Nothing more is owed for the match: its prize was paid, or refused for good.
  void Close(const std::string& match_id);
  // Gives back each fee of the match not given back yet, and closes it; how many.
  int Refund(const std::string& match_id, TimePoint now);

  // Inside a transaction the caller holds.
  bool Settled(const std::string& match_id);
  // This server's matches still owed something: those with a verdict come with their decision
  // (their prize is due), the others were cut short before any verdict.
  std::vector<TrackedMatch> Unsettled(TimePoint now);
  // The player's latest match in the room with a verdict, as decided at `now`: a claim
  // after a restart is answered from it.
  std::optional<TrackedMatch> LatestDecided(const std::string& room, const std::string& player, TimePoint now);

 private:
  void Upsert(const TrackedMatch& match, const std::string& state);
  std::vector<TrackedMatch> Read(Statement& rows, TimePoint now);

  Store& store_;
  Inventory& inventory_;
  std::string carrier_;
};

}  // namespace dustup::services::backend
