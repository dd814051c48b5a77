#pragma once

#include "platform/engine/component.h"

namespace dustup {

// On the challenge popup: the end of its exit animation closes it, and the lobby scan
// resumes a minute later so that a declined challenger does not pop up again at once.
class FriendsChallengeAnimationTrigger : public engine::Component {
 public:
  static constexpr float kScanPauseSeconds = 60.0f;

  void TurnOff();
  void EnableCheckForChallenges();

  const engine::MethodTable* Methods() const override;
  std::string_view ClassName() const override { return "FriendsChallengeAnimationTrigger"; }
};

}  // namespace dustup
