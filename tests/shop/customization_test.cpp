/*
 * Drives the customization screen by pressing its buttons and checks the labels, the character's
 * clothes, the player's totals and what the backend stores. Tapping an entry only previews it,
 * buying makes it owned, and selecting it changes the totals and writes them to the backend. Tests
 * must follow that order, after opening the list that holds the entry. The last two tests cover
 * the lists of a female player and the outfit shown for an opponent.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "duel_net/participants_data.h"
#include "shop/customization_item.h"
#include "shop/inventory_records.h"
#include "tests/shop/showroom_world.h"

namespace dustup::testing {
namespace {

using PartType = item_records::CustomizationPartType;

// The customization screen of a new player (totals 1000 health, 200 damage).
class Customization : public ::testing::Test {
 protected:
  void SetUp() override { p_.OpenInventory(); }
  // A failed ASSERT inside a helper ends the helper and not the calling test, so the test still
  // runs on after a press that did not work.
  void Open(const std::string& slotButton) { ASSERT_TRUE(p_.Press(slotButton)); }
  void Tap(const std::string& itemId) { ASSERT_TRUE(p_.Press("Entry_" + itemId)); }
  // Looks the entry up by object name on every call and gives null when the open list has no such
  // entry. Callers that dereference the result rely on the list being open.
  CustomizationItem* Entry(const std::string& itemId) {
    engine::GameObject* entry = p_.phone.world().Find("Entry_" + itemId);
    return entry ? entry->GetComponent<CustomizationItem>() : nullptr;
  }

  // Must stay declared before p_: the phone is constructed with this backend, and members are
  // destroyed in reverse order, so the backend outlives the phone.
  EmbeddedBackend embedded_;
  ShowroomPhone p_{embedded_};
};

// One tap and the labels it must produce. The rise flag matters only when change is not empty.
struct PreviewCase {
  const char* slotButton;
  const char* item;
  const char* total;   // the label of the set the item changes
  const char* change;  // empty: no change box
  bool rise;
  friend void PrintTo(const PreviewCase& c, std::ostream* os) { *os << c.item; }
};

class Preview : public Customization, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(Preview, ShowsTheTotalAfterTheItemWithoutChangingIt) {
  const PreviewCase& c = GetParam();
  Open(c.slotButton);
  Tap(c.item);
  CustomizaionSelectionManager& screen = p_.screen();
  // Guns are previewed in the damage widgets and all other slots in the health widgets, so the
  // slot button decides which set is checked.
  const bool damage = std::string(c.slotButton) == "Inventory_GunsButton";
  const auto& total = damage ? screen.TotalDamageAmountText : screen.TotalHealthAmountText;
  const auto& box = damage ? screen.DifferenceOnTotalObjectDamage : screen.DifferenceOnTotalObject;
  EXPECT_EQ(total->text, c.total);
  const bool changes = std::string(c.change).size() > 0;
  EXPECT_EQ(ShowroomPhone::Shown(box), changes);
  if (changes) {
    const auto& label = damage ? screen.DifferenceDamageOnlyText : screen.DifferenceOnlyText;
    EXPECT_EQ(label->text, c.change);
    EXPECT_EQ(ShowroomPhone::Shown(damage ? screen.UpArrowDamage : screen.UpArrow), c.rise);
    EXPECT_EQ(ShowroomPhone::Shown(damage ? screen.DownArrowDamage : screen.DownArrow), !c.rise);
    // The total takes the colour of the arrow that is shown, and it is plain white when the item
    // makes no difference.
    EXPECT_EQ(total->color, c.rise ? screen.UpArrowColor : screen.DownArrowColor);
  } else {
    EXPECT_EQ(total->color, glm::vec4(1.0f));
  }
  // The preview lives in the labels alone: the inventory still reports the starting totals after
  // the tap.
  EXPECT_EQ(p_.inventory().GetTotalHealth(), 1000);
  EXPECT_EQ(p_.inventory().CurrentTotalDamage, 200);
  EXPECT_TRUE(Entry(c.item)->IsOutlined);
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().SelectionAndBuyButtonsParents));
}

// The new amount replaces the slot's old one and is not added to it. The sheriff hat has 400
// health in place of the default 250, so 1000 - 250 + 400 gives 1150 and a change of 150. The gold
// gun's 320 damage replaces 200, a change of 120. The bare hat and the bearded head leave the
// total at 1000, so no change box appears.
INSTANTIATE_TEST_SUITE_P(
    Items, Preview,
    ::testing::Values(PreviewCase{"HatsButton", "Male_Hat_Sheriff", "1150", "150", true},
                      PreviewCase{"HatsButton", "Male_Hat_None", "1000", "", false},
                      PreviewCase{"HeadsButton", "Male_Head_Bearded", "1000", "", false},
                      PreviewCase{"BootsButton", "Male_Boots_Spurs", "1100", "100", true},
                      PreviewCase{"Inventory_GunsButton", "gun_goldeagle", "320", "120", true}),
    [](const auto& tested) { return TestLabel(tested.param.item); });

TEST_F(Customization, AWeakerGunPreviewsAFallAndAnotherTapMovesTheOutline) {
  // A new player's 200 damage would make this gun a rise. Starting from 250, its 220 is a fall of
  // 30, which the label shows without a sign because the arrow gives the direction.
  p_.inventory().CurrentTotalDamage = 250;
  Open("Inventory_GunsButton");
  Tap("gun_navy");
  EXPECT_EQ(p_.screen().TotalDamageAmountText->text, "220");
  EXPECT_EQ(p_.screen().DifferenceDamageOnlyText->text, "30");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.screen().DownArrowDamage));
  EXPECT_EQ(p_.screen().TotalDamageAmountText->color, p_.screen().DownArrowColor);
  // The stand shows the tapped gun.
  EXPECT_EQ(p_.shop().ActiveGunAttributes->itemID, "gun_navy");
  Tap("gun_peacemaker");
  // A single entry is outlined at a time, and the screen's own record of it has to move together
  // with the flags on the entries.
  EXPECT_FALSE(Entry("gun_navy")->IsOutlined);
  EXPECT_TRUE(Entry("gun_peacemaker")->IsOutlined);
  EXPECT_EQ(p_.screen().GetOutlinedItem(), Entry("gun_peacemaker"));
}

TEST_F(Customization, TappingAPartTriesItOnAndShowsItsPrice) {
  Open("HatsButton");
  Tap("Male_Hat_Sheriff");
  EXPECT_EQ(p_.body().WornItem(PartType::Hats), "Male_Hat_Sheriff");
  const CustomizationItem* entry = Entry("Male_Hat_Sheriff");
  // The item is priced in gold, so the silver button stays hidden.
  EXPECT_TRUE(ShowroomPhone::Shown(entry->PurchaseGoldButton));
  EXPECT_FALSE(ShowroomPhone::Shown(entry->PurchaseSilverButton));
  EXPECT_EQ(entry->GoldPriceText->text, "30");
  EXPECT_EQ(entry->HealthAmountText->text, "400");
  // Not enough gold (20): the gold popup, and nothing asked of the backend.
  p_.Press("CustomizationBuyButton");
  EXPECT_TRUE(ShowroomPhone::Shown(p_.ui().NotEnoughGoldPopup));
  // The balance is checked on the phone first, so a purchase that cannot be paid never becomes a
  // request.
  EXPECT_EQ(p_.phone.client->Count("PurchaseItem Hats Male_Hat_Sheriff"), 0u);
  // Closing the list dresses nothing new and shows the plain totals again.
  p_.Press("BackFromCustomizationPartsButton");
  // Closing the list ends the preview, so the total falls back from the previewed 1150 to the real
  // 1000.
  EXPECT_EQ(p_.screen().TotalHealthAmountText->text, "1000");
  EXPECT_FALSE(ShowroomPhone::Shown(p_.screen().DifferenceOnTotalObject));
}

// Follows one hat through the whole path: purchase, selection, stored record, reopened list and
// duel data. Silver goes from 1000 to 200, and health becomes 1000 - 250 + 300 = 1050.
TEST_F(Customization, BuyingAndSelectingAHatStoresItAndTheNextDuelUsesTheNewHealth) {
  Open("HatsButton");
  Tap("Male_Hat_Cowboy");  // 800 silver, 300 health
  ASSERT_TRUE(p_.Press("CustomizationBuyButton"));
  EXPECT_TRUE(p_.phone.Logged("Purchase Item with ID: Male_Hat_Cowboy Catalog: Hats"));
  CustomizationItem* entry = Entry("Male_Hat_Cowboy");
  EXPECT_TRUE(entry->IsPurchased);
  EXPECT_TRUE(ShowroomPhone::Shown(entry->SelectButton));
  EXPECT_EQ(p_.Silver(), 200);
  ASSERT_TRUE(p_.Press("CustomizationSelectButton"));
  EXPECT_EQ(p_.inventory().GetTotalHealth(), 1050);
  // Selecting stores the per-part record under "HP" next to the plain totals and the hat's id.
  // They have to agree, so the test reads all four from the same moment.
  const auto stored = p_.phone.StoredData({"HP", "Health", "Damage", "CHID"});
  EXPECT_EQ(stored.at("CHID"), "Male_Hat_Cowboy");
  EXPECT_EQ(stored.at("Health"), "1050");
  EXPECT_EQ(stored.at("Damage"), "200");
  const auto hp = inventory_records::ParseHealthPoints(stored.at("HP"));
  ASSERT_TRUE(hp);
  // Only the hat's amount moves to 300. The shirt keeps its default 250, which shows that the
  // other slots are written back unchanged.
  EXPECT_EQ(hp->HatsAmount, 300);
  EXPECT_EQ(hp->ShirtsAmount, 250);
  EXPECT_EQ(p_.screen().TotalHealthAmountText->text, "1050");
  // After selection 1050 is the real total and no longer a preview, so the label is white again.
  EXPECT_EQ(p_.screen().TotalHealthAmountText->color, glm::vec4(1.0f));
  EXPECT_TRUE(ShowroomPhone::Shown(entry->SelectedButton));
  EXPECT_EQ(p_.inventory().CurrentSelectedHat->itemID, "Male_Hat_Cowboy");
  EXPECT_EQ(p_.body().WornItem(PartType::Hats), "Male_Hat_Cowboy");
  // Reopening the list shows the new hat as the selected one.
  Open("BackFromCustomizationPartsButton");
  Open("HatsButton");
  // The list is built anew on opening, so this checks that the selection is found again from the
  // inventory and not from a flag on the old entry.
  EXPECT_TRUE(Entry("Male_Hat_Cowboy")->IsSelected);
  EXPECT_FALSE(Entry("Male_Hat_None")->IsSelected);
  // The duel's participant takes the new totals.
  p_.phone.backend().FillLocalParticipantData();
  EXPECT_EQ(ParticipantsData::instance()->LocalPlayer.TotalHealth, 1050);
  EXPECT_EQ(ParticipantsData::instance()->LocalPlayer.Hat->itemID, "Male_Hat_Cowboy");
}

TEST_F(Customization, SelectingAGunSetsTheDamageAndTheNextStartReadsTheStoredTotals) {
  Open("StoreButton");
  Open("SilverTabButton");
  // A new player's 1000 silver does not cover the gun's 1500, so the test buys silver first. The
  // labels on these lines give the amounts.
  Open("SilverOffer_10");  // 2000 silver
  Open("BackFromStoreButton");
  Open("Inventory_GunsButton");
  Tap("gun_navy");  // 1500 silver, 220 damage
  ASSERT_TRUE(p_.Press("CustomizationBuyButton"));
  ASSERT_TRUE(Entry("gun_navy")->IsPurchased);
  ASSERT_TRUE(p_.Press("CustomizationSelectButton"));
  EXPECT_EQ(p_.inventory().CurrentTotalDamage, 220);
  EXPECT_EQ(p_.inventory().CurrentSelectedGun->itemID, "gun_navy");
  EXPECT_EQ(ShowroomPhone::NameOf(p_.shop().HandGun()), "gun_navy");
  const auto stored = p_.phone.StoredData({"CGID", "Damage"});
  EXPECT_EQ(stored.at("CGID"), "gun_navy");
  EXPECT_EQ(stored.at("Damage"), "220");

  // The same player on the phone's next start.
  ShowroomPhone again(embedded_, "", "phone-1");
  // The second phone shares only the backend with the first, so the gun and its damage must come
  // back from the stored data.
  EXPECT_EQ(again.inventory().CurrentTotalDamage, 220);
  EXPECT_EQ(again.inventory().CurrentSelectedGun->itemID, "gun_navy");
  EXPECT_EQ(ShowroomPhone::NameOf(again.shop().HandGun()), "gun_navy");
}

TEST(FemaleCustomization, ListsOnlyTheFemaleParts) {
  EmbeddedBackend embedded;
  ShowroomPhone p(embedded, "FemaleCharacterButton");
  p.OpenInventory();
  EXPECT_EQ(ShopData::instance()->CurrentSelectedGender, item_records::CutomizaionGender::Female);
  ASSERT_TRUE(p.Press("HatsButton"));
  std::vector<std::string> ids;
  for (const auto& entry : ShopData::instance()->CustomizaionsItemsList) {
    ids.push_back(entry->GetComponent<CustomizationItem>()->ItemID);
  }
  // Compares ids in list order, so a male part, a missing part or a changed catalog order would
  // each fail here.
  EXPECT_EQ(ids, (std::vector<std::string>{"Female_Hat_None", "Female_Hat_Sunhat", "Female_Hat_Cowgirl", "Female_Hat_Feather"}));
  EXPECT_EQ(p.body().WornItem(PartType::Shirts), "Female_Shirt_White");
  ASSERT_TRUE(p.Press("Entry_Female_Hat_Sunhat"));
  EXPECT_EQ(p.body().WornItem(PartType::Hats), "Female_Hat_Sunhat");
}

TEST(VersusScreen, TheOpponentWearsExactlyTheOutfitItSent) {
  EmbeddedBackend embedded;
  ShowroomPhone p(embedded);
  ParticipantsData& participants = *ParticipantsData::instance();
  // The opponent is female while the local player is male, and none of the five parts is a
  // default. Clothes taken from the wrong player or left at a default would show up.
  participants.FillOtherPlayerData("other", "Rival", "character_mustachebrown", "gun_navy", 1, 2, 0.0f, 10, 1,
                                   "Female_Hat_Feather", "Female_Head_Painted", "Female_Shirt_Corset",
                                   "Female_Pants_Riding", "Female_Boots_Laced", 1200, 220, "Female");
  ASSERT_TRUE(participants.OpponentCharacterPrefab);
  auto* parts = participants.OpponentCharacterPrefab->GetComponentInChildren<CharacterPartsManager>(true);
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->WornItem(PartType::Hats), "Female_Hat_Feather");
  EXPECT_EQ(parts->WornItem(PartType::Heads), "Female_Head_Painted");
  EXPECT_EQ(parts->WornItem(PartType::Shirts), "Female_Shirt_Corset");
  EXPECT_EQ(parts->WornItem(PartType::Pants), "Female_Pants_Riding");
  EXPECT_EQ(parts->WornItem(PartType::Boots), "Female_Boots_Laced");
  // The player's own showroom character keeps the player's clothes and lists.
  EXPECT_EQ(p.body().WornItem(PartType::Hats), "Male_Hat_None");
  EXPECT_EQ(ShopData::instance()->CurrentSelectedGender, item_records::CutomizaionGender::Male);
}

}  // namespace
}  // namespace dustup::testing
