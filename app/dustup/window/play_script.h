#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/math.h"

namespace dustup::app::window {

// One step of a play script: what a player does, or a moment to keep a picture of.
//
//   # a comment
//   wait 1.5              let 1.5 seconds of game time pass
//   until NAME [SECONDS]  run until the object NAME is on screen (gives up after 60 s)
//   point X Y             move the pointer to X, Y of the 1080 x 1920 reference screen
//   tap X Y               click there
//   press NAME            click the middle of the object NAME
//   type TEXT             type into the input field being edited
//   key B|D|F|R|Escape|Return|Space|Backspace
//   bot on|off            let the duel bot play the phone (draw, aim and fire) or stop it
//   shot FILE             keep a picture of the window (.bmp or .png), and FILE.txt
//                         listing every label drawn and where
//   quit
struct ScriptStep {
  enum class Kind { Wait, Until, Point, Tap, Press, Type, Key, Bot, Shot, Quit };
  Kind kind = Kind::Wait;
  float seconds = 0.0f;
  engine::Vector2 point{0.0f};
  std::string text;  // an object, a text, a key, a file; "on"/"off" for the bot
  int line = 0;
};

struct ParsedScript {
  std::vector<ScriptStep> steps;
  std::vector<std::string> errors;  // "line 3: ..." for each line that could not be read
};

ParsedScript ParsePlayScript(const std::string& text);

}  // namespace dustup::app::window
