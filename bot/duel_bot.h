#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bot/phone_pose.h"
#include "platform/engine/random.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup::bot {

// How well the bot plays.
struct BotSkill {
  float reactionTime = 0.3f;     // seconds from seeing a cue on the screen to acting on it
  float aimErrorDegrees = 1.0f;  // the largest miss of a settled aim, drawn afresh for every shot
  float tapRate = 3.0f;          // taps per second at most
  float turnSpeed = 360.0f;      // degrees per second the hand can turn the phone
  float roomHeading = 30.0f;     // where in the room the player faces when the duel starts
};

// A player who only looks at the screen and uses the phone: presses the start and ready
// buttons, tilts the phone down onto the draw target after the bell, raises it onto the
// opponent's body and taps. Call BeforeFrame before every frame of the World.
//
// Its own draws (aim errors) come from a generator seeded by the caller, so the same
// seed plays the same duel and the World's own random sequence is left alone.
class DuelBot {
 public:
  enum class Phase { WaitingForStart, WaitingForReady, WaitingForBell, Drawing, Aiming, Finished, Left };

  // Pitch of the view, in degrees below the horizon, that the bot tilts to for the draw.
  static constexpr float kDrawPitch = 48.0f;
  // A settled aim is within this many degrees of where the bot means to shoot.
  static constexpr float kSettled = 0.2f;

  DuelBot(engine::World& world, BotSkill skill, std::uint64_t seed, bool pressContinue = true)
      : world_(world), skill_(skill), random_(seed), press_continue_(pressContinue),
        attitude_(phone_pose::Upright(skill.roomHeading)) {}

  void BeforeFrame() {
    engine::World::Scope scope(world_);
    switch (phase_) {
      case Phase::WaitingForStart: PressWhenSeen("StartGameButton", Phase::WaitingForReady); break;
      case Phase::WaitingForReady: WaitForReady(); break;
      case Phase::WaitingForBell: WaitForBell(); break;
      case Phase::Drawing: Draw(); break;
      case Phase::Aiming: Aim(); break;
      case Phase::Finished: Leave(); break;
      case Phase::Left: break;
    }
    world_.input().gyro().attitude = attitude_;
  }

  Phase phase() const { return phase_; }
  int Taps() const { return taps_; }

 private:
  bool Visible(const std::string& name) const { return world_.Find(name) != nullptr; }

  // True once `cue` has shown for the reaction time; a cue that goes away starts over.
  // Even the quickest hand acts on a screen that has been drawn: a cue counts only after
  // one frame has run since it appeared, so the scene it belongs to has started.
  bool Reacted(bool cue) {
    if (!cue) {
      cue_since_.reset();
      return false;
    }
    if (!cue_since_) cue_since_ = world_.Time();
    if (world_.Time() <= *cue_since_) return false;
    return world_.Time() - *cue_since_ + 1e-6 >= static_cast<double>(skill_.reactionTime);
  }

  void Enter(Phase next) {
    phase_ = next;
    cue_since_.reset();
  }

  bool MatchDecided() const {
    return Visible("YouWonMatch") || Visible("YouLostMatch") || Visible("OpponentLeft");
  }

  void PressWhenSeen(const std::string& button, Phase next) {
    if (!Reacted(Visible(button))) return;
    engine::PressButton(world_, button);
    Enter(next);
  }

  void WaitForReady() {
    if (MatchDecided()) return Enter(Phase::Finished);
    // The ready time-out may have declared the bot ready before it reacted.
    if (Visible("DrawYourWeaponText") || Visible("CountDownText") || BellCue()) return Enter(Phase::WaitingForBell);
    PressWhenSeen("ReadyButton", Phase::WaitingForBell);
  }

  void WaitForBell() {
    if (MatchDecided()) return Enter(Phase::Finished);
    if (Reacted(BellCue())) Enter(Phase::Drawing);
  }

  // What the screen shows at the bell: "draw your gun now", or in the tutorial, which has
  // its own hints instead, the hint to tilt the phone down.
  bool BellCue() const { return Visible("DrawYourGunNowText") || Visible("TiltDeviceToDraw"); }

  const engine::Camera* View() const { return engine::Camera::Main(world_); }

  // Turns the phone so that the view heads for `wanted`; true when it gets there in
  // the coming frame.
  bool TurnView(const engine::Quaternion& wanted) {
    const engine::Camera* view = View();
    if (!view) return false;
    const engine::Quaternion now = view->transform().Rotation();
    const engine::Quaternion goal = phone_pose::Turned(attitude_, now, wanted);
    const float step = skill_.turnSpeed * std::max(world_.DeltaTime(), 1.0f / 60.0f);
    attitude_ = phone_pose::Towards(attitude_, goal, step);
    return engine::math::Angle(attitude_, goal) <= kSettled;
  }

  void Draw() {
    if (MatchDecided()) return Enter(Phase::Finished);
    // The round went to the other player before this one drew: the next asks for ready.
    if (Visible("ReadyButton")) return Enter(Phase::WaitingForReady);
    if (Visible("Crosshair")) {
      DrawAimError();
      return Enter(Phase::Aiming);
    }
    const engine::Camera* view = View();
    if (!view) return;
    const float heading = view->transform().EulerAngles().y;
    TurnView(engine::math::Euler(kDrawPitch, heading, 0.0f));
  }

  std::optional<engine::Vector3> CentreMass() const { return BodyCentre(world_); }

 public:
  // The body part nearest the middle of the opponent's body. A part that was shot off
  // flies away from the rest, so the middle is taken per axis over all parts.
  static std::optional<engine::Vector3> BodyCentre(const engine::World& world) {
    std::vector<engine::GameObject*> parts = world.FindGameObjectsWithTag("Target");
    if (parts.empty()) return std::nullopt;
    engine::Vector3 middle;
    for (int axis = 0; axis < 3; ++axis) {
      std::vector<float> values;
      for (engine::GameObject* p : parts) values.push_back(p->transform().Position()[axis]);
      std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
      middle[axis] = values[values.size() / 2];
    }
    const engine::GameObject* best = parts.front();
    for (const engine::GameObject* p : parts) {
      if (glm::distance(p->transform().Position(), middle) < glm::distance(best->transform().Position(), middle)) {
        best = p;
      }
    }
    return best->transform().Position();
  }

 private:
  void DrawAimError() {
    const float radius = skill_.aimErrorDegrees * std::sqrt(random_.Value());
    const float around = random_.Range(0.0f, 360.0f) * engine::math::kDeg2Rad;
    aim_error_ = engine::math::AngleAxis(radius, {std::cos(around), std::sin(around), 0.0f});
  }

  void Aim() {
    if (MatchDecided()) return Enter(Phase::Finished);
    if (!Visible("Crosshair")) {
      // Shooting stopped without a result: a new round asks for ready again.
      if (Visible("ReadyButton")) Enter(Phase::WaitingForReady);
      return;
    }
    const engine::Camera* view = View();
    const auto target = CentreMass();
    if (!view || !target) return;
    const engine::Vector3 eye = view->transform().Position();
    const engine::Quaternion wanted = engine::math::LookRotation(*target - eye) * aim_error_;
    const bool settled = TurnView(wanted);
    const double interval = skill_.tapRate > 0.0f ? 1.0 / static_cast<double>(skill_.tapRate) : 1e9;
    if (!settled || world_.Time() - last_tap_ + 1e-6 < interval) return;
    world_.input().Tap({540.0f, 960.0f});
    last_tap_ = world_.Time();
    ++taps_;
    DrawAimError();
  }

  void Leave() {
    if (!press_continue_) return Enter(Phase::Left);
    // A walk-over has no result screen: its own panel offers only the way to the menu.
    if (Visible("OpponentLeft")) {
      if (Reacted(true)) {
        engine::PressButton(world_, "MainMenuButton");
        Enter(Phase::Left);
      }
      return;
    }
    // A player reads the result screen before moving on.
    if (!Reacted(Visible("MatchResult") && Visible("ContinueButton"))) return;
    engine::PressButton(world_, "ContinueButton");
    Enter(Phase::Left);
  }

  engine::World& world_;
  BotSkill skill_;
  engine::Random random_;
  bool press_continue_;
  engine::Quaternion attitude_;
  engine::Quaternion aim_error_{1.0f, 0.0f, 0.0f, 0.0f};
  Phase phase_ = Phase::WaitingForStart;
  std::optional<double> cue_since_;
  double last_tap_ = -1e9;
  int taps_ = 0;
};

}  // namespace dustup::bot
