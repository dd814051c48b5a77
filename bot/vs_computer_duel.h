#pragma once

#include <cstdint>
#include <functional>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "bot/duel_bot.h"
#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "platform/engine/frame_clock.h"
#include "platform/text/arabic_text_shaper.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"

namespace dustup::bot {

struct VsComputerOptions {
  std::uint64_t seed = 1;
  MatchMakingManager::MatchMode mode = MatchMakingManager::MatchMode::Newbie;
  bool arabic = false;
  bool realtime = false;  // wall-clock frames instead of the virtual clock
  bool printLog = true;   // the duel's own log lines, as they are written
  BotSkill skill;
  scenes::FighterSetup player{"Player", "local-player", "Male", "gun_rsilver", 25, 100};
  scenes::FighterSetup computer{"Ghost Rider", "ai-normal-1", "Female", "gun_colt", 30, 100};
  // The computer account's tuning: the values it falls back to when it stores none.
  AIManager::AISupportValues tuning{0.6f, 1.5f, 0.5f, 0.6f};
  float maxSeconds = 300.0f;  // a duel still undecided after this long is abandoned
};

struct VsComputerResult {
  bool decided = false;
  bool playerWon = false;
  float playerHealth = 0.0f, playerFullHealth = 0.0f;
  float computerHealth = 0.0f, computerFullHealth = 0.0f;
  int playerHits = 0, computerHits = 0, taps = 0;
  double seconds = 0.0;  // World time from the game scene's start to the result
  bool backAtMenu = false;
};

namespace vs_computer_detail {

inline std::string Seconds(double t) {
  std::ostringstream out;
  out << std::fixed << std::setprecision(3) << t;
  return out.str();
}

inline std::string Health(float health, float full) {
  std::ostringstream out;
  out << health << "/" << full;
  return out.str();
}

// Watches the referee between frames and writes a line for every hit.
class HitReporter {
 public:
  HitReporter(const VsComputerOptions& options, std::ostream& out, VsComputerResult& result)
      : options_(options), out_(out), result_(result) {}

  void Look(const NetworkGameManager& r, double now) {
    if (!seen_) {
      seen_ = true;
      player_ = r.LocalPlayerHealth;
      computer_ = r.OpponentPlayerHealth;
    }
    if (r.OpponentPlayerHealth < computer_) {
      ++result_.playerHits;
      Report(now, options_.player.name, options_.computer.name, computer_ - r.OpponentPlayerHealth,
             r.OpponentPlayerHealth, r.FullOpponentPlayerHealth);
    }
    if (r.LocalPlayerHealth < player_) {
      ++result_.computerHits;
      Report(now, options_.computer.name, options_.player.name, player_ - r.LocalPlayerHealth, r.LocalPlayerHealth,
             r.FullLocalPlayerHealth);
    }
    player_ = r.LocalPlayerHealth;
    computer_ = r.OpponentPlayerHealth;
    result_.playerHealth = r.LocalPlayerHealth;
    result_.playerFullHealth = r.FullLocalPlayerHealth;
    result_.computerHealth = r.OpponentPlayerHealth;
    result_.computerFullHealth = r.FullOpponentPlayerHealth;
  }

 private:
  void Report(double now, const std::string& shooter, const std::string& target, float damage, float health,
              float full) {
    out_ << "Hit at " << Seconds(now) << " s: " << shooter << " hits " << target << " for " << damage << ", "
         << target << "'s health " << Health(health, full) << "\n";
  }

  const VsComputerOptions& options_;
  std::ostream& out_;
  VsComputerResult& result_;
  bool seen_ = false;
  float player_ = 0.0f, computer_ = 0.0f;
};

inline void SetUp(engine::World& world, const VsComputerOptions& options, std::ostream& out) {
  world.SetShaper(std::make_shared<platform::ArabicTextShaper>());
  if (options.printLog) {
    world.log().SetSink([&out](const std::string& line) { out << line << '\n'; });
  }
  world.log().SetKeepLines(false);
  scenes::RegisterScenes(world);
  scenes::StartAtMenu(world);
  {
    engine::World::Scope scope(world);
    AIManager::instance()->AISupportValuesInstance = options.tuning;
  }
  scenes::PrepareDuel(world, options.player, options.computer, options.mode, true);
}

}  // namespace vs_computer_detail

// A whole duel between the bot and the computer opponent in a fresh World: from the
// game scene's start to the result screen and, when the bot presses continue, back to
// the menu. The same options give the same duel on the virtual clock.
inline VsComputerResult PlayVsComputer(const VsComputerOptions& options, std::ostream& out) {
  engine::WorldOptions worldOptions;
  worldOptions.seed = options.seed;
  worldOptions.systemLanguage = options.arabic ? "Arabic" : "English";
  engine::World world(worldOptions);
  std::unique_ptr<engine::FrameClock> clock;
  if (options.realtime) {
    clock = std::make_unique<engine::RealTimeClock>(60.0f);
  } else {
    clock = std::make_unique<engine::VirtualClock>(1.0f / 60.0f);
  }
  VsComputerResult result;
  vs_computer_detail::SetUp(world, options, out);
  // The bot's own seed follows the World's, apart from it, so each replays alike.
  DuelBot player(world, options.skill, options.seed ^ 0x9e3779b97f4a7c15ULL);
  vs_computer_detail::HitReporter hits(options, out, result);

  double start = -1.0;
  while (true) {
    player.BeforeFrame();
    world.Tick(clock->NextDelta());
    engine::World::Scope scope(world);
    const NetworkGameManager* referee = NetworkGameManager::instance();
    if (referee) {
      if (start < 0.0) start = world.Time();
      hits.Look(*referee, world.Time() - start);
      if (referee->GameIsFinished && !result.decided) {
        result.decided = true;
        result.playerWon = referee->LocalPlayerWon;
        result.seconds = world.Time() - start;
      }
    } else if (result.decided && world.ActiveSceneIndex() == scenes::kMenuSceneIndex) {
      result.backAtMenu = true;
      world.Tick(clock->NextDelta());  // the menu's own start
      break;
    }
    if (world.Time() > static_cast<double>(options.maxSeconds)) break;
    if (player.phase() == DuelBot::Phase::Left && !referee) break;
  }
  result.taps = player.Taps();

  using vs_computer_detail::Health;
  if (!result.decided) {
    out << "No result after " << options.maxSeconds << " s.\n";
  } else {
    out << "Winner: " << (result.playerWon ? options.player.name + " (the bot)" : options.computer.name + " (the computer)")
        << " after " << vs_computer_detail::Seconds(result.seconds) << " s\n";
  }
  out << "Final health: " << options.player.name << " " << Health(result.playerHealth, result.playerFullHealth) << ", "
      << options.computer.name << " " << Health(result.computerHealth, result.computerFullHealth) << "\n";
  out << "Hits: " << options.player.name << " " << result.playerHits << " of " << result.taps << " shots, "
      << options.computer.name << " " << result.computerHits << "\n";
  if (result.backAtMenu) out << "Back at the menu.\n";
  return result;
}

}  // namespace dustup::bot
