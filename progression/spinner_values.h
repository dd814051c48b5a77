#pragma once

#include <cstddef>
#include <vector>

namespace dustup {

// What the backend reads for the daily spinner. The spinner screen is rebuilt with every
// menu load and reads these when it starts, so they live with a long-lived component.
// The slices of the daily wheel.
inline constexpr std::size_t kSpinnerSlices = 8;

struct SpinnerValues {
  // The lock, in seconds, from the backend's timed lock item (0: unlocked).
  double RemainingTime = 0.0;
  // Title value "spinlimit": spins allowed before the spinner locks.
  int Limit = 3;
  // Title value "spinnerrewards" as it stands for the first slices of the wheel: slice i
  // shows value i; the slices past the list keep the prize they had, the scene's at first.
  std::vector<int> SlicePrizes;
};

}  // namespace dustup
