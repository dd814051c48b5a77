#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "backend/play_fab_manager.h"
#include "duel/ai_manager.h"
#include "duel/game_transition_manager.h"
#include "duel/gyro_camera.h"
#include "duel/network_game_manager.h"
#include "duel/shooting_manager.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "platform/text/arabic_text_shaper.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"
#include "services/backend/backend_core.h"
#include "wiring/in_process_backend_client.h"

namespace dustup::testing {

// A room as the referee sees it, set by the test.
class FakeRealtime : public platform::RealtimeClient {
 public:
  bool inRoom = false;
  bool master = true;
  int players = 2;
  Properties properties;
  // What the phone sent to the room, by remote-call method or "event <code>", in order.
  std::vector<std::string> sent;
  std::vector<nlohmann::json> sentArgs;
  // Every write of room properties that reached the room, in order.
  std::vector<Properties> propertyWrites;

  // The room's shared clock, seconds.
  double time = 0.0;

  int masterActor = 1;

  bool InRoom() const override { return inRoom; }
  double Time() const override { return time; }
  int MasterClientActorNumber() const override { return masterActor; }
  bool IsMasterClient() const override { return master; }
  int PlayerCount() const override { return players; }
  const Properties& RoomCustomProperties() const override { return properties; }
  bool RPC(int, const std::string& method, const nlohmann::json& args, platform::RpcTarget) override {
    if (!inRoom) return false;
    sent.push_back(method);
    sentArgs.push_back(args);
    return true;
  }
  int disconnects = 0;
  void Disconnect() override { ++disconnects; }
  bool SetRoomCustomProperties(const Properties& changes) override {
    if (!inRoom) return false;
    for (const auto& [key, value] : changes) properties[key] = value;
    propertyWrites.push_back(changes);
    return true;
  }
  bool RaiseEvent(std::uint8_t code, const nlohmann::json& content) override {
    if (!inRoom) return false;
    sent.push_back("event " + std::to_string(code));
    sentArgs.push_back(content);
    return true;
  }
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

  // The fighters StartDuel uses; tests change them before starting.
  scenes::FighterSetup local{"Local", "p1", "Male", "gun_rsilver", 25, 100};
  scenes::FighterSetup opponent{"Rival", "p2", "Female", "gun_colt", 30, 120};

  // Loads the game scene for a duel and runs its first frame (the referee's start).
  NetworkGameManager& StartDuel(MatchMakingManager::MatchMode mode, bool computer,
                                const scenes::ModeRounds& rounds = {}) {
    scenes::PrepareDuel(world_, local, opponent, mode, computer, rounds);
    world_.Tick(kFrame);  // loads the scene
    world_.Tick(kFrame);  // starts it
    return *NetworkGameManager::instance();
  }

  // The computer account's tuning: accuracy, and the bounds of its reaction time.
  void ComputerTuning(float accuracy, float minKill, float maxKill, float decRatio) {
    AIManager::instance()->AISupportValuesInstance = {accuracy, maxKill, minKill, decRatio};
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) world_.Tick(kFrame);
  }
  void Seconds(float s) { world_.Advance(s, kFrame); }

  // Ticks until the condition holds, at most `seconds`; false on a time-out.
  template <class Condition>
  bool Until(Condition done, float seconds = 15.0f) {
    const double end = world_.Time() + static_cast<double>(seconds);
    while (!done()) {
      if (world_.Time() > end) return false;
      world_.Tick(kFrame);
    }
    return true;
  }

  bool Press(const std::string& button) { return engine::PressButton(world_, button); }

  // Through the duel's own buttons up to the bell: start, ready, the countdown.
  bool PlayToBell() {
    // The gyroscope takes over the camera a moment after the scene starts.
    Seconds(0.3f);
    if (!Press("StartGameButton") || !Press("ReadyButton")) return false;
    return Until([] { return NetworkGameManager::instance()->GameIsActive; });
  }

  // After a decided round: the next round's ready button, the countdown, the bell and
  // the draw, until the gun may fire again.
  bool PlayNextRoundToDraw() {
    if (!Until([this] { return Find("ReadyButton") != nullptr; }, 5.0f) || !Press("ReadyButton")) return false;
    if (!Until([] { return NetworkGameManager::instance()->GameIsActive; })) return false;
    LookAtDrawTarget();
    return Until([] { return ShootingManager::instance()->CanShoot; }, 1.0f);
  }

  // Holds the phone so that, from the next frame on, the view looks along `rotation`.
  void HoldView(const engine::Quaternion& rotation) {
    const GyroCamera* gyro = GyroCamera::instance();
    const float calibration = gyro ? gyro->calibrationYAngle : 0.0f;
    world_.input().gyro().attitude = glm::normalize(
        glm::inverse(engine::math::Euler(90.0f, 180.0f, 0.0f)) * engine::math::Euler(0.0f, calibration, 0.0f) *
        rotation * glm::inverse(engine::math::Euler(0.0f, 0.0f, 180.0f)));
  }

  // Turns the view onto a point in the scene and lets a frame show it.
  void LookAt(const engine::Vector3& point) {
    HoldView(engine::math::LookRotation(point - Camera().transform().Position()));
    Frames(1);
  }

  // Tilts the view down onto the draw target.
  void LookAtDrawTarget() { LookAt(Find("DrawCollider")->transform().Position()); }

  // Looks at the middle of the named part of the computer's character and taps once.
  void ShootAt(const std::string& part) {
    LookAt(OpponentPart(part).transform().Position());
    Tap();
  }

  void Tap() {
    world_.input().Tap({540.0f, 960.0f});
    Frames(1);
  }

  engine::GameObject& OpponentPart(const std::string& part) {
    engine::Transform* found = NetworkGameManager::instance()->AIOpponent->transform().Find("Character/" + part);
    return found->gameObject();
  }

  engine::Camera& Camera() { return *engine::Camera::Main(world_); }

  std::size_t SoundCount(const std::string& clip) {
    return NetworkGameManager::instance()->SoundsObject->GetComponent<engine::AudioSource>()->PlayCount(clip);
  }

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

// A phone of a DuelWorld logged in to an embedded backend. The game's backend component
// started before the phone had a backend, so its start-up chain never ran: a test sees
// exactly what the duel writes there, currencies and statistics.
class DuelBackend {
 public:
  explicit DuelBackend(DuelWorld& phone) : world_(phone.world()) {
    services::backend::BackendOptions options;
    options.content_dir = services::backend::BackendOptions::DefaultContentDirectory();
    options.log = [](const std::string&) {};
    auto opened = services::backend::BackendCore::Open(std::move(options));
    core_ = std::move(opened).value();
    // The duel sets its own fees and prizes on the phone; what the server allows is
    // tested against the title's own figures elsewhere.
    core_->SetEconomy({false, {}});
    client_ = std::make_shared<wiring::InProcessBackendClient>(*core_, world_.inbox(), "dustup");
    world_.SetService<platform::BackendClient>(client_);
    client_->LoginWithDeviceId({"", world_.options().deviceId, true}, [this](const auto&) { loggedIn_ = true; },
                               [](const auto&) {});
    phone.Frames(1);
    if (PlayFabManager::instance()) return;  // the menu's own, its start-up long over
    engine::World::Build build(world_);
    engine::GameObject& object = world_.CreateGameObject("PlayFabManager");
    world_.DontDestroyOnLoad(object);
    object.AddComponent<PlayFabManager>().SetEnabled(false);
  }

  bool LoggedIn() const { return loggedIn_; }

  // The player's balances by currency code ("CH" silver, "GD" gold), as the backend has them.
  std::map<std::string, std::int32_t> Balances() {
    std::map<std::string, std::int32_t> balances;
    client_->GetUserInventory({}, [&](const platform::GetUserInventoryResult& r) { balances = r.VirtualCurrency; },
                              [](const auto&) {});
    world_.Tick(DuelWorld::kFrame);
    return balances;
  }

  std::optional<std::int32_t> Statistic(const std::string& name) {
    std::optional<std::int32_t> value;
    client_->GetPlayerStatistics({{name}}, [&](const platform::GetPlayerStatisticsResult& r) {
      for (const auto& s : r.Statistics) {
        if (s.StatisticName == name) value = s.Value;
      }
    }, [](const auto&) {});
    world_.Tick(DuelWorld::kFrame);
    return value;
  }

 private:
  engine::World& world_;
  std::unique_ptr<services::backend::BackendCore> core_;
  std::shared_ptr<wiring::InProcessBackendClient> client_;
  bool loggedIn_ = false;
};

}  // namespace dustup::testing
