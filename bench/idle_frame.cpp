#include <benchmark/benchmark.h>

#include "duel/ai_manager.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"

namespace {

// The cost of one frame of a World holding the game scene while nothing happens:
// both avatars stand, nobody is ready, no call is due.
void BM_IdleGameSceneFrame(benchmark::State& state) {
  dustup::engine::World world;
  world.log().SetKeepLines(false);
  dustup::scenes::RegisterScenes(world);
  dustup::scenes::StartAtMenu(world);
  dustup::scenes::PrepareDuel(world, {"Local", "p1"}, {"Rival", "p2"},
                              dustup::MatchMakingManager::MatchMode::Newbie, true);
  world.Tick(1.0f / 60.0f);
  world.Tick(1.0f / 60.0f);
  for (auto _ : state) world.Tick(1.0f / 60.0f);
  state.counters["objects"] = static_cast<double>(world.ObjectCount());
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IdleGameSceneFrame);

}  // namespace
