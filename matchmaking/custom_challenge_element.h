#pragma once

#include <string>

#include "platform/engine/ui.h"

namespace dustup {

// The side popup of an incoming friend challenge: who challenges, and the player's answer.
class CustomChallengeElement : public engine::Component {
 public:
  engine::Ref<engine::Text> OpponentNameText;
  std::string OpponentName;
  // Accepted: the next search joins the challenger's room instead of making one.
  bool isInvited = false;

  // An empty name keeps the challenger shown before.
  void FillData(const std::string& _opponentName);
  void AcceptChallenge();
  void DeclineChallenge();

  std::string_view ClassName() const override { return "CustomChallengeElement"; }
};

}  // namespace dustup
