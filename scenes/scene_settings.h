#pragma once

#include <string>
#include <vector>

namespace dustup::scenes {

// Values a designer sets on the scenes' components.
struct SceneSettings {
  // One countdown step: the length of the countdown animation.
  float countDownStepSeconds = 1.0f;
  // Gun models registered as "guns/<id>" resources.
  std::vector<std::string> gunIds{"gun_rsilver", "gun_rgold", "gun_winchester", "gun_colt"};
};

inline constexpr int kMenuSceneIndex = 0;
inline constexpr int kGameSceneIndex = 1;

}  // namespace dustup::scenes
