#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backend/play_fab_manager.h"
#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "matchmaking/match_making_manager.h"
#include "matchmaking/photon_manager.h"
#include "platform/engine/world.h"
#include "platform/realtime/relay_realtime_client.h"
#include "platform/text/arabic_text_shaper.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"
#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"
#include "wiring/in_process_backend_client.h"
#include "wiring/in_process_relay_transport.h"
#include "wiring/match_reports.h"
#include "wiring/relay_admission.h"

namespace dustup::testing {

// One phone of an online test: the whole game in a World, logged in to the shared
// embedded backend and on the shared in-process relay.
struct OnlinePhone {
  OnlinePhone(services::backend::BackendCore& backend, services::relay::RelayCore& relay, const std::string& device,
              std::uint64_t seed)
      : world(Options(device, seed)) {
    world.SetShaper(std::make_shared<platform::ArabicTextShaper>());
    world.SetService<platform::BackendClient>(
        std::make_shared<wiring::InProcessBackendClient>(backend, world.inbox(), "dustup"));
    realtime = wiring::MakeInProcessRealtimeClient(relay, world);
    world.SetService<platform::RealtimeClient>(realtime);
    scenes::RegisterScenes(world);
    scenes::StartAtMenu(world);
  }

  static engine::WorldOptions Options(const std::string& device, std::uint64_t seed) {
    engine::WorldOptions options;
    options.deviceId = device;
    options.seed = seed;
    return options;
  }

  std::size_t LogCount(const std::string& line) {
    const auto& lines = world.log().Lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }

  // Runs `work` with this phone's instances in reach.
  template <class F>
  auto With(F&& work) {
    engine::World::Scope scope(world);
    return work();
  }

  engine::World world;
  std::shared_ptr<platform::RelayRealtimeClient> realtime;
};

// Phones on one embedded backend and one in-process relay, stepped together in 1/60 s
// frames on a virtual clock that the relay shares.
class OnlinePhones : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    services::backend::BackendOptions options;
    options.content_dir = services::backend::BackendOptions::DefaultContentDirectory();
    options.log = [](const std::string&) {};
    auto opened = services::backend::BackendCore::Open(std::move(options));
    ASSERT_TRUE(opened.ok());
    backend_ = std::move(opened).value();
    // Admitted as dustup-server admits: by the token's signature, bans passed on.
    services::relay::RelayOptions relay_options = wiring::RelayOptionsFor(*backend_);
    // A test may change what the referee judges a match on, as it changes the phones.
    relay_options.match_terms = [this, terms = relay_options.match_terms](const auto& players, const auto& properties) {
      auto found = terms(players, properties);
      if (found && adjust_terms_) adjust_terms_(*found);
      return found;
    };
    relay_ = std::make_unique<services::relay::RelayCore>(relay_options, wiring::RealtimeTokenVerifier(*backend_), clock_);
    wiring::ForwardBans(*backend_, *relay_);
  }
  void TearDown() override {
    phones_.clear();
    if (backend_) wiring::StopForwardingBans(*backend_);
  }

  OnlinePhone& NewPhone(const std::string& device) {
    phones_.push_back(std::make_unique<OnlinePhone>(*backend_, *relay_, device, 11 + phones_.size()));
    return *phones_.back();
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      clock_->Advance(std::chrono::microseconds(16667));
      for (auto& phone : phones_) phone->world.Tick(kFrame);
    }
  }

  template <class Condition>
  bool StepUntil(Condition done, float seconds = 20.0f) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  // A phone whose start-up chain has run and that waits in the relay's lobby.
  OnlinePhone& LobbyPhone(const std::string& device) {
    OnlinePhone& phone = NewPhone(device);
    // The whole start-up chain: logged in, the realtime token handed to the client, the
    // catalogs, the title data (with the computer accounts), the loading screen gone.
    EXPECT_TRUE(StepUntil([&] { return phone.world.Find("Loading") == nullptr; })) << Dump(phone);
    // A new account picks its body at the popup, as a player does before any search.
    if (phone.world.Find("MaleCharacterButton")) {
      phone.With([&] { engine::PressButton(phone.world, "MaleCharacterButton"); });
      EXPECT_TRUE(StepUntil([&] { return phone.world.Find("MaleCharacterButton") == nullptr; })) << Dump(phone);
    }
    EXPECT_TRUE(StepUntil([&] { return phone.realtime->InLobby(); }));
    return phone;
  }

  static std::string Dump(OnlinePhone& phone) {
    std::string out;
    for (const auto& line : phone.world.log().Lines()) out += line + "\n";
    return out;
  }

  // A mode button's search: the local fighter, its statistics and, when they arrive,
  // the matchmaking dispatch.
  void Search(OnlinePhone& phone, MatchMakingManager::MatchMode mode) {
    phone.With([&] { MatchMakingManager::instance()->BeginMatchMaking(mode); });
  }

  // Both players ready, the countdown over on both phones, and these players' guns drawn.
  void ToTheBell(const std::vector<OnlinePhone*>& phones, const std::vector<OnlinePhone*>& drawing) {
    for (OnlinePhone* phone : phones) phone->With([] { NetworkGameManager::instance()->LocalPlayerIsReady(); });
    EXPECT_TRUE(StepUntil([&] {
      for (OnlinePhone* phone : phones) {
        if (!phone->With([] { return NetworkGameManager::instance()->GameIsActive; })) return false;
      }
      return true;
    }, 6.0f));
    for (OnlinePhone* phone : drawing) phone->With([] { NetworkGameManager::instance()->LocalPlayerWeaponDraw(); });
    Step();
  }

  PhotonManager& Photon(OnlinePhone& phone) {
    return *phone.With([] { return PhotonManager::instance(); });
  }

  static NetworkGameManager* Referee(OnlinePhone& phone) {
    return phone.With([] { return NetworkGameManager::instance(); });
  }

  // The phone's silver as the backend answers it, the way the phone itself asks.
  std::int32_t Silver(OnlinePhone& phone) {
    std::int32_t silver = -1;
    phone.world.Service<platform::BackendClient>()->GetUserInventory(
        {}, [&](const platform::GetUserInventoryResult& r) {
          auto it = r.VirtualCurrency.find("CH");
          silver = it == r.VirtualCurrency.end() ? 0 : it->second;
        },
        [](const auto&) {});
    StepUntil([&] { return silver >= 0; }, 1.0f);
    return silver;
  }

  std::shared_ptr<services::relay::ManualTimeSource> clock_ = std::make_shared<services::relay::ManualTimeSource>();
  std::unique_ptr<services::backend::BackendCore> backend_;
  std::unique_ptr<services::relay::RelayCore> relay_;
  std::vector<std::unique_ptr<OnlinePhone>> phones_;
  std::function<void(services::relay::MatchTerms&)> adjust_terms_;
};

}  // namespace dustup::testing
