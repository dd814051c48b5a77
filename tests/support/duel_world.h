#pragma once

#include <memory>
#include <string>

#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "platform/text/arabic_text_shaper.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"

namespace dustup::testing {

// A room as the referee sees it, set by the test.
class FakeRealtime : public platform::RealtimeClient {
 public:
  bool inRoom = false;
  bool master = true;
  int players = 2;
  Properties properties;
  bool InRoom() const override { return inRoom; }
  bool IsMasterClient() const override { return master; }
  int PlayerCount() const override { return players; }
  const Properties& RoomCustomProperties() const override { return properties; }
};

// One phone with the menu loaded, ready to load a duel. Frames are 1/60 s.
class DuelWorld {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  explicit DuelWorld(const std::string& language = "English", std::uint64_t seed = 7)
      : world_(Options(language, seed)), scope_(world_) {
    world_.SetShaper(std::make_shared<platform::ArabicTextShaper>());
    world_.SetService<platform::RealtimeClient>(realtime_);
    scenes::RegisterScenes(world_);
    scenes::StartAtMenu(world_);
    AIManager::instance()->AISupportValuesInstance = {0.6f, 1.5f, 0.5f, 0.6f};
  }

  // Loads the game scene for a duel and runs its first frame (the referee's start).
  NetworkGameManager& StartDuel(MatchMakingManager::MatchMode mode, bool computer,
                                const scenes::ModeRounds& rounds = {}) {
    scenes::PrepareDuel(world_, {"Local", "p1", "Male", "gun_rsilver", 25, 100},
                        {"Rival", "p2", "Female", "gun_colt", 30, 120}, mode, computer, rounds);
    world_.Tick(kFrame);  // loads the scene
    world_.Tick(kFrame);  // starts it
    return *NetworkGameManager::instance();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_.Tick(kFrame);
  }
  void Seconds(float s) { world_.Advance(s, kFrame); }

  engine::World& world() { return world_; }
  FakeRealtime& realtime() { return *realtime_; }
  engine::GameObject* Find(const std::string& name) { return world_.Find(name); }

 private:
  static engine::WorldOptions Options(const std::string& language, std::uint64_t seed) {
    engine::WorldOptions o;
    o.systemLanguage = language;
    o.seed = seed;
    return o;
  }

  engine::World world_;
  engine::World::Scope scope_;
  std::shared_ptr<FakeRealtime> realtime_ = std::make_shared<FakeRealtime>();
};

}  // namespace dustup::testing
