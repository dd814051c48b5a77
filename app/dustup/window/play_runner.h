#pragma once

#include <ostream>

#include "app/dustup/window/play_session.h"

namespace dustup::app::window {

// `dustup play`: the window onto a phone on the embedded backend, played by the person
// at the desktop, or by a script that keeps pictures of chosen moments. 0 when the
// window closed normally or the script ran to its end.
int RunPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);

}  // namespace dustup::app::window
