#pragma once

#include "platform/engine/component.h"

namespace dustup {

// On short-lived effects (muzzle flashes, hit sparks): the object removes itself two
// seconds after it was created, so a long duel does not pile them up.
class SelfDestruct : public engine::Component {
 public:
  static constexpr float kLifetime = 2.0f;
  std::string_view ClassName() const override { return "SelfDestruct"; }

 protected:
  void Awake() override;
};

}  // namespace dustup
