#include "app/dustup/window/play_runner.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <fstream>
#include <map>
#include <sstream>

#include "app/dustup/window/game_window.h"
#include "app/dustup/window/play_script.h"
#include "app/dustup/window/pointer_aim.h"
#include "app/dustup/window/screen_check.h"
#include "app/dustup/window/sound_player.h"
#include "platform/engine/frame_clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

namespace dustup::app::window {

namespace {

// Game time per scripted frame, the same however fast the machine runs, so a wait takes the same
// number of frames everywhere.
constexpr float kScriptFrame = 1.0f / 60.0f;

// Names match exactly, capitals included. The parser does not check them, so an unknown key is
// found when its step runs.
std::optional<engine::KeyCode> KeyNamed(const std::string& name) {
  static const std::map<std::string, engine::KeyCode> keys{
      {"B", engine::KeyCode::B},         {"D", engine::KeyCode::D},           {"F", engine::KeyCode::F},
      {"R", engine::KeyCode::R},         {"Escape", engine::KeyCode::Escape}, {"Return", engine::KeyCode::Return},
      {"Space", engine::KeyCode::Space}, {"Backspace", engine::KeyCode::Backspace}};
  auto it = keys.find(name);
  if (it == keys.end()) return std::nullopt;
  return it->second;
}

void WriteLabels(const std::vector<DrawnLabel>& labels, const std::filesystem::path& file) {
  std::ofstream out(file);
  for (const DrawnLabel& l : labels) {
    out << l.object << '\t' << static_cast<int>(l.pixels.x) << ' ' << static_cast<int>(l.pixels.y) << ' '
        << static_cast<int>(l.pixels.width) << ' ' << static_cast<int>(l.pixels.height) << '\t' << l.text << '\n';
  }
}

// alsa-lib writes its complaints about a missing sound card straight to the process's
// stderr. While the sound device is looked for they go nowhere; the device's absence is
// then one line behind --verbose.
class SilencedStderr {
 public:
  SilencedStderr() : saved_(dup(STDERR_FILENO)) {
    std::fflush(stderr);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~SilencedStderr() {
    std::fflush(stderr);
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
    }
  }
  SilencedStderr(const SilencedStderr&) = delete;
  SilencedStderr& operator=(const SilencedStderr&) = delete;

 private:
  int saved_;
};

// What the screen showed, one object a line: its name, its box in reference units, and
// whether it slid, stood over the screen as a popup or lay under one.
void WriteObjects(const ScreenState& screen, const std::filesystem::path& file) {
  std::ofstream out(file);
  for (const ShownObject& s : screen.Objects()) {
    out << s.layout->gameObject().name() << '\t' << static_cast<int>(s.rect.x) << ' ' << static_cast<int>(s.rect.y) << ' '
        << static_cast<int>(s.rect.width) << ' ' << static_cast<int>(s.rect.height) << '\t'
        << (s.sliding ? "sliding " : "") << (s.modal ? "modal " : "") << (s.blocked ? "blocked" : "") << '\n';
  }
}

class ScriptRunner {
 public:
  ScriptRunner(PlaySession& session, GameWindow& window, std::ostream& out, bool realtime = false)
      : session_(session), window_(window), out_(out), realtime_(realtime) {}

  // False, with the reason on `err`, at the first step that cannot be done.
  bool Run(const std::vector<ScriptStep>& steps, std::ostream& err) {
    for (const ScriptStep& step : steps) {
      std::string problem;
      if (!Do(step, problem) || !fault_.empty() || !cause_.empty()) {
        if (!cause_.empty()) problem = cause_;
        if (!fault_.empty()) problem = "the screen check found:" + fault_;
        err << "dustup play: script line " << step.line << ": " << problem << '\n';
        // What the screen showed when the script gave up tells why.
        std::string ignored;
        if (Shot("failed-step.bmp", ignored)) err << "dustup play: the screen then is in failed-step.bmp\n";
        return false;
      }
      if (step.kind == ScriptStep::Kind::Quit) break;
    }
    return true;
  }

 private:
  // On the wall clock (--realtime) each frame also waits for its sixtieth of a second, so
  // two scripted windows on one server meet as two players would.
  bool Frames(int count) {
    for (int i = 0; i < count; ++i) {
      if (!window_.PumpEvents(session_)) return false;
      if (const std::optional<std::string> cause = session_.ServiceProblem()) {
        cause_ = *cause;
        return false;
      }
      if (aiming_) aim_.Step(session_);
      session_.Frame(kScriptFrame);
      if (realtime_) {
        next_frame_ += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next_frame_);
      }
      if (checking_ && ++unchecked_ >= kFramesBetweenChecks && !CheckNow()) return false;
      if (!whenever_.empty() && ++sinceAnswer_ >= kFramesBetweenAnswers && !Answer()) return false;
    }
    return true;
  }

  // Draws the screen and looks for what a player would find wrong with it.
  bool CheckNow() {
    unchecked_ = 0;
    window_.Render(session_);
    const std::vector<std::string> problems = CheckScreen(session_.input().Screen(), window_.Labels(), window_.Fit());
    if (problems.empty()) return true;
    for (const std::string& p : problems) fault_ += "\n  " + p;
    return false;
  }

  // The standing clicks: the first of their texts the window draws now is clicked.
  bool Answer() {
    sinceAnswer_ = 0;
    ScreenState& screen = session_.input().Screen();
    screen.Update(session_.world());
    for (const std::string& text : whenever_) {
      // A button already answered may stay drawn a moment, no longer clickable.
      const std::vector<const DrawnLabel*> found = Reading(text);
      const bool live = std::any_of(found.begin(), found.end(), [&](const DrawnLabel* l) {
        return screen.HitTest(window_.Fit().ToReference(l->pixels.Center())) != nullptr;
      });
      if (!live) continue;
      std::string problem;
      if (!Click(text, problem)) {
        fault_ += "\n  " + problem;
        return false;
      }
      return true;
    }
    return true;
  }

  // The labels drawn now that read `text`, topmost first; a text wrapped over lines
  // reads as its lines joined, and is found at its first line.
  std::vector<const DrawnLabel*> Reading(const std::string& text) {
    window_.Render(session_);
    const std::string shaped = session_.world().Shape(text);
    std::vector<const DrawnLabel*> found;
    const std::vector<DrawnLabel>& labels = window_.Labels();
    for (std::size_t i = labels.size(); i-- > 0;) {
      if (i > 0 && labels[i - 1].object == labels[i].object && labels[i - 1].box == labels[i].box) continue;
      std::string joined = labels[i].text;
      for (std::size_t j = i + 1; j < labels.size() && labels[j].object == labels[i].object && labels[j].box == labels[i].box; ++j) {
        joined += " " + labels[j].text;
      }
      if (labels[i].text == text || labels[i].text == shaped || joined == text || joined == shaped) found.push_back(&labels[i]);
    }
    return found;
  }

  // A click on a text the window drew: on the button it lies on, which must be what the
  // player sees there.
  bool Click(const std::string& text, std::string& problem) {
    // What is still sliding in is waited for, as a person waits for a panel to settle.
    for (int frame = 0; frame < kFramesToSettle; ++frame) {
      const int clicked = TryClick(text, problem);
      if (clicked >= 0) return clicked == 1;
      if (!Frames(1)) return false;
    }
    return false;
  }

  // 1: clicked; 0: a fault; -1: drawn but nothing there takes the click yet.
  int TryClick(const std::string& text, std::string& problem) {
    ScreenState& screen = session_.input().Screen();
    screen.Update(session_.world());
    const std::vector<const DrawnLabel*> found = Reading(text);
    if (found.empty()) {
      problem = "no \"" + text + "\" on the screen";
      return 0;
    }
    for (const DrawnLabel* label : found) {
      const engine::Vector2 point = window_.Fit().ToReference(label->pixels.Center());
      engine::GameObject* hit = screen.HitTest(point);
      if (!hit) continue;
      if (const std::string unfair = CheckPress(screen, *hit, point); !unfair.empty()) {
        problem = "\"" + text + "\": " + unfair;
        return 0;
      }
      session_.input().Tap(point);
      return Frames(1) ? 1 : 0;
    }
    // No button there: a tap on what the screen shows on top (a notice closes so).
    const DrawnLabel* first = found.front();
    const engine::Vector2 point = window_.Fit().ToReference(first->pixels.Center());
    const engine::GameObject* top = screen.TopmostAt(point);
    const ShownObject* shown = top ? screen.Find(*top) : nullptr;
    if (top && top->name() == first->object && shown && !shown->blocked && !shown->sliding) {
      session_.input().Tap(point);
      return Frames(1) ? 1 : 0;
    }
    problem = "\"" + text + "\" is on the screen but nothing there can be clicked";
    return -1;
  }

  bool See(const ScriptStep& step, std::string& problem) {
    const double end = session_.world().Time() + static_cast<double>(step.seconds);
    // A person glances at the screen a few times a second, not every frame.
    while (Reading(step.text).empty()) {
      if (session_.world().Time() > end || !Frames(kFramesBetweenGlances)) {
        problem = "\"" + step.text + "\" was not drawn within " + std::to_string(static_cast<int>(step.seconds)) + " s";
        return false;
      }
    }
    return true;
  }

  // An object counts once it exists and is active with all its parents; where it lies is not
  // looked at.
  bool OnScreen(const std::string& name) {
    engine::GameObject* object = session_.world().Find(name);
    return object && object->activeInHierarchy();
  }

  // Looks before running a frame, so an object already showing costs no game time. The limit is
  // measured in game time: 60 s is about 3600 frames of 1/60 s, however long they take to compute.
  // A window closed while waiting ends the step as well.
  bool Until(const ScriptStep& step, std::string& problem) {
    const double end = session_.world().Time() + static_cast<double>(step.seconds);
    while (!OnScreen(step.text)) {
      if (session_.world().Time() > end || !Frames(1)) {
        problem = "\"" + step.text + "\" did not show within " + std::to_string(static_cast<int>(step.seconds)) + " s";
        return false;
      }
    }
    return true;
  }

  // A press goes through what the screen shows and the same hit test as the player's
  // click: what is not drawn, or lies under something else, cannot be pressed.
  bool Press(const std::string& name, std::string& problem) {
    engine::GameObject* object = session_.world().Find(name);
    ScreenState& screen = session_.input().Screen();
    screen.Update(session_.world());
    const ShownObject* shown = object ? screen.Find(*object) : nullptr;
    if (!shown) {
      problem = "\"" + name + "\" is not on screen";
      return false;
    }
    const engine::Vector2 middle = shown->rect.Center();
    if (const std::string unfair = CheckPress(screen, *object, middle); !unfair.empty()) {
      problem = unfair;
      return false;
    }
    session_.input().Tap(middle);
    return Frames(1);
  }

  bool Shot(const std::string& file, std::string& problem) {
    Picture picture;
    window_.Render(session_, &picture);
    if (!SavePicture(picture, file)) {
      problem = "the picture cannot be written to " + file;
      return false;
    }
    WriteLabels(window_.Labels(), file + ".txt");
    WriteObjects(session_.input().Screen(), file + ".objects.txt");
    out_ << "Picture " << file << " at " << session_.world().Time() << " s\n";
    return true;
  }

  bool Do(const ScriptStep& step, std::string& problem) {
    using Kind = ScriptStep::Kind;
    switch (step.kind) {
      case Kind::Wait: return Frames(std::max(1, static_cast<int>(step.seconds / kScriptFrame + 0.5f)));
      case Kind::Until: return Until(step, problem);
      case Kind::Point: session_.input().PointerMoved(step.point); return Frames(1);
      case Kind::Tap: session_.input().Tap(step.point); return Frames(1);
      case Kind::Press: return Press(step.text, problem);
      case Kind::Type: session_.input().TypeText(step.text); return Frames(1);
      case Kind::Key: {
        const auto key = KeyNamed(step.text);
        if (!key) {
          problem = "no key \"" + step.text + "\"";
          return false;
        }
        session_.input().KeyPressed(*key);
        if (!Frames(1)) return false;
        session_.input().KeyReleased(*key);
        return Frames(1);
      }
      case Kind::Bot: session_.SetBot(step.text == "on"); return true;
      case Kind::Shot: return Shot(step.text, problem);
      case Kind::Click: return Click(step.text, problem);
      case Kind::See: return See(step, problem);
      case Kind::Whenever:
        if (step.text.empty()) {
          whenever_.clear();
        } else {
          whenever_.push_back(step.text);
        }
        return true;
      case Kind::Aim:
        aiming_ = step.text == "on";
        return true;
      case Kind::Check:
        checking_ = step.text == "on";
        return !checking_ || CheckNow();
      case Kind::Quit: return true;
    }
    return true;
  }

  // How often a checked script looks at its screen: often enough to see every screen a
  // walk-through passes, seldom enough to keep it quick.
  static constexpr int kFramesBetweenChecks = 30;
  static constexpr int kFramesBetweenGlances = 10;
  // A player's reaction to a button that comes back: a fifth of a second.
  static constexpr int kFramesBetweenAnswers = 12;
  // How long a click waits for a panel to finish sliding in: a second.
  static constexpr int kFramesToSettle = 60;

  PlaySession& session_;
  GameWindow& window_;
  std::ostream& out_;
  bool realtime_;
  std::chrono::steady_clock::time_point next_frame_ = std::chrono::steady_clock::now();
  std::string cause_;  // why the services ended the run (no server, a ban), once known
  bool checking_ = false;
  int unchecked_ = 0;
  std::string fault_;
  std::vector<std::string> whenever_;
  bool aiming_ = false;
  PointerAim aim_;
  int sinceAnswer_ = 0;
};

int RunScript(const PlayOptions& options, PlaySession& session, GameWindow& window, std::ostream& out,
              std::ostream& err) {
  std::ifstream in(*options.script);
  if (!in) {
    err << "dustup play: the script " << options.script->string() << " cannot be read\n";
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  const ParsedScript script = ParsePlayScript(text.str());
  for (const std::string& e : script.errors) err << "dustup play: " << options.script->string() << ": " << e << '\n';
  if (!script.errors.empty()) return 2;
  out << "Playing the script " << options.script->string() << " (" << window.Renderer() << ")\n";
  if (!ScriptRunner(session, window, out, options.realtime).Run(script.steps, err)) return 1;
  // A script that ends before the services' trouble stops it still fails with the cause.
  if (const std::optional<std::string> cause = session.ServiceProblem()) {
    err << "dustup play: " << *cause << '\n';
    return 1;
  }
  return 0;
}

int RunInteractive(PlaySession& session, GameWindow& window, std::ostream& out, bool verbose) {
  out << "Dustup is open in a window. Mouse: point down to draw, up to aim, click to shoot or press.\n"
         "Play opens the lobby, whose mode buttons start a duel; nobody else searching, the computer\n"
         "comes after 10 seconds. Keys: D draws, F finishes a session, Escape is the phone's back,\n"
         "Return presses the quick challenge.\n";
  std::optional<SoundPlayer> sound;
  {
    SilencedStderr alsa;
    sound.emplace();
  }
  if (!sound->open() && verbose) out << "No sound device: playing silently.\n";
  engine::RealTimeClock clock(60.0f);
  while (window.PumpEvents(session)) {
    if (const std::optional<std::string> cause = session.ServiceProblem()) {
      out << *cause << '\n';
      return 1;
    }
    for (const std::string& notice : session.ServiceNotices()) out << notice << '\n';
    // A frame that took long (the window was dragged) must not throw the duel forward.
    session.Frame(std::min(clock.NextDelta(), 0.1f));
    sound->Listen(session.world());
    window.Render(session);
  }
  out << "Window closed after " << static_cast<int>(session.world().Time()) << " s of play.\n";
  return 0;
}

}  // namespace

bool RunScriptSteps(PlaySession& session, GameWindow& window, const std::vector<ScriptStep>& steps, std::ostream& out,
                    std::ostream& err) {
  return ScriptRunner(session, window, out).Run(steps, err);
}

int RunPlay(const PlayOptions& options, std::ostream& out, std::ostream& err) {
  std::string error;
  auto window = GameWindow::Open(options, error);
  if (!window) {
    err << "dustup play: " << error << '\n';
    return 3;
  }
  std::ostringstream quiet;
  std::ostream& log = options.verbose ? out : quiet;
  auto session = PlaySession::Open(options, log, error);
  if (!session) {
    err << "dustup play: " << error << '\n';
    return 1;
  }
  return options.script ? RunScript(options, *session, *window, out, err) : RunInteractive(*session, *window, out, options.verbose);
}

}  // namespace dustup::app::window
