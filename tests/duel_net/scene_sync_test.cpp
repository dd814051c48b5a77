/*
 * Feeds room events with various codes to the scene sync and checks that the scene-loaded code
 * alone marks the other phone's scene as loaded, and never the phone's own.
 */
#include <gtest/gtest.h>

#include "duel_net/scene_sync_manager.h"
#include "tests/support/duel_world.h"

namespace dustup::testing {
namespace {

class SceneSyncEvents : public ::testing::TestWithParam<int> {};

TEST_P(SceneSyncEvents, OnlyEventElevenMarksTheOtherSceneLoaded) {
  DuelWorld phone;
  engine::World::Scope scope(phone.world());
  SceneSyncManager& sync = *SceneSyncManager::instance();
  // Clears both flags, so what is checked comes from this one event.
  sync.ResetValues();
  sync.OnEvent(static_cast<std::uint8_t>(GetParam()), nlohmann::json::array({1}), 2);
  EXPECT_EQ(sync.OtherSceneIsLoaded, GetParam() == SceneSyncManager::kSceneLoadedEvent);
  EXPECT_FALSE(sync.MySceneIsLoaded);
}

INSTANTIATE_TEST_SUITE_P(Codes, SceneSyncEvents, ::testing::Values(0, 10, 11, 12, 255));

}  // namespace
}  // namespace dustup::testing
