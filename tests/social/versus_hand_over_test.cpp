/*
 * Checks which menu returns when the versus animation ends, and that the real menu is wired for
 * it. The parameterised test builds a bare world with two animators and a hand-attached trigger
 * component, sets the friend-challenge flag, calls TurnOff and reads the animators' trigger
 * histories. The last test starts a whole phone instead, since the first would pass even if the
 * menu's own versus screen lacked the component.
 */
#include <gtest/gtest.h>

#include "platform/engine/animator.h"
#include "social/vs_animation_trigger.h"
#include "tests/social/social_phone.h"

namespace dustup::testing {
namespace {

struct HandOver {
  const char* name;
  bool friendChallenge;
  const char* trigger;  // fired on the edge tab ("Hide") or the lower menu ("Rise")
};

class VersusHandOver : public ::testing::TestWithParam<HandOver> {};

// The end of the versus animation brings back the menu the versus screen covered.
TEST_P(VersusHandOver, BringsBackTheMenuItCovered) {
  const HandOver& c = GetParam();
  engine::World world;
  // Must stay open to the end of the test: FriendsManager::instance() looks in the current world.
  engine::World::Scope scope(world);
  engine::GameObject* lower = nullptr;
  engine::GameObject* edge = nullptr;
  engine::GameObject* versus = nullptr;
  {
    engine::World::Build build(world);
    world.CreateGameObject("FriendsManager").AddComponent<FriendsManager>();
    lower = &world.CreateGameObject("LowerMenu");
    lower->AddComponent<engine::Animator>();
    edge = &world.CreateGameObject("NoEdgeMenu");
    edge->AddComponent<engine::Animator>();
    versus = &world.CreateGameObject("VSScreen");
    auto& trigger = versus->AddComponent<VSAnimationTrigger>();
    trigger.LowerMenu = lower->ref();
    trigger.NoEdgeTab = edge->ref();
  }
  FriendsManager::instance()->isFriendChallengeActive = c.friendChallenge;
  ASSERT_TRUE(versus->GetComponent<VSAnimationTrigger>()->CallMethod("TurnOff"));
  const auto& edgeTriggers = edge->GetComponent<engine::Animator>()->TriggerHistory();
  const auto& lowerTriggers = lower->GetComponent<engine::Animator>()->TriggerHistory();
  // The whole history is compared, so a trigger fired twice fails too: a friend challenge leaves
  // {"Hide"} on the edge tab and nothing on the lower menu.
  EXPECT_EQ(c.friendChallenge ? edgeTriggers : lowerTriggers, std::vector<std::string>{c.trigger});
  EXPECT_TRUE((c.friendChallenge ? lowerTriggers : edgeTriggers).empty());
  // Only the friend-challenge case shows a reset here; in the other the flag was false from the
  // start.
  EXPECT_FALSE(FriendsManager::instance()->isFriendChallengeActive);
  EXPECT_FALSE(versus->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Cases, VersusHandOver,
                         ::testing::Values(HandOver{"AfterAFriendChallenge", true, "Hide"},
                                           HandOver{"AfterAnyOtherSearch", false, "Rise"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(VersusScreen, CarriesTheHandOverInTheMenu) {
  SocialServices services;
  SocialPhone phone(services, "phone-v");
  phone.StartAs("Vera");
  engine::World::Scope scope(phone.world());
  EXPECT_NE(SceneObjectsHolder::instance()->VSScreen->GetComponent<VSAnimationTrigger>(), nullptr);
}

}  // namespace
}  // namespace dustup::testing
