#pragma once

#include "app/dustup/window/play_session.h"

namespace dustup::app::window {

// A person's aim with the mouse: while the crosshair is up, moves the pointer until the
// crosshair sits on the rival's chest, where the window draws the rival, and clicks.
class PointerAim {
 public:
  // One frame's movement; true when it fired.
  bool Step(PlaySession& session);

 private:
  double last_shot_ = -1e9;
};

}  // namespace dustup::app::window
