#pragma once

#include "platform/engine/world.h"

namespace dustup::scenes {

// The menu's social screens: friends and search, the leaderboards, the profile popup,
// the chat panel, push messages and the versus screen's closing hand-over. Built into
// the menu scene after its shell and holder exist; it reuses the scene's friends
// component when there is one.
void BuildSocialContent(engine::World& world);

// Rows per leaderboard list: at least the most records a top query asks for.
inline constexpr int kLeaderboardRows = 50;

}  // namespace dustup::scenes
