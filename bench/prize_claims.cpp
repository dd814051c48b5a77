// What a prize claim costs the server beside a login, on the core in this process (the
// embedded default; dustup-server adds its HTTP handling to both alike): a device login
// of an existing account, the headless replay of a computer duel alone, and a whole
// computer prize claim with its replay (one refused as already paid: the replay, the
// ledger's check, no write). The duel is one a bot won through the menu against the
// computer, as a phone sends it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "bot/bots_tally.h"
#include "bot/match_loop_phone.h"
#include "platform/text/arabic_text_shaper.h"
#include "replay/embedded_economy.h"
#include "replay/headless_duel_replayer.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"
#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"
#include "tests/support/recording_backend_client.h"
#include "wiring/in_process_backend_client.h"
#include "wiring/in_process_relay_transport.h"
#include "wiring/match_reports.h"
#include "wiring/relay_admission.h"

namespace {

namespace core = dustup::services::backend;
using dustup::engine::World;

constexpr const char* kDevice = "bench-claims";

// A store with one player who won a computer duel, and what the phone sent for it.
struct WonDuel {
  std::unique_ptr<core::BackendCore> backend;
  std::string ticket;
  std::string player;
  dustup::platform::AddUserVirtualCurrencyRequest claim;
  double worldSeconds = 0.0;
};

WonDuel& Duel() {
  static WonDuel* duel = [] {
    auto* out = new WonDuel;
    core::BackendOptions options;
    options.content_dir = core::BackendOptions::DefaultContentDirectory();
    options.log = [](const std::string&) {};
    out->backend = std::move(core::BackendCore::Open(options)).value();
    dustup::replay::EquipEmbeddedEconomy(*out->backend);
    auto clock = std::make_shared<dustup::services::relay::ManualTimeSource>();
    dustup::services::relay::RelayCore relay(dustup::wiring::RelayOptionsFor(*out->backend),
                                             dustup::wiring::RealtimeTokenVerifier(*out->backend), clock);
    dustup::engine::WorldOptions worldOptions;
    worldOptions.deviceId = kDevice;
    worldOptions.seed = 21;
    World world(worldOptions);
    world.SetShaper(std::make_shared<dustup::platform::ArabicTextShaper>());
    world.log().SetKeepLines(false);
    auto client = std::make_shared<dustup::testing::RecordingBackendClient>(
        std::make_shared<dustup::wiring::InProcessBackendClient>(*out->backend, world.inbox(), "dustup"),
        world.inbox());
    world.SetService<dustup::platform::BackendClient>(client);
    auto realtime = dustup::wiring::MakeInProcessRealtimeClient(relay, world);
    world.SetService<dustup::platform::RealtimeClient>(realtime);
    dustup::scenes::RegisterScenes(world);
    dustup::scenes::StartAtMenu(world);
    auto won = [&]() -> const dustup::platform::AddUserVirtualCurrencyRequest* {
      for (const auto& c : client->additions) {
        if (c.Reason == "MatchPrize" && !c.Replay.empty()) return &c;
      }
      return nullptr;
    };
    dustup::bot::BotsTally tally;
    dustup::bot::MatchLoopOptions loopOptions;
    loopOptions.seed = 5;
    {
      dustup::bot::MatchLoopPhone loop(world, loopOptions, tally, [&] { return won() == nullptr; });
      for (int frame = 0; frame < 60 * 3600 && !loop.Over(); ++frame) {
        loop.BeforeFrame();
        clock->Advance(std::chrono::microseconds(16667));
        world.Tick(1.0f / 60.0f);
      }
    }
    if (const auto* c = won()) out->claim = *c;
    out->worldSeconds = world.Time();
    auto login = out->backend->LoginWithDevice({kDevice, false});
    if (login.ok()) {
      out->ticket = login->session_ticket;
      out->player = login->player_id;
    }
    return out;
  }();
  return *duel;
}

void BM_DeviceLogin(benchmark::State& state) {
  WonDuel& duel = Duel();
  for (auto _ : state) {
    auto login = duel.backend->LoginWithDevice({kDevice, false});
    benchmark::DoNotOptimize(login.ok());
  }
  state.counters["logins/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DeviceLogin)->Unit(benchmark::kMicrosecond);

void BM_ComputerDuelReplay(benchmark::State& state) {
  WonDuel& duel = Duel();
  if (duel.claim.Replay.empty()) return state.SkipWithError("the bot won no computer duel");
  dustup::replay::HeadlessDuelReplayer replayer(*duel.backend);
  // The mode's rounds as the server's core hands them over, from the title.
  auto title = duel.backend->GetTitleData(duel.ticket, {"newbierounds"});
  const int rounds = title.ok() && title->count("newbierounds") ? std::stoi(title->at("newbierounds")) : 0;
  const core::ComputerDuelClaim claim{duel.player, duel.ticket, "Newbie", rounds, duel.claim.Replay};
  bool won = true;
  for (auto _ : state) {
    won = won && replayer.Replay(claim).outcome == core::ReplayVerdict::Outcome::Won;
  }
  if (!won) state.SkipWithError("the replay did not reach the win");
  state.counters["replays/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["record bytes"] = static_cast<double>(duel.claim.Replay.size());
  state.counters["duel world s"] = duel.worldSeconds;
}
BENCHMARK(BM_ComputerDuelReplay)->Unit(benchmark::kMillisecond);

void BM_ComputerPrizeClaim(benchmark::State& state) {
  WonDuel& duel = Duel();
  if (duel.claim.Replay.empty()) return state.SkipWithError("the bot won no computer duel");
  const core::CurrencyRequest request{duel.claim.VirtualCurrency, duel.claim.Amount, "MatchPrize", "Newbie", ""};
  bool refused = true;
  for (auto _ : state) {
    auto claimed = duel.backend->AddVirtualCurrency(duel.ticket, request, {"", duel.claim.Replay});
    refused = refused && !claimed.ok();
  }
  if (!refused) state.SkipWithError("a claim of a paid duel was paid");
  state.counters["claims/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ComputerPrizeClaim)->Unit(benchmark::kMillisecond);

}  // namespace
