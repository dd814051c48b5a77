#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "duel_net/participants_data.h"
#include "tests/shop/showroom_world.h"

namespace dustup::testing {
namespace {

using platform::BackendErrorCode;

// The gun carousel of a new male player: five catalog guns, the free revolver his own.
class GunCarousel : public ::testing::Test {
 protected:
  void SetUp() override {
    p_.OpenInventory();
    ASSERT_TRUE(p_.Press("Inventory_GunsButton"));
  }
  // Five presses are enough to pass all five guns once, so an unknown id ends in the assertion and
  // not in an endless loop. The loop stops early when the gun is reached, and makes no press if it
  // is already shown.
  void GoTo(const std::string& gunId) {
    for (int i = 0; i < 5 && p_.shop().ActiveGunAttributes->itemID != gunId; ++i) p_.Press("Inventory_NextButton");
    ASSERT_EQ(p_.shop().ActiveGunAttributes->itemID, gunId);
  }

  EmbeddedBackend embedded_;
  ShowroomPhone p_{embedded_};
};

TEST_F(GunCarousel, WrapsAtBothEnds) {
  EXPECT_EQ(p_.shop().ActiveGunAttributes->itemID, "gun_rsilver");
  EXPECT_EQ(ShowroomPhone::NameOf(p_.shop().activeGunItem), "gun_rsilver");
  p_.Press("Inventory_PreviousButton");
  // One step back from index 0 leads to 4, the last of five guns, and the next step forward
  // returns to 0.
  EXPECT_EQ(p_.shop().ItemIndexOfGuns(), 4);
  EXPECT_EQ(ShowroomPhone::NameOf(p_.shop().activeGunItem), "gun_goldeagle");
  p_.Press("Inventory_NextButton");
  EXPECT_EQ(p_.shop().ItemIndexOfGuns(), 0);
  EXPECT_EQ(ShowroomPhone::NameOf(p_.shop().activeGunItem), "gun_rsilver");
  // One copy on the stand at a time.
  std::size_t onStand = 0;
  for (const char* id : {"gun_rsilver", "gun_goldeagle"}) {
    // A gun on the stand has no parent, whereas one attached to the character does, so the parent
    // check keeps attached guns of the same name out of the count.
    if (auto* gun = p_.phone.world().Find(id); gun && gun->transform().Parent() == nullptr) ++onStand;
  }
  EXPECT_EQ(onStand, 1u);
}

struct ButtonCase {
  const char* gun;
  const char* shownButton;
  const char* priceLabel;  // empty: no price shown
  const char* price;
  friend void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.gun; }
};

class CarouselButtons : public GunCarousel, public ::testing::WithParamInterface<ButtonCase> {};

// The four buttons exclude each other: an owned and selected gun shows "Selected", and an unowned
// one shows the buy button of its currency. Checking all four names catches a button left over
// from the gun shown before.
TEST_P(CarouselButtons, FollowOwnershipPriceAndCurrency) {
  GoTo(GetParam().gun);
  UIManager& ui = p_.ui();
  const std::pair<const char*, engine::Ref<engine::GameObject>> buttons[] = {
      {"GoldBuyButton", ui.GoldBuyButton}, {"CashBuyButton", ui.CashBuyButton},
      {"SelectButton", ui.SelectButton}, {"SelectedButton", ui.SelectedButton}};
  for (const auto& [name, object] : buttons) {
    EXPECT_EQ(ShowroomPhone::Shown(object), std::string(name) == GetParam().shownButton) << name;
  }
  const std::string label = GetParam().priceLabel;
  // A case with an empty label name matches neither branch, so no price is checked for a gun that
  // is already owned.
  if (label == "GoldPriceText") {
    EXPECT_EQ(ui.GoldPriceText->text, GetParam().price);
  } else if (label == "CashPriceText") {
    EXPECT_EQ(ui.CashPriceText->text, GetParam().price);
  }
}

INSTANTIATE_TEST_SUITE_P(Guns, CarouselButtons,
                         ::testing::Values(ButtonCase{"gun_rsilver", "SelectedButton", "", ""},
                                           ButtonCase{"gun_navy", "CashBuyButton", "CashPriceText", "1500"},
                                           ButtonCase{"gun_schofield", "GoldBuyButton", "GoldPriceText", "40"}),
                         [](const auto& tested) { return TestLabel(tested.param.gun); });

TEST_F(GunCarousel, NotEnoughShowsThePopupOfTheCurrencyAndSendsNothing) {
  GoTo("gun_navy");  // 1500 silver against 1000
  p_.Press("CashBuyButton");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().NotEnoughSilverPopup));
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().NotEnoughGoldPopup));
  GoTo("gun_schofield");  // 40 gold against 20
  p_.Press("GoldBuyButton");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().NotEnoughGoldPopup));
  // Opening the gold popup must also close the silver one left from the first attempt.
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().NotEnoughSilverPopup));
  EXPECT_EQ(p_.phone.LogCount("Not Enough Currency"), 2u);
  // Counts are unsigned, so a sum of zero means that neither purchase was sent.
  EXPECT_EQ(p_.phone.client->Count("PurchaseItem guns gun_navy") + p_.phone.client->Count("PurchaseItem guns gun_schofield"), 0u);
}

TEST_F(GunCarousel, ANegativeBalanceNeverSuffices) {
  // Compared as unsigned, -1 would be the largest balance there is.
  p_.inventory().ModifyCurrencies(-1, 20, true);
  GoTo("gun_navy");
  p_.Press("CashBuyButton");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().NotEnoughSilverPopup));
  EXPECT_EQ(p_.phone.client->Count("PurchaseItem guns gun_navy"), 0u);
}

// Silver goes 1000 + 1000 - 1500 = 500. The buying part checks ownership and balances, and the
// selecting part checks the stored id, the damage and the gun in the hand.
TEST_F(GunCarousel, ABoughtGunIsOwnedAndItsSelectionIsStored) {
  ASSERT_TRUE(p_.Press("StoreButton"));
  p_.Press("SilverTabButton");
  p_.Press("SilverOffer_10");  // 1000 more silver for 10 gold
  ASSERT_EQ(p_.Silver(), 2000);
  p_.Press("BackFromStoreButton");
  GoTo("gun_navy");
  ASSERT_TRUE(p_.Press("CashBuyButton"));
  EXPECT_EQ(p_.phone.client->Count("PurchaseItem guns gun_navy"), 1u);
  EXPECT_TRUE(p_.shop().ActiveGunAttributes->IsPurchased);
  EXPECT_EQ(p_.Silver(), 500);
  // The phone's balance and the backend's are read separately, because the phone could show the
  // right number while the stored one differs.
  EXPECT_EQ(p_.phone.StoredBalances().at("CH"), 500);
  EXPECT_EQ(ShowroomPhone::Text(p_.ui().SilverCashDrop), "1500");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().SelectButton));
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().CashBuyButton));
  // Compares the records themselves: the owned gun is the catalog's own object and not a copy, so
  // later marks on it are seen in both places.
  EXPECT_EQ(p_.inventory().PurchasedGuns.back(), p_.shop().ActiveGunAttributes);

  ASSERT_TRUE(p_.Press("SelectButton"));
  EXPECT_EQ(p_.phone.StoredData({"CGID"}).at("CGID"), "gun_navy");
  EXPECT_EQ(p_.inventory().CurrentSelectedGun->itemID, "gun_navy");
  EXPECT_EQ(p_.inventory().SelectedGunIndex, 1);
  // The next duel fires with the chosen gun's damage.
  EXPECT_EQ(p_.inventory().CurrentTotalDamage, 220);
  EXPECT_EQ(p_.phone.StoredData({"Damage"}).at("Damage"), "220");
  // Selecting the new gun has to clear the mark on the old one, or two guns would count as
  // selected.
  EXPECT_FALSE(ShopData::instance()->GunsObjects[0]->IsSelected);
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().SelectedButton));
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().SelectButton));
  EXPECT_EQ(ShowroomPhone::NameOf(p_.shop().HandGun()), "gun_navy");
}

TEST_F(GunCarousel, ARefusedPurchaseChangesNothingOnThePhone) {
  // The phone believes it has 5000, so its own check lets the 1500 purchase through and a request
  // is sent. The backend holds 1000 and refuses, which is the only way to reach the failure path
  // here.
  p_.inventory().ModifyCurrencies(5000, 20, true);  // the backend still holds 1000
  GoTo("gun_navy");
  p_.Press("CashBuyButton");
  EXPECT_EQ(p_.phone.client->Count("PurchaseItem guns gun_navy"), 1u);
  EXPECT_TRUE(p_.phone.LoggedPrefix("PurchaseItemFailed: "));
  EXPECT_FALSE(p_.shop().ActiveGunAttributes->IsPurchased);
  // Nothing is deducted ahead of the answer, so the balance is still 5000, and the loading cover
  // must be gone so the player can go on.
  EXPECT_EQ(p_.Silver(), 5000);
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().CashBuyButton));
  EXPECT_FALSE(ShowroomPhone::Shown(p_.ui().SemiFullLoading));
  // The empty test comes first because back() on an empty vector is undefined.
  EXPECT_TRUE(p_.inventory().PurchasedGuns.empty() || p_.inventory().PurchasedGuns.back()->itemID != "gun_navy");
}

TEST_F(GunCarousel, TheCharacterHoldsTheSelectedGunWhateverIsOnTheStand) {
  GoTo("gun_schofield");
  EXPECT_EQ(ShowroomPhone::NameOf(p_.shop().HandGun()), "gun_rsilver");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.shop().HandGun()));
  // The holster copy follows the browsed gun but stays hidden, so it must not be taken for the
  // selected one.
  EXPECT_EQ(ShowroomPhone::NameOf(p_.shop().HolsterGun()), "gun_schofield");
  EXPECT_FALSE(ShowroomPhone::Shown(p_.shop().HolsterGun()));
  // Leaving the inventory puts the player's own gun back on the stand.
  p_.Press("BackFromInventoryButton");
  EXPECT_EQ(p_.shop().ActiveGunAttributes->itemID, "gun_rsilver");
}

TEST(Showroom, TheCameraEasesToAViewAndAShortMoveDoesNotRun) {
  EmbeddedBackend embedded;
  ShowroomPhone p(embedded);
  p.OpenInventory();
  engine::Camera* camera = engine::Camera::Main(p.phone.world());
  const engine::Vector3 start = camera->transform().Position();
  p.Press("Inventory_GunsButton");
  EXPECT_TRUE(p.shop().CameraIsMoving());
  p.phone.Run(3.0f);
  EXPECT_FALSE(p.shop().CameraIsMoving());
  const engine::Vector3 spot = p.shop().CameraGunPos->transform().Position();
  // The camera eases towards its spot, so the test asks for less than half the starting distance
  // and not for an exact arrival.
  EXPECT_LT(glm::distance(camera->transform().Position(), spot), glm::distance(start, spot) * 0.5f);
  // A camera already this close to the hat's spot stays where it is.
  p.Press("Inventory_CharactersButton");
  // Puts the camera 0.2 units beside the hat's spot, a move short enough to be skipped. The exact
  // comparison at the end would fail on even a small drift.
  const engine::Vector3 nearHat = p.shop().CameraHatPos->transform().Position() + engine::Vector3(0.2f, 0.0f, 0.0f);
  camera->transform().SetPosition(nearHat);
  ASSERT_TRUE(p.Press("HatsButton"));
  p.phone.Run(1.0f);
  EXPECT_EQ(camera->transform().Position(), nearHat);
}

// A finger dragged across the screen, one step a frame, as a player turns the showroom.
void Drag(ShowroomPhone& p, float fromX, float toX, int steps = 10) {
  engine::Input& input = p.phone.world().input();
  for (int i = 0; i <= steps; ++i) {
    input.PointerDown({fromX + (toX - fromX) * static_cast<float>(i) / static_cast<float>(steps), 900.0f});
    p.phone.world().Advance(1.0f / 60.0f, 1.0f / 60.0f);
  }
  input.PointerUp();
  p.phone.Run(0.1f);
}

TEST(ShowroomDrag, OrbitsTheCameraRoundTheCharacterAndTurnsTheGunOnItsStand) {
  EmbeddedBackend embedded;
  ShowroomPhone p(embedded);
  p.OpenInventory();
  p.phone.Run(2.0f);  // the camera's way to the character
  engine::Transform& eye = engine::Camera::Main(p.phone.world())->transform();
  const engine::Vector3 centre = p.shop().activeCharacterItem->transform().Position();
  const engine::Vector3 before = eye.Position();
  const engine::Quaternion gunBefore = p.shop().activeGunItem->transform().Rotation();
  Drag(p, 300.0f, 700.0f);
  // 400 pixels at 0.005 × 20 degrees a pixel: the camera went 40 degrees round, as far
  // from the character as before, and the gun stayed as it was.
  EXPECT_NEAR(glm::distance(eye.Position(), centre), glm::distance(before, centre), 1e-3f);
  const engine::Vector3 a = before - centre, b = eye.Position() - centre;
  const float turned = std::atan2(a.x * b.z - a.z * b.x, a.x * b.x + a.z * b.z) / engine::math::kDeg2Rad;
  EXPECT_NEAR(std::fabs(turned), 40.0f, 0.5f);
  EXPECT_TRUE(p.shop().activeGunItem->transform().Rotation() == gunBefore);

  ASSERT_TRUE(p.Press("Inventory_GunsButton"));
  p.phone.Run(2.0f);
  engine::Transform& gun = p.shop().activeGunItem->transform();
  const engine::Vector3 gunPlace = gun.Position();
  const float heading = gun.EulerAngles().y;
  const engine::Vector3 eyeAtStand = eye.Position();
  Drag(p, 700.0f, 300.0f);
  // 400 pixels at 0.005 degrees a pixel, about the downward axis, in place.
  float change = gun.EulerAngles().y - heading;
  if (change > 180.0f) change -= 360.0f;
  if (change < -180.0f) change += 360.0f;
  EXPECT_NEAR(change, 2.0f, 0.05f);
  EXPECT_EQ(gun.Position(), gunPlace);
  EXPECT_EQ(eye.Position(), eyeAtStand);
}

}  // namespace
}  // namespace dustup::testing
