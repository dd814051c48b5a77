#pragma once

#include <vector>

namespace dustup {

// What the backend reads for the daily spinner. The spinner screen is rebuilt with every
// menu load and reads these when it starts, so they live with a long-lived component.
struct SpinnerValues {
  // The lock, in seconds, from the backend's timed lock item (0: unlocked).
  double RemainingTime = 0.0;
  // Title value "spinlimit": spins allowed before the spinner locks.
  int Limit = 3;
  // Title value "spinnerrewards" on the wheel's eight slices.
  std::vector<int> SlicePrizes = std::vector<int>(8, 0);
};

}  // namespace dustup
