#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>

#include <unistd.h>

#include "app/dustup/window/game_window.h"
#include "app/dustup/window/play_runner.h"
#include "app/dustup/window/play_script.h"
#include "app/dustup/window/play_session.h"

namespace {

namespace fs = std::filesystem;
namespace window = dustup::app::window;

// To the middle of a duel against the computer, the bot playing: the fighters stand,
// the guns are out, the HUD is up.
constexpr const char* kToTheDuel = R"(until MaleCharacterButton 30
press MaleCharacterButton
until WelcomeCanvas 30
wait 0.5
key Escape
until NickNameInput 30
press NickNameInput
type Bench Rider
press SubmitDisplayNameButton
until MaleCharacterButton 30
press MaleCharacterButton
wait 3
key Escape
wait 1
key Return
until StartGameButton 30
bot on
until CountDownText 30
)";

// One whole frame as the window runs it: the World's frame, the layouts, the 3D view and
// the UI drawn and shown. Needs a display: run it under xvfb-run for the software renderer.
void BM_WindowFrameDuringADuel(benchmark::State& state) {
  const fs::path data = fs::temp_directory_path() / ("dustup-bench-play-" + std::to_string(::getpid()));
  window::PlayOptions options;
  options.dataFolder = data;
  if (const char* source = std::getenv("DUSTUP_SOURCE_DIR")) options.contentFolder = fs::path(source) / "content";
  std::string error;
  auto shown = window::GameWindow::Open(options, error);
  if (!shown) return state.SkipWithError(("no window: " + error).c_str());
  std::ostringstream log;
  auto session = window::PlaySession::Open(options, log, error);
  if (!session) return state.SkipWithError(error.c_str());
  std::ostringstream err;
  if (!window::RunScriptSteps(*session, *shown, window::ParsePlayScript(kToTheDuel).steps, log, err)) {
    return state.SkipWithError(err.str().c_str());
  }
  for (auto _ : state) {
    shown->PumpEvents(*session);
    session->Frame(1.0f / 60.0f);
    shown->Render(*session);
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(shown->Renderer());
  session.reset();
  shown.reset();
  std::error_code ec;
  fs::remove_all(data, ec);
}
BENCHMARK(BM_WindowFrameDuringADuel)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace
