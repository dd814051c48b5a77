#pragma once

#include <ostream>

#include <vector>

#include "app/dustup/window/play_script.h"
#include "app/dustup/window/play_session.h"

namespace dustup::app::window {

// `dustup play`: the window onto a phone on the embedded backend, played by the person
// at the desktop, or by a script that keeps pictures of chosen moments. 0 when the
// window closed normally or the script ran to its end.
int RunPlay(const PlayOptions& options, std::ostream& out, std::ostream& err);

class GameWindow;

// Plays script steps on a session shown in a window. False, with the reason on `err`,
// at the first step that cannot be done.
bool RunScriptSteps(PlaySession& session, GameWindow& window, const std::vector<ScriptStep>& steps,
                    std::ostream& out, std::ostream& err);

}  // namespace dustup::app::window
