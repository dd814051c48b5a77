#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstddef>
#include <memory>

#include "scenes/duel_setup.h"
#include "scenes/scenes.h"

namespace {

// Bytes the allocator hands out at this moment, chunk overhead included: a World's cost
// is what it takes from the heap, not only the sizes of its classes.
std::size_t HeapInUse() { return mallinfo2().uordblks; }

// What a phone's World takes, stage by stage: the bare World, with the scenes and
// resources registered, at the menu, and holding the game scene of a computer match
// (both avatars made, two frames run) as the idle-frame benchmark plays it.
void BM_WorldSize(benchmark::State& state) {
  std::size_t bare = 0, registered = 0, menu = 0, game = 0, objects = 0, components = 0;
  for (auto _ : state) {
    const std::size_t before = HeapInUse();
    auto world = std::make_unique<dustup::engine::World>();
    world->log().SetKeepLines(false);
    bare = HeapInUse() - before;
    dustup::scenes::RegisterScenes(*world);
    registered = HeapInUse() - before;
    dustup::scenes::StartAtMenu(*world);
    menu = HeapInUse() - before;
    dustup::scenes::PrepareDuel(*world, {"Local", "p1"}, {"Rival", "p2"},
                                dustup::MatchMakingManager::MatchMode::Newbie, true);
    world->Tick(1.0f / 60.0f);
    world->Tick(1.0f / 60.0f);
    game = HeapInUse() - before;
    objects = world->ObjectCount();
    components = world->ComponentCount();
    world.reset();
  }
  state.counters["sizeof(World) B"] = static_cast<double>(sizeof(dustup::engine::World));
  state.counters["bare kB"] = static_cast<double>(bare) / 1000.0;
  state.counters["registered kB"] = static_cast<double>(registered) / 1000.0;
  state.counters["menu kB"] = static_cast<double>(menu) / 1000.0;
  state.counters["game scene kB"] = static_cast<double>(game) / 1000.0;
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["components"] = static_cast<double>(components);
  state.counters["sizeof(GameObject) B"] = static_cast<double>(sizeof(dustup::engine::GameObject));
  state.counters["sizeof(Random) B"] = static_cast<double>(sizeof(dustup::engine::Random));
}
BENCHMARK(BM_WorldSize)->Unit(benchmark::kMillisecond);

}  // namespace
