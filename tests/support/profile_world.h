#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>
#include <memory>
#include <string>

#include "backend/play_fab_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/world.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"
#include "services/backend/backend_core.h"
#include "services/backend/title_content.h"
#include "shop/local_player_inventory.h"
#include "tests/services/backend/backend_fixture.h"
#include "tests/support/recording_backend_client.h"
#include "wiring/in_process_backend_client.h"

namespace dustup::testing {

namespace core = services::backend;

// A parameter's name in test names: letters, digits and ".-=_" only, never empty.
inline std::string TestLabel(const std::string& text) {
  std::string label;
  for (unsigned char c : text) label += (std::isalnum(c) || c == '.' || c == '-' || c == '=') ? static_cast<char>(c) : '_';
  return label.empty() ? "empty" : label;
}

// The title the tests play: the game's default content, changed by the test when it
// needs a particular configuration.
inline core::TitleContent DefaultTitle() {
  const char* source = std::getenv("DUSTUP_SOURCE_DIR");
  auto content = core::TitleContentReader::ReadDirectory(std::filesystem::path(source ? source : ".") / "content");
  EXPECT_TRUE(content.ok()) << "the default content cannot be read";
  return content.ok() ? content.value() : core::TitleContent{};
}

// An embedded backend on an in-memory store, shared by the phones of a test.
class EmbeddedBackend {
 public:
  explicit EmbeddedBackend(const core::TitleContent& title = DefaultTitle()) {
    core::BackendOptions options;
    options.clock = clock;
    options.log = [](const std::string&) {};
    auto opened = core::BackendCore::Open(options);
    EXPECT_TRUE(opened.ok());
    if (!opened.ok()) return;
    backend = std::move(opened).value();
    // A small title of the test's own, whose figures the phone's scene does not share.
    backend->SetEconomy({false, {}});
    EXPECT_TRUE(backend->ApplyContent(title).ok());
  }

  std::shared_ptr<core::testing::ManualClock> clock = std::make_shared<core::testing::ManualClock>();
  std::unique_ptr<core::BackendCore> backend;
};

struct PhoneOptions {
  std::string device = "phone-1";
  std::string version = "1.0.0";
  // The stored setting "Tut" (1: the tutorial duel has been finished); none leaves it unset.
  std::optional<int> tut;
};

inline PhoneOptions Phone(std::string device, std::string version = "1.0.0", std::optional<int> tut = {}) {
  PhoneOptions options;
  options.device = std::move(device);
  options.version = std::move(version);
  options.tut = tut;
  return options;
}

// One phone against the embedded backend: a World with the game's scenes, the catalog's
// models, and a backend client whose requests are recorded in order.
class ProfilePhone {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  ProfilePhone(EmbeddedBackend& embedded, const PhoneOptions& options = {})
      : world_(Options(options)), scope_(world_) {
    auto inner = std::make_shared<wiring::InProcessBackendClient>(*embedded.backend, world_.inbox(), "DUSTUP");
    direct = inner.get();
    client = std::make_shared<RecordingBackendClient>(inner, world_.inbox());
    world_.SetService<platform::BackendClient>(client);
    if (options.tut) world_.settings().SetInt("Tut", *options.tut);
    scenes::SceneSettings settings;
    settings.gunIds = {"gun_rsilver", "gun_navy", "gun_peacemaker", "gun_schofield", "gun_goldeagle", "gun_colt"};
    scenes::RegisterScenes(world_, settings);
    for (const char* id : {"character_mustachebrown", "character_blackhat", "character_outlaw", "character_sheriff"}) {
      const std::string name = id;
      if (world_.resources().Has("characters/" + name)) continue;
      world_.resources().Register("characters/" + name,
                                  [name](engine::World& w) -> engine::GameObject& { return w.CreateGameObject(name); });
    }
  }

  // Loads the menu and runs its first frame: the login is on its way.
  void StartAtMenu() { scenes::StartAtMenu(world_); }

  // Runs frames until `seconds` of game time have passed (answers arrive one frame after
  // their request, scheduled calls when due).
  void Run(float seconds = 2.0f) { world_.Advance(seconds, kFrame); }

  engine::World& world() { return world_; }
  PlayFabManager& backend() { return *PlayFabManager::instance(); }
  LocalPlayerInventory& inventory() { return *LocalPlayerInventory::instance(); }
  UIManager& ui() { return *UIManager::instance(); }
  bool Logged(const std::string& line) { return world_.log().Contains(line); }
  std::size_t LogCount(const std::string& line) { return world_.log().Count(line); }
  bool LoggedPrefix(const std::string& prefix) {
    for (const auto& l : world_.log().Lines()) {
      if (l.rfind(prefix, 0) == 0) return true;
    }
    return false;
  }
  static bool Shown(const engine::Ref<engine::GameObject>& object) { return object && object->activeSelf(); }

  // What the backend now holds for this phone's player, read past the recorder.
  std::map<std::string, std::string> StoredData(const std::vector<std::string>& keys = {}) {
    std::map<std::string, std::string> data;
    platform::GetUserDataRequest request;
    request.Keys = keys;
    direct->GetUserData(
        request, [&data](const platform::GetUserDataResult& r) {
          for (const auto& [k, v] : r.Data) data[k] = v.Value;
        },
        [](const platform::BackendError&) {});
    world_.inbox().Deliver();
    return data;
  }
  std::map<std::string, int> StoredStatistics() {
    std::map<std::string, int> stats;
    direct->GetPlayerStatistics(
        {}, [&stats](const platform::GetPlayerStatisticsResult& r) {
          for (const auto& s : r.Statistics) stats[s.StatisticName] = s.Value;
        },
        [](const platform::BackendError&) {});
    world_.inbox().Deliver();
    return stats;
  }
  std::map<std::string, int> StoredBalances() {
    std::map<std::string, int> balances;
    direct->GetUserInventory(
        {}, [&balances](const platform::GetUserInventoryResult& r) {
          for (const auto& [code, value] : r.VirtualCurrency) balances[code] = value;
        },
        [](const platform::BackendError&) {});
    world_.inbox().Deliver();
    return balances;
  }

  std::shared_ptr<RecordingBackendClient> client;
  wiring::InProcessBackendClient* direct = nullptr;

 private:
  static engine::WorldOptions Options(const PhoneOptions& options) {
    engine::WorldOptions o;
    o.deviceId = options.device;
    o.applicationVersion = options.version;
    return o;
  }

  engine::World world_;
  engine::World::Scope scope_;
};

}  // namespace dustup::testing
