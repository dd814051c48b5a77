#pragma once

#include <string>

#include "backend/statistics_encoding.h"

namespace dustup {

// The last player profile read for the profile popup, as its FillData takes it.
struct OtherPlayerProfile {
  std::string PlayerID;
  statistics_encoding::OtherPlayerStats Stats;
};

}  // namespace dustup
