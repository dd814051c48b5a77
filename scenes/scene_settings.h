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

// The short-lived effects of a shot, as resources.
inline constexpr const char* kMuzzleFlashEffect = "Effects/MuzzleFlash";
inline constexpr const char* kBloodHitEffect = "Effects/BloodHit";
inline constexpr const char* kCensoredHitEffect = "Effects/CensoredHit";
inline constexpr const char* kSandHitEffect = "Effects/SandHit";

// Where the fighters stand: the local one at the origin looking along z, the opponent
// this far down the street, facing back.
inline constexpr float kDuelDistance = 10.0f;
inline constexpr float kEyeHeight = 1.6f;

}  // namespace dustup::scenes
