#include <gtest/gtest.h>

#include "tests/shop/showroom_world.h"

namespace dustup::testing {
namespace {

using platform::BackendErrorCode;

// The currency store of a new player (1000 silver, 20 gold), opened from the menu.
class Store : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(p_.Press("StoreButton")); }

  // Declared before the phone that takes it by reference: members are destroyed in reverse order,
  // so the backend outlives the phone.
  EmbeddedBackend embedded_;
  ShowroomPhone p_{embedded_};
};

TEST_F(Store, OpensOnTheGoldTabAndSwitchesTabs) {
  StoreManager* store = StoreManager::instance();
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(ShowroomPhone::Shown(store->GoldMiddleMenu));
  EXPECT_FALSE(ShowroomPhone::Shown(store->SilverMiddleMenu));
  p_.Press("SilverTabButton");
  EXPECT_TRUE(ShowroomPhone::Shown(store->SilverMiddleMenu));
  EXPECT_TRUE(ShowroomPhone::Shown(store->SilverSelectionBox));
  EXPECT_FALSE(ShowroomPhone::Shown(store->GoldSelectionBox));
  // Leaves while the silver tab is showing; reopening must land on gold, so the last tab is not
  // remembered.
  p_.Press("BackFromStoreButton");
  p_.Press("StoreButton");
  EXPECT_TRUE(ShowroomPhone::Shown(store->GoldMiddleMenu));
}

TEST_F(Store, GoldBecomesSilverAndTheLabelWaitsForTheAnimation) {
  p_.Press("SilverTabButton");
  ASSERT_TRUE(p_.Press("SilverOffer_10"));
  // Index 0 is the first request since the phone's constructor emptied the log: taking the gold
  // comes before anything else asked of the backend.
  EXPECT_EQ(p_.phone.client->IndexOf("SubtractUserVirtualCurrency GD 10"), 0);
  EXPECT_EQ(p_.Gold(), 10);
  EXPECT_EQ(p_.Silver(), 2000);
  EXPECT_EQ(ShowroomPhone::Text(p_.ui().GoldCashDrop), "10");
  EXPECT_EQ(ShowroomPhone::Text(p_.ui().SilverCashAddition), "+1000");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().SilverCashAddition));
  // Only the 0.1 s of the tap has run. The gold label already shows 20 - 10 = 10, while the silver
  // balance is 1000 + 1000 = 2000 and its label still reads 1000.
  EXPECT_EQ(p_.inventory().GoldText->text, "10");
  EXPECT_EQ(p_.inventory().CashText->text, "1000");
  p_.phone.Run(1.0f);
  EXPECT_EQ(p_.inventory().CashText->text, "2000");
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().SilverCashAddition));
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().GoldCashDrop));
  EXPECT_EQ(p_.phone.StoredBalances().at("CH"), 2000);
}

TEST_F(Store, AnOfferDearerThanTheGoldShowsOnlyTheGoldPopup) {
  p_.Press("SilverTabButton");
  // Put up by hand, so that finding it still up afterwards shows the refusal did not touch the
  // silver popup.
  p_.ui().NotEnoughSilverPopup->SetActive(true);
  p_.Press("SilverOffer_25");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().NotEnoughGoldPopup));
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().NotEnoughSilverPopup));
  // A price of 25 against a balance of 20 is turned down on the phone itself, before any request
  // is made.
  EXPECT_TRUE(p_.phone.client->requests.empty());
}

TEST_F(Store, APackGrantsItsGoldThroughTheBackendWithTheAddition) {
  ASSERT_TRUE(p_.Press("GoldPack_120"));
  EXPECT_TRUE(p_.phone.Logged("Currency Given!!"));
  EXPECT_EQ(p_.phone.client->Count("AddUserVirtualCurrency GD 120"), 1u);
  // 20 + 120 = 140 must stand in the phone's balance, in the backend's and on the label before the
  // animation has ended; unlike bought silver, granted gold does not hold its label back.
  EXPECT_EQ(p_.Gold(), 140);
  EXPECT_EQ(p_.phone.StoredBalances().at("GD"), 140);
  EXPECT_EQ(p_.inventory().GoldText->text, "140");
  EXPECT_EQ(ShowroomPhone::Text(p_.ui().GoldCashAddition), "+120");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().GoldCashAddition));
  p_.phone.Run(1.0f);
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().GoldCashAddition));
  // A second grant plays the animation again from its start.
  p_.Press("GoldPack_50");
  EXPECT_EQ(ShowroomPhone::Text(p_.ui().GoldCashAddition), "+50");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().GoldCashAddition));
  EXPECT_EQ(p_.Gold(), 190);
}

TEST_F(Store, ARefusedGrantShowsNoGoldItDidNotGive) {
  // Makes the next such request fail. The starting 20 gold must then stay on both balance and
  // label, with no addition shown.
  p_.phone.client->FailNext("AddUserVirtualCurrency", BackendErrorCode::InternalError);
  p_.Press("GoldPack_300");
  EXPECT_EQ(p_.Gold(), 20);
  EXPECT_EQ(p_.inventory().GoldText->text, "20");
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().GoldCashAddition));
  EXPECT_TRUE(ShowroomPhone::Shown(p_.phone.backend().SomethingWentWrongPopup));
}

// Changing gold for silver in the store plays both of the shell's balance animations.
TEST_F(Store, TheDropAndAdditionAnimationsShowTheirAmounts) {
  ASSERT_TRUE(p_.Press("StoreButton"));
  ASSERT_TRUE(p_.Press("SilverTabButton"));
  ASSERT_TRUE(p_.Press("SilverOffer_10"));
  EXPECT_EQ(ShowroomPhone::Text(p_.ui().SilverCashAddition), "+1000");
  EXPECT_EQ(ShowroomPhone::Text(p_.ui().GoldCashDrop), "10");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().GoldCashDrop));
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().SilverCashAddition));
  p_.phone.Run(1.1f);  // the clips last a second
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().GoldCashDrop));
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().SilverCashAddition));
}

}  // namespace
}  // namespace dustup::testing
