#pragma once

#include <string>

#include "common/single_instance.h"

namespace dustup {

// Counts menu starts and asks for a rating once, at the threshold's start. One per menu
// scene.
class RateUsManager : public SingleInstance<RateUsManager> {
 public:
  // The menu start at which the prompt is due (scene setting).
  int RateUsThresholdCount = 5;

  void CheckRateUsValidation();
  void ShowNativeRateUsPopup();
  std::string_view ClassName() const override { return "RateUsManager"; }

 private:
  const std::string RATE_US_KEY = "RUKENC";
};

}  // namespace dustup
