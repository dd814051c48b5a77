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
//   shot FILE             keep a picture of the window (.bmp or .png), FILE.txt listing
//                         every label drawn and where, FILE.objects.txt what was shown
//   click TEXT            click the middle of the text TEXT where the window drew it, as
//                         a person who reads the screen would (no object names)
//   see TEXT [SECONDS]    run until the window draws the text TEXT (gives up after 60 s)
//   whenever [TEXT]       from here on, click the text TEXT whenever the window draws it,
//                         as a player answers a button that keeps coming back (Ready in
//                         every round); without TEXT, stop all such clicks
//   aim on|off            while the crosshair is up, move the pointer onto the rival and
//                         click, as a person with a mouse aims
//   check on|off          check every screen from here on: buttons over buttons, texts
//                         out of their boxes or unreadable, names for captions, objects
//                         without a designed place; the first fault ends the script
//   quit
struct ScriptStep {
  enum class Kind { Wait, Until, Point, Tap, Press, Type, Key, Bot, Shot, Click, See, Whenever, Aim, Check, Quit };
  Kind kind = Kind::Wait;
  float seconds = 0.0f;
  engine::Vector2 point{0.0f};
  std::string text;  // an object, a text, a key, a file; "on"/"off" for the bot and the check
  int line = 0;
};

struct ParsedScript {
  std::vector<ScriptStep> steps;
  std::vector<std::string> errors;  // "line 3: ..." for each line that could not be read
};

ParsedScript ParsePlayScript(const std::string& text);

}  // namespace dustup::app::window
