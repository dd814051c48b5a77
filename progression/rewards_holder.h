#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace dustup {

// The wheel's slices in the order the title's prize list is applied to them.
class RewardsHolder : public engine::Component {
 public:
  std::vector<engine::Ref<engine::GameObject>> RewardsList;

  std::string_view ClassName() const override { return "RewardsHolder"; }
};

}  // namespace dustup
