/*
 * Stages one duel with no player and no bot: it builds a World, opens the menu, prepares two fixed
 * fighters, then calls the referee's methods itself, from the first round to the finish. TickUntil
 * runs the frames between those calls, on the virtual or the wall clock. The winner comes from
 * options.localLoses, not from the fighting. The World's log and the demo's own lines go to the
 * same stream, so they read in the order they happen.
 */
#include "duel_demo.h"

#include <functional>

#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "platform/engine/frame_clock.h"
#include "platform/text/arabic_text_shaper.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"

namespace dustup::app {

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Ticks until the condition holds or `seconds` of World time pass; false on a time-out.
bool TickUntil(engine::World& world, engine::FrameClock& clock, float seconds,
               const std::function<bool()>& done) {
  const double end = world.Time() + static_cast<double>(seconds);
  while (world.Time() < end) {
    if (done()) return true;
    world.Tick(clock.NextDelta());
  }
  // The last tick may meet the condition just as the time runs out, so it is asked once more.
  return done();
}

}  // namespace

int RunDuelDemo(const DuelDemoOptions& options, std::ostream& out) {
  engine::WorldOptions worldOptions;
  worldOptions.seed = options.seed;
  worldOptions.systemLanguage = options.arabic ? "Arabic" : "English";
  engine::World world(worldOptions);
  std::unique_ptr<engine::FrameClock> clock;
  if (options.realtime) {
    clock = std::make_unique<engine::RealTimeClock>(60.0f);
  } else {
    clock = std::make_unique<engine::VirtualClock>(kFrame);
  }
  world.SetShaper(std::make_shared<platform::ArabicTextShaper>());
  world.log().SetSink([&out](const std::string& line) { out << line << '\n'; });
  scenes::RegisterScenes(world);
  scenes::StartAtMenu(world);

  {
    engine::World::Scope scope(world);
    // The tuning a computer account falls back to when it stores none.
    AIManager::instance()->AISupportValuesInstance = {0.6f, 1.5f, 0.5f, 0.6f};
  }
  scenes::PrepareDuel(world, {"Player", "local", "Male", "gun_rsilver", 25, 100},
                      {"Ghost Rider", "ai-normal-1", "Female", "gun_colt", 30, 100}, options.mode, true);
  // The referee is looked up only after these two frames; if it is still null then, the scene
  // counts as not loaded.
  world.Tick(kFrame);
  world.Tick(kFrame);

  engine::World::Scope scope(world);
  NetworkGameManager* referee = NetworkGameManager::instance();
  if (!referee) {
    out << "The game scene did not load.\n";
    return 1;
  }
  referee->IncrementRounds();
  referee->LocalPlayerIsReady();
  if (!TickUntil(world, *clock, 10.0f, [&] { return referee->GameIsActive; })) {
    out << "Play never started.\n";
    return 1;
  }
  out << "Bell rang at " << world.Time() << " s; both fighters may draw.\n";
  // A condition that is never true makes this a plain wait of two World seconds.
  TickUntil(world, *clock, 2.0f, [&] { return false; });
  // Read before FinishGame, so that nothing the finish does to the timer reaches the printed play
  // time.
  const float playTime = referee->FastestKillTimer;
  referee->FinishGame(!options.localLoses);
  TickUntil(world, *clock, 2.0f, [&] { return false; });

  out << "Result: " << (options.localLoses ? "the opponent won" : "you won") << " after "
      << playTime << " s of play; rounds limit " << referee->MatchRoundsLimit
      << "; result screen " << (referee->MatchResulObject && referee->MatchResulObject->activeSelf() ? "shown" : "hidden")
      << ".\n";
  return 0;
}

}  // namespace dustup::app
