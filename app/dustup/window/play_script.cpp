#include "app/dustup/window/play_script.h"

#include <map>
#include <sstream>

namespace dustup::app::window {

namespace {

using Kind = ScriptStep::Kind;

const std::map<std::string, Kind>& Verbs() {
  static const std::map<std::string, Kind> verbs{
      {"wait", Kind::Wait},   {"until", Kind::Until}, {"point", Kind::Point}, {"tap", Kind::Tap},
      {"press", Kind::Press}, {"type", Kind::Type},   {"key", Kind::Key},     {"bot", Kind::Bot},
      {"shot", Kind::Shot},   {"click", Kind::Click}, {"see", Kind::See},     {"check", Kind::Check},
      {"whenever", Kind::Whenever}, {"aim", Kind::Aim},
      {"quit", Kind::Quit}};
  return verbs;
}

bool ReadNumber(std::istringstream& in, float& value) { return static_cast<bool>(in >> value) && value >= 0.0f; }

// The rest of the line after the verb, without the space that follows it.
std::string Rest(std::istringstream& in) {
  // Reading starts right after the verb, so "type  Ann" with two spaces keeps one of them.
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest.front() == ' ') rest.erase(0, 1);
  return rest;
}

// Empty when the step is complete; the reason otherwise.
std::string ReadArguments(std::istringstream& in, ScriptStep& step) {
  switch (step.kind) {
    case Kind::Wait:
      return ReadNumber(in, step.seconds) ? "" : "wait needs a number of seconds";
    case Kind::Until:
      step.seconds = 60.0f;
      if (!(in >> step.text)) return "until needs an object's name";
      if (float limit = 0.0f; ReadNumber(in, limit)) step.seconds = limit;
      return "";
    case Kind::Point:
    case Kind::Tap:
      return ReadNumber(in, step.point.x) && ReadNumber(in, step.point.y) ? "" : "needs X and Y on the screen";
    case Kind::Press:
    case Kind::Key:
    case Kind::Shot:
      return in >> step.text ? "" : "needs a name";
    case Kind::Type:
      step.text = Rest(in);
      return "";
    case Kind::Click:
      step.text = Rest(in);
      return step.text.empty() ? "click needs a text to click" : "";
    case Kind::See: {
      // A number at the end is the time limit; the text before it may hold spaces.
      step.text = Rest(in);
      step.seconds = 60.0f;
      const auto space = step.text.rfind(' ');
      if (space != std::string::npos) {
        std::istringstream last(step.text.substr(space + 1));
        if (float limit = 0.0f; ReadNumber(last, limit) && last.eof()) {
          step.seconds = limit;
          step.text.resize(space);
        }
      }
      return step.text.empty() ? "see needs a text" : "";
    }
    case Kind::Whenever:
      step.text = Rest(in);
      return "";
    case Kind::Aim:
      return in >> step.text && (step.text == "on" || step.text == "off") ? "" : "aim is on or off";
    case Kind::Check:
      return in >> step.text && (step.text == "on" || step.text == "off") ? "" : "check is on or off";
    case Kind::Bot:
      return in >> step.text && (step.text == "on" || step.text == "off") ? "" : "bot is on or off";
    case Kind::Quit:
      return "";
  }
  return "";
}

}  // namespace

ParsedScript ParsePlayScript(const std::string& text) {
  ParsedScript parsed;
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    // Scripts saved with Windows line ends leave a carriage return, which would otherwise become
    // part of the text of a type step.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream in(line);
    std::string verb;
    // Blank and comment lines still count in the numbering. A # after the verb is ordinary text,
    // as in "type #1".
    if (!(in >> verb) || verb.front() == '#') continue;
    auto it = Verbs().find(verb);
    if (it == Verbs().end()) {
      parsed.errors.push_back("line " + std::to_string(number) + ": unknown step \"" + verb + "\"");
      continue;
    }
    ScriptStep step;
    step.kind = it->second;
    step.line = number;
    const std::string problem = ReadArguments(in, step);
    if (!problem.empty()) {
      parsed.errors.push_back("line " + std::to_string(number) + ": " + verb + ": " + problem);
      continue;
    }
    parsed.steps.push_back(step);
  }
  return parsed;
}

}  // namespace dustup::app::window
