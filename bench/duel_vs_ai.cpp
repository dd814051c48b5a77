#include <benchmark/benchmark.h>

#include <memory>
#include <ostream>
#include <streambuf>

#include "bot/duel_bot.h"
#include "bot/vs_computer_duel.h"
#include "duel/network_game_manager.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"

namespace {

using dustup::bot::VsComputerOptions;

// Swallows what a duel prints: the figures are about playing, not about a terminal.
class NullBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
};

// Whole duels as `dustup duel --vs-ai` plays them on the virtual clock: menu, game
// scene, the bot against the computer, the result and back to the menu.
void BM_DuelVsComputer(benchmark::State& state) {
  NullBuffer sink;
  std::ostream out(&sink);
  VsComputerOptions options;
  options.telling = dustup::bot::Telling::Result;
  std::uint64_t seed = 1;
  double worldSeconds = 0.0;
  for (auto _ : state) {
    options.seed = seed++;
    const auto result = dustup::bot::PlayVsComputer(options, out);
    benchmark::DoNotOptimize(result.decided);
    worldSeconds += result.seconds;
  }
  state.counters["duels/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["duel world s"] = worldSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_DuelVsComputer)->Unit(benchmark::kMillisecond);

// One frame of the game scene while the duel is on: the bot aims and taps, the
// computer shoots, hit effects come and go. A shot that lands wins its round and the
// match ends within a few seconds, so when the World leaves the game scene a fresh one
// is brought up to the draw again, off the clock.
// With state.range(0) set, only the World's frame is timed and the bot's look at the
// screen is left out.
struct DuelOnScreen {
  std::unique_ptr<dustup::engine::World> world = std::make_unique<dustup::engine::World>();
  std::unique_ptr<dustup::bot::DuelBot> player;

  // Up to the draw: about five seconds of the World's time. False when the bot never aims.
  bool UpToTheDraw() {
    world->log().SetKeepLines(false);
    dustup::scenes::RegisterScenes(*world);
    dustup::scenes::StartAtMenu(*world);
    {
      dustup::engine::World::Scope scope(*world);
      dustup::AIManager::instance()->AISupportValuesInstance = {0.6f, 1.5f, 0.5f, 0.6f};
    }
    dustup::scenes::PrepareDuel(*world, {"Player", "p1", "Male", "gun_rsilver", 1, 1000000000},
                                {"Rival", "p2", "Female", "gun_colt", 1, 1000000000},
                                dustup::MatchMakingManager::MatchMode::Newbie, true);
    player = std::make_unique<dustup::bot::DuelBot>(*world, dustup::bot::BotSkill{}, 7);
    for (int i = 0; i < 600 && player->phase() != dustup::bot::DuelBot::Phase::Aiming; ++i) {
      player->BeforeFrame();
      world->Tick(kFrame);
    }
    return player->phase() == dustup::bot::DuelBot::Phase::Aiming;
  }

  bool InTheGame() const { return world->ActiveSceneName() == "Game"; }

  static constexpr float kFrame = 1.0f / 60.0f;
};

void BM_GameSceneFrameDuringPlay(benchmark::State& state) {
  const bool worldOnly = state.range(0) != 0;
  auto duel = std::make_unique<DuelOnScreen>();
  if (!duel->UpToTheDraw()) {
    state.SkipWithError("the bot never got to aim");
    return;
  }
  int taps = 0, duels = 1;
  for (auto _ : state) {
    if (!duel->InTheGame()) {
      state.PauseTiming();
      taps += duel->player->Taps();
      duel = std::make_unique<DuelOnScreen>();
      ++duels;
      const bool aiming = duel->UpToTheDraw();
      state.ResumeTiming();
      if (!aiming) {
        state.SkipWithError("the bot never got to aim");
        return;
      }
    }
    if (worldOnly) state.PauseTiming();
    duel->player->BeforeFrame();
    if (worldOnly) state.ResumeTiming();
    duel->world->Tick(DuelOnScreen::kFrame);
  }
  state.counters["objects"] = static_cast<double>(duel->world->ObjectCount());
  state.counters["taps"] = taps + duel->player->Taps();
  state.counters["duels"] = duels;
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GameSceneFrameDuringPlay)->ArgName("world_only")->Arg(0)->Arg(1);

}  // namespace
