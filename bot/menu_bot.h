#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "platform/engine/world.h"

namespace dustup::bot {

// A new player looking round the menu: the consent panel, the lobby and its mode
// buttons, the custom rooms, the store, the friends, the leaderboard, the settings and
// the language switch. Everything goes through the buttons by name, and each screen
// writes one line of what the player saw. `run` advances the phone by some seconds (the
// caller's frame loop).
class MenuBot {
 public:
  using Run = std::function<void(float seconds)>;

  MenuBot(engine::World& world, Run run, std::ostream& out) : world_(world), run_(std::move(run)), out_(out) {}

  // Accepts the privacy policy when the panel asks; true once consent is stored.
  bool GiveConsent();
  // Opens the lobby and reads its title and the players online.
  void VisitLobby();
  // Presses a mode button ("NewbieChallengeButton", "ProChallengeButton") and tells
  // what its balance check did; a search it starts is cancelled again. True when the
  // fee could be paid.
  bool CheckModeFee(const std::string& modeButton);
  // The lobby's quick challenge, pressed for a duel: true when the search started.
  bool StartQuickChallenge();
  void VisitRooms();
  void VisitStore();
  void VisitFriends();
  void VisitLeaderboard();
  // The three switches as the settings screen shows them, and the language switch there,
  // pressed twice.
  void VisitSettings();

 private:
  bool Press(const std::string& name);
  bool Shown(const std::string& name) const { return world_.Find(name) != nullptr; }
  std::string Label(const std::string& name) const;
  void OpenLobby();
  void OpenModes();
  template <class Done>
  bool WaitFor(Done done, float seconds) {
    for (float waited = 0.0f; waited < seconds; waited += kStep) {
      if (done()) return true;
      run_(kStep);
    }
    return done();
  }

  static constexpr float kStep = 0.1f;

  engine::World& world_;
  Run run_;
  std::ostream& out_;
};

}  // namespace dustup::bot
