#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ui.h"

namespace dustup {

// One slice of the prize wheel: what it pays and in which currency.
class SpinnerElement : public engine::Component {
 public:
  int Prize = 0;
  bool IsGold = false;
  engine::Ref<engine::Text> PrizeText;

  void SetReward(int _reward);
  // The wheel stopped with this slice under the arrow: pays its prize.
  void GotHit();

  std::string_view ClassName() const override { return "SpinnerElement"; }
};

}  // namespace dustup
