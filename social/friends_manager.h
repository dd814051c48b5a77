#pragma once

#include "common/single_instance.h"

namespace dustup {

// The friends screen. Only the challenge flag is needed before the social screens land.
class FriendsManager : public SingleInstance<FriendsManager> {
 public:
  bool isFriendChallengeActive = false;

  std::string_view ClassName() const override { return "FriendsManager"; }
};

}  // namespace dustup
