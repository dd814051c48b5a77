#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace dustup {

// An outline effect around a UI element: the leaderboard marks the player's own row
// with it.
class Outline : public engine::Component {
 public:
  glm::vec4 effectColor{0.0f, 0.0f, 0.0f, 1.0f};
  std::string_view ClassName() const override { return "Outline"; }
};

}  // namespace dustup
