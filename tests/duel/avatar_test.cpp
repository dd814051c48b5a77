/*
 * Starts duels against the computer in a DuelWorld and inspects the two avatars through their
 * PlayersValuesSync components. The tests cover where the avatars stand, which of their parts are
 * shown, which gun they carry, how the ready button ends its time-out, and when strafing stops.
 * StartDuel comes first in each duel, since it returns the manager from which the avatars are
 * reached.
 */
#include <gtest/gtest.h>

#include "duel_net/participants_data.h"
#include "shop/shop_data.h"
#include "tests/support/duel_world.h"

namespace dustup {
namespace {

using Mode = MatchMakingManager::MatchMode;
using testing::DuelWorld;

// Measures between world positions, so the objects may have different parents.
float Distance(const engine::GameObject& a, const engine::GameObject& b) {
  return glm::distance(a.transform().Position(), b.transform().Position());
}

// Both avatars hold a local and an opponent body, and just one of the two may be active: the local
// body for the player, the opponent body for the computer. The world canvas is shown on the
// player's avatar only.
TEST(ComputerMatchAvatars, StandInTheirPlacesShowingTheRightSide) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  auto& local = *r.LocalPlayer->GetComponent<PlayersValuesSync>();
  auto& computer = *r.AIOpponent->GetComponent<PlayersValuesSync>();
  EXPECT_LT(Distance(*r.LocalPlayer, *r.LocalPlayerPos), 1e-4f);
  EXPECT_LT(Distance(*r.AIOpponent, *r.OpponentPlayerPos), 1e-4f);
  EXPECT_TRUE(local.LocalPlayer->activeSelf());
  EXPECT_FALSE(local.OpponentPlayer->activeSelf());
  EXPECT_TRUE(local.WorldCanvas->activeSelf());
  EXPECT_FALSE(computer.LocalPlayer->activeSelf());
  EXPECT_TRUE(computer.OpponentPlayer->activeSelf());
  EXPECT_FALSE(computer.WorldCanvas->activeSelf());
  EXPECT_TRUE(d.world().log().Contains("This is Opponent: NetworkPlayer_FemaleCharacter"));
  EXPECT_TRUE(d.world().log().Contains("This is local: NetworkPlayer_MaleCharacter"));
  // Each side carries its fighter's gun, holstered.
  EXPECT_EQ(local.FPSWeapon->name(), "gun_rsilver");
  EXPECT_FALSE(local.FPSWeapon->activeSelf());
  EXPECT_TRUE(local.LocalWeaponHolster->activeSelf());
  EXPECT_EQ(computer.OpponentWeaponHand->name(), "gun_colt");
  EXPECT_FALSE(computer.OpponentWeaponHand->activeSelf());
  EXPECT_TRUE(computer.OpponentWeaponHolster->activeSelf());
  // Only the opponent's body can be shot: the local character is hidden.
  EXPECT_EQ(d.world().FindGameObjectsWithTag("Target").size(), 13u);
}

TEST(ComputerMatchAvatars, ALocalGunWithoutAnIdFallsBackToTheDefaultGun) {
  DuelWorld d;
  testing::DuelBackend backend(d);
  PlayFabManager::instance()->DefaultGunItemID = "gun_winchester";
  auto gun = std::make_shared<item_records::Guns>();
  gun->itemID = "gun_winchester";
  gun->GunPrefab = d.world().resources().Load(item_records::GunResourcePath("gun_winchester"));
  // The fallback gun has to be in the catalog before the duel starts. The test then compares
  // pointers, so the participant must hold this very record and not an equal copy.
  ShopData::instance()->GunsObjects.push_back(gun);
  // The empty id must be set before StartDuel, which is when the local player's gun is settled.
  d.local.gunId = "";
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  EXPECT_EQ(ParticipantsData::instance()->LocalPlayer.selectedGun, gun);
  EXPECT_EQ(r.LocalPlayer->GetComponent<PlayersValuesSync>()->FPSWeapon->name(), "gun_winchester");
}

TEST(ReadyButton, IsTheAvatarsAndStopsTheTimeOut) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  EXPECT_EQ(r.ReadyButton, r.LocalPlayer->GetComponent<PlayersValuesSync>()->ReadyButton);
  EXPECT_FALSE(d.Find("ReadyButton")) << "hidden until the game starts";
  ASSERT_TRUE(d.Press("StartGameButton"));
  EXPECT_TRUE(GameTransitionManager::instance()->BeginReadyTimeoutTimer);
  // Leaves the time-out three seconds to run, so that the zero expected after the press stands for
  // a reset.
  d.Seconds(3.0f);
  ASSERT_TRUE(d.Press("ReadyButton"));
  EXPECT_FALSE(GameTransitionManager::instance()->BeginReadyTimeoutTimer);
  EXPECT_FLOAT_EQ(GameTransitionManager::instance()->ReadyTimer, 0.0f);
  EXPECT_TRUE(r.IsLocalPlayerReady);
}

TEST(Strafing, StopsWhenTheMatchIsOver) {
  DuelWorld d;
  NetworkGameManager& r = d.StartDuel(Mode::Newbie, true);
  ASSERT_TRUE(d.PlayToBell());
  auto& computer = *r.AIOpponent->GetComponent<PlayersValuesSync>();
  // The bell must already have set the computer moving; otherwise the None expected at the end
  // would prove nothing.
  ASSERT_NE(computer.CurrentStrafing, PlayersValuesSync::Starfing::None);
  const engine::Vector3 before = computer.OpponentPlayer->transform().Position();
  d.Seconds(0.5f);
  // More than half a unit in half a second, so the body itself travels and not just the strafing
  // state.
  EXPECT_GT(glm::distance(computer.OpponentPlayer->transform().Position(), before), 0.5f);
  r.FinishGame(true);
  // Strafing is given one frame to notice the end of the match; both animator flags must be
  // cleared by then as well, or the legs would go on moving.
  d.Frames(1);
  EXPECT_EQ(computer.CurrentStrafing, PlayersValuesSync::Starfing::None);
  EXPECT_FALSE(computer.OpponentAnimator->GetBool("StrafLeft"));
  EXPECT_FALSE(computer.OpponentAnimator->GetBool("StrafRight"));
}

}  // namespace
}  // namespace dustup
