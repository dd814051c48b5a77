#pragma once

#include <optional>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace dustup {

class ShopManager;

// On a showroom object: a drag turns the gun on its stand, or orbits the camera round the
// character, whichever view the showroom is in. A drag begun on the object with the
// mouse turns it by the mouse's movement; a finger's movement anywhere turns it too.
class SpinLogic : public engine::Component {
 public:
  float rotationSpeedPC = 0.2f;
  float rotationSpeedMobile = 0.005f;
  // Set on the character (the camera orbits it), clear on the gun (it turns itself).
  bool IsRotateAroundThis = false;

  std::string_view ClassName() const override { return "SpinLogic"; }

 protected:
  void Update() override;

 private:
  void Spin(const ShopManager& shop, float movement, float speed);
  // Whether a pointer at `screen` (reference pixels, from the bottom left) is over the
  // object as the main camera shows it.
  bool PointerOnThis(const engine::Vector2& screen) const;

  bool dragging_ = false;
  std::optional<engine::Vector2> lastTouch_;
};

}  // namespace dustup
