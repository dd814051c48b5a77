#pragma once

#include <cstdint>
#include <string>

namespace dustup::services::backend {

// A computer match as the phone claims its prize: no relay carried it, so the phone
// sends what it played (the match's seed and its recorded input) and the server plays
// it again before it pays.
struct ComputerDuelClaim {
  std::string player;      // the claimant's player id
  std::string ticket;      // the claimant's session, to read what the phone read
  std::string mode;        // "Newbie", "Rockey" or "Pro"
  int rounds = 0;          // the mode's rounds, as the title sets them
  std::string recording;   // the phone's record of the duel, as it sent it
};

// What the replay reached.
struct ReplayVerdict {
  enum class Outcome { Won, Lost, Undecided, Unreadable };
  Outcome outcome = Outcome::Unreadable;
  std::uint64_t seed = 0;  // the seed the duel was played from; one prize per seed
  std::string why;         // for the refusal and the log
};

// Plays a computer duel headless from its seed and input. The backend service knows no
// game: the server and the embedded default give it one that does (the replay library).
class DuelReplayer {
 public:
  virtual ~DuelReplayer() = default;
  // Safe to call from several threads at once.
  virtual ReplayVerdict Replay(const ComputerDuelClaim& claim) = 0;
};

}  // namespace dustup::services::backend
