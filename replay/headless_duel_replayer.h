#pragma once

#include "services/backend/backend_core.h"
#include "services/backend/duel_replayer.h"

namespace dustup::replay {

// Plays a computer duel again in a World of its own, with no screen and no services:
// the player's fighter from the record (bounded by what the player owns), the computer
// account's figures and tuning read from the store as the phone read them, the seed and
// every recorded frame. It pays only
// a win the replay reaches on the very frame the phone's recording ends with.
class HeadlessDuelReplayer : public services::backend::DuelReplayer {
 public:
  explicit HeadlessDuelReplayer(services::backend::BackendCore& core) : core_(core) {}

  services::backend::ReplayVerdict Replay(const services::backend::ComputerDuelClaim& claim) override;

 private:
  services::backend::BackendCore& core_;
};

}  // namespace dustup::replay
