#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/backend/backend_types.h"

namespace dustup::services::backend {

// The statistics the server counts itself, and what of a phone's own write of them may
// stand. Kills, Deaths and FastestKill come from the relay's referee and the computer
// prizes the server pays, Silver from the wallet, TotalHealth and TotalDamage from what
// the player owns and wears. A phone's write of them is ignored, except a new account's
// zero start and one more death than the server has counted (a player may only hurt its
// own record, and a computer's win is not seen by the server).
class StatisticRules {
 public:
  static bool ServerCounted(std::string_view name);

  struct Judged {
    std::vector<StatisticValue> kept;
    std::vector<StatisticValue> ignored;
  };
  // `stored`: the player's present values of the asked names; `loss_counted`: the server
  // has just counted a loss of this player itself.
  static Judged Judge(const std::vector<StatisticValue>& asked, const std::vector<StatisticValue>& stored,
                      bool loss_counted);
};

}  // namespace dustup::services::backend
