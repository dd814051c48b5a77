#include "menu/rate_us_manager.h"

namespace dustup {

namespace {

// The count once the prompt has been made: it never counts again.
constexpr int kPrompted = -1;

}  // namespace

void RateUsManager::CheckRateUsValidation() {
  engine::SettingsStore& settings = world().settings();
  const int count = settings.GetInt(RATE_US_KEY, 1);
  if (count == kPrompted) return;
  if (count < RateUsThresholdCount) {
    settings.SetInt(RATE_US_KEY, count + 1);
    return;
  }
  ShowNativeRateUsPopup();
  settings.SetInt(RATE_US_KEY, kPrompted);
}

// The phone's own rating prompt; a desktop or headless phone has none to show.
void RateUsManager::ShowNativeRateUsPopup() { world().log().Log("RateUS!!"); }

}  // namespace dustup
