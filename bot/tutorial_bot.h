#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bot/duel_bot.h"
#include "bot/phone_pose.h"
#include "duel/network_game_manager.h"
#include "platform/engine/random.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"
#include "scenes/scene_settings.h"

namespace dustup::bot {

// What a new player's tutorial came to.
struct TutorialResult {
  bool started = false;   // the welcome screen's button was pressed
  bool decided = false;   // the tutorial duel's result is known
  bool won = false;
  int rounds = 0;         // rounds fought, the last one included
  int taps = 0;
  bool backAtMenu = false;
  double seconds = 0.0;   // from the press on the welcome screen to the result
};

// A new player on the welcome screen: presses the button that starts the tutorial, then
// follows the coach's hints as a person would, by what the screen shows: the ready
// button, the hint to tilt the phone down, the crosshair after the draw; one shot at the
// coach a round, until the tutorial is won; then continue, back to the menu.
// Call BeforeFrame before every frame of the World.
class TutorialBot {
 public:
  enum class Phase { Welcome, WaitingForDuel, WaitingForStart, WaitingForReady, WaitingForHint, Drawing, Aiming,
                     Finished, Done };

  // `readyDelay`: how long the player looks at the ready button before pressing it.
  TutorialBot(engine::World& world, BotSkill skill, std::uint64_t seed, float readyDelay = 0.0f)
      : world_(world), skill_(skill), random_(seed), ready_delay_(readyDelay),
        attitude_(phone_pose::Upright(skill.roomHeading)) {}

  void BeforeFrame() {
    engine::World::Scope scope(world_);
    switch (phase_) {
      case Phase::Welcome: Welcome(); break;
      case Phase::WaitingForDuel: WaitForDuel(); break;
      case Phase::WaitingForStart: PressWhenSeen("StartGameButton", 0.0f, Phase::WaitingForReady); break;
      case Phase::WaitingForReady: WaitForReady(); break;
      case Phase::WaitingForHint: WaitForHint(); break;
      case Phase::Drawing: Draw(); break;
      case Phase::Aiming: Aim(); break;
      case Phase::Finished: Leave(); break;
      case Phase::Done: break;
    }
    world_.input().gyro().attitude = attitude_;
  }

  Phase phase() const { return phase_; }
  const TutorialResult& result() const { return result_; }

 private:
  bool Visible(const std::string& name) const { return world_.Find(name) != nullptr; }

  bool Reacted(bool cue, float extra = 0.0f) {
    if (!cue) {
      cue_since_.reset();
      return false;
    }
    if (!cue_since_) cue_since_ = world_.Time();
    return world_.Time() - *cue_since_ + 1e-6 >= static_cast<double>(skill_.reactionTime + extra);
  }

  void Enter(Phase next) {
    phase_ = next;
    cue_since_.reset();
  }

  bool PressWhenSeen(const std::string& button, float extra, Phase next) {
    if (!Reacted(Visible(button), extra)) return false;
    engine::PressButton(world_, button);
    Enter(next);
    return true;
  }

  bool MatchDecided() {
    const NetworkGameManager* referee = NetworkGameManager::instance();
    if (!referee || !referee->GameIsFinished) return false;
    if (!result_.decided) {
      result_.decided = true;
      result_.won = referee->LocalPlayerWon;
      result_.rounds = referee->roundsCounter;
      result_.seconds = world_.Time() - started_at_;
    }
    return true;
  }

  void Welcome() {
    if (PressWhenSeen("BeginTutorialButton", 0.0f, Phase::WaitingForDuel)) {
      result_.started = true;
      started_at_ = world_.Time();
    }
  }

  void WaitForDuel() {
    if (NetworkGameManager::instance()) Enter(Phase::WaitingForStart);
  }

  void WaitForReady() {
    if (MatchDecided()) return Enter(Phase::Finished);
    PressWhenSeen("ReadyButton", ready_delay_, Phase::WaitingForHint);
  }

  // The coach shows no "draw now": the hint to tilt the phone down comes with the bell.
  void WaitForHint() {
    if (MatchDecided()) return Enter(Phase::Finished);
    if (Reacted(Visible("TiltDeviceToDraw"))) Enter(Phase::Drawing);
  }

  const engine::Camera* View() const { return engine::Camera::Main(world_); }

  bool TurnView(const engine::Quaternion& wanted) {
    const engine::Camera* view = View();
    if (!view) return false;
    const engine::Quaternion goal = phone_pose::Turned(attitude_, view->transform().Rotation(), wanted);
    const float step = skill_.turnSpeed * std::max(world_.DeltaTime(), 1.0f / 60.0f);
    attitude_ = phone_pose::Towards(attitude_, goal, step);
    return engine::math::Angle(attitude_, goal) <= DuelBot::kSettled;
  }

  void Draw() {
    if (MatchDecided()) return Enter(Phase::Finished);
    if (Visible("Crosshair")) return Enter(Phase::Aiming);
    if (const engine::Camera* view = View()) {
      TurnView(engine::math::Euler(DuelBot::kDrawPitch, view->transform().EulerAngles().y, 0.0f));
    }
  }

  // The middle of the coach's body, found as the duel bot finds its opponent's.
  std::optional<engine::Vector3> CentreMass() const { return DuelBot::BodyCentre(world_); }

  void Aim() {
    if (MatchDecided()) return Enter(Phase::Finished);
    if (!Visible("Crosshair")) {
      if (Visible("ReadyButton")) Enter(Phase::WaitingForReady);  // the next round
      return;
    }
    const engine::Camera* view = View();
    const auto target = CentreMass();
    if (!view || !target) return;
    const float radius = skill_.aimErrorDegrees * std::sqrt(random_.Value());
    const float around = random_.Range(0.0f, 360.0f) * engine::math::kDeg2Rad;
    const engine::Quaternion error = engine::math::AngleAxis(radius, {std::cos(around), std::sin(around), 0.0f});
    const bool settled = TurnView(engine::math::LookRotation(*target - view->transform().Position()) * error);
    const double interval = skill_.tapRate > 0.0f ? 1.0 / static_cast<double>(skill_.tapRate) : 1e9;
    if (!settled || world_.Time() - last_tap_ + 1e-6 < interval) return;
    world_.input().Tap({540.0f, 960.0f});
    last_tap_ = world_.Time();
    ++result_.taps;
  }

  void Leave() {
    if (!NetworkGameManager::instance() && world_.ActiveSceneIndex() == scenes::kMenuSceneIndex) {
      result_.backAtMenu = true;
      return Enter(Phase::Done);
    }
    if (left_) return;
    if (!Reacted(Visible("MatchResult") && Visible("ContinueButton"))) return;
    engine::PressButton(world_, "ContinueButton");
    left_ = true;
  }

  engine::World& world_;
  BotSkill skill_;
  engine::Random random_;
  float ready_delay_;
  engine::Quaternion attitude_;
  Phase phase_ = Phase::Welcome;
  std::optional<double> cue_since_;
  double last_tap_ = -1e9;
  double started_at_ = 0.0;
  bool left_ = false;
  TutorialResult result_;
};

// Plays the tutorial on a phone that shows the welcome screen, one frame of `frame`
// seconds at a time on the World's own clock, until the player is back at the menu or
// `maxSeconds` have passed. `beforeFrame`, when given, runs before every frame (a
// caller that shares a relay clock advances it there).
inline TutorialResult PlayTutorial(engine::World& world, BotSkill skill, std::uint64_t seed, float maxSeconds = 180.0f,
                                   float frame = 1.0f / 60.0f, const std::function<void()>& beforeFrame = {}) {
  TutorialBot player(world, skill, seed);
  const double end = world.Time() + static_cast<double>(maxSeconds);
  while (player.phase() != TutorialBot::Phase::Done && world.Time() < end) {
    if (beforeFrame) beforeFrame();
    player.BeforeFrame();
    world.Tick(frame);
  }
  return player.result();
}

}  // namespace dustup::bot
