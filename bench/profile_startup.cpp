// The cost of a phone's start against the embedded backend: a new device's login and the
// whole start-up chain (catalogs, inventory, player record, title data, leaderboards,
// news, friends, missions) to the end of loading, on the virtual clock; and reading the
// title's configuration out of its title data.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "backend/play_fab_manager.h"
#include "backend/title_configuration.h"
#include "menu/ui_manager.h"
#include "scenes/scenes.h"
#include "services/backend/backend_core.h"
#include "services/backend/title_content.h"
#include "wiring/in_process_backend_client.h"

namespace {

namespace core = dustup::services::backend;

// Content is kept beside the backend because the benchmarks read catalog items and title data from
// it directly. A null backend means opening failed.
struct Title {
  core::TitleContent content;
  std::unique_ptr<core::BackendCore> backend;
};

// Built on the first call and shared from then on, so reading the content and opening the backend
// happen once, outside both timed loops. As a static it outlives each World that is handed a
// reference to its backend.
Title& SharedTitle() {
  static Title title = [] {
    Title t;
    auto content = core::TitleContentReader::ReadDirectory(core::BackendOptions::DefaultContentDirectory());
    if (content.ok()) t.content = content.value();
    core::BackendOptions options;
    options.log = [](const std::string&) {};
    auto opened = core::BackendCore::Open(options);
    if (opened.ok()) {
      t.backend = std::move(opened).value();
      static_cast<void>(t.backend->ApplyContent(t.content));
    }
    return t;
  }();
  return title;
}

// Every pass builds and tears down a whole World inside the timed loop, so both are part of the
// figure along with the login and loading.
void BM_NewDeviceStartupChain(benchmark::State& state) {
  Title& title = SharedTitle();
  if (!title.backend) {
    state.SkipWithError("the embedded backend did not open");
    return;
  }
  dustup::scenes::SceneSettings settings;
  for (const auto& item : title.content.catalog_items) {
    if (item.catalog_version == "guns") settings.gunIds.push_back(item.item_id);
  }
  std::int64_t device = 0;
  for (auto _ : state) {
    dustup::engine::WorldOptions options;
    options.deviceId = "bench-" + std::to_string(device++);
    dustup::engine::World world(options);
    dustup::engine::World::Scope scope(world);
    world.log().SetKeepLines(false);
    world.SetService<dustup::platform::BackendClient>(
        std::make_shared<dustup::wiring::InProcessBackendClient>(*title.backend, world.inbox()));
    dustup::scenes::RegisterScenes(world, settings);
    for (const auto& item : title.content.catalog_items) {
      if (item.catalog_version != "characters") continue;
      // Copied so the factory lambda owns its id, since it may run after this loop has moved on.
      const std::string id = item.item_id;
      world.resources().Register("characters/" + id,
                                 [id](dustup::engine::World& w) -> dustup::engine::GameObject& { return w.CreateGameObject(id); });
    }
    world.LoadScene(0);
    int frames = 0;
    // Ticks before the first check, so the loading flag is read only after a frame has run. The
    // cap of 600 frames, 10 seconds of virtual time at 1/60, ends a pass whose loading never
    // finishes.
    do {
      world.Tick(1.0f / 60.0f);
      ++frames;
    } while (frames < 600 && dustup::UIManager::instance()->Loading->activeSelf());
    benchmark::DoNotOptimize(dustup::PlayFabManager::instance()->PlayfabPlayerID);
    // Overwritten on each pass, so the last one's count is reported; 600 can mean the cap was hit.
    state.counters["frames"] = frames;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewDeviceStartupChain)->Unit(benchmark::kMillisecond);

// Needs only the content, so it runs even when the backend did not open.
void BM_ReadTitleConfiguration(benchmark::State& state) {
  const auto& data = SharedTitle().content.title_data;
  for (auto _ : state) {
    auto configuration = dustup::ReadTitleConfiguration(data);
    benchmark::DoNotOptimize(configuration);
  }
}
BENCHMARK(BM_ReadTitleConfiguration)->Unit(benchmark::kMicrosecond);

}  // namespace
