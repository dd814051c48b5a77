#include "scenes/ui_layout.h"

#include <array>
#include <deque>
#include <string>
#include <utility>

namespace dustup::scenes {

namespace {

using engine::Vector2;

// The game's palette: dark weathered wood for the boards, leather for the buttons,
// parchment for the fields, the night before a duel for the curtains.
const glm::vec4 kBoard{0.3f, 0.19f, 0.1f, 0.97f};
const glm::vec4 kScreen{0.24f, 0.15f, 0.08f, 0.98f};
const glm::vec4 kBar{0.18f, 0.11f, 0.06f, 0.9f};
const glm::vec4 kButton{0.62f, 0.32f, 0.14f, 1.0f};
const glm::vec4 kBigButton{0.72f, 0.22f, 0.1f, 1.0f};
const glm::vec4 kField{0.96f, 0.92f, 0.82f, 1.0f};
const glm::vec4 kCurtain{0.1f, 0.07f, 0.05f, 0.97f};
const glm::vec4 kRow{0.4f, 0.27f, 0.15f, 0.9f};
const glm::vec4 kMark{0.95f, 0.74f, 0.2f, 1.0f};
const glm::vec4 kClear{0.0f};

// Names made here for rows of lists live as long as the table.
std::string_view Keep(std::string name) {
  static std::deque<std::string> names;
  names.push_back(std::move(name));
  return names.back();
}

UiLayout Button(std::string_view name, float x, float y, float w, float h, float text = 44.0f) {
  return WithFill(At(name, x, y, w, h, text), kButton);
}

// A popup: a board over the dimmed menu, with its title along the top.
UiLayout Popup(std::string_view name, float y, float h, std::string_view title) {
  UiLayout popup = WithFill(At(name, 90.0f, y, 900.0f, h), kBoard, true);
  popup.captionText = title;
  return popup;
}

// A screen over the whole menu, which hides the menu's buttons while it is open.
UiLayout Screen(std::string_view name, std::string_view title = {}) {
  UiLayout screen = WithFill(Stretched(name), kScreen, true);
  screen.captionText = title;
  return screen;
}

UiLayout Titled(UiLayout layout, std::string_view title) {
  layout.captionText = title;
  return layout;
}

UiLayout OwnPlace(UiLayout layout) {
  layout.ownPlace = true;
  return layout;
}

// The corner button that leaves a screen or popup.
UiLayout Corner(std::string_view name) { return Button(name, 660.0f, 20.0f, 220.0f, 90.0f, 40.0f); }
UiLayout BackCorner(std::string_view name) { return Button(name, 20.0f, 140.0f, 170.0f, 100.0f, 40.0f); }

void AddStart(std::vector<UiLayout>& table) {
  table.push_back(WithoutCaption(WithFill(Stretched("WelcomeCanvas"), kCurtain, true)));
  table.push_back(At("WelcomeTitleText", 60.0f, 480.0f, 960.0f, 160.0f, 84.0f));
  table.push_back(At("WelcomeBodyText", 60.0f, 680.0f, 960.0f, 420.0f, 50.0f));
  table.push_back(WithFill(At("BeginTutorialButton", 240.0f, 1250.0f, 600.0f, 160.0f, 56.0f), kBigButton));
  table.push_back(Popup("DisplayNamePopup", 520.0f, 760.0f, "What do they call you, stranger?"));
  table.push_back(At("NickNameText", 40.0f, 130.0f, 820.0f, 90.0f));
  table.push_back(WithFill(At("NickNameInput", 40.0f, 260.0f, 820.0f, 130.0f, 56.0f), kField));
  table.push_back(Button("SubmitDisplayNameButton", 200.0f, 560.0f, 500.0f, 140.0f, 52.0f));
  table.push_back(WithFill(At("DisplayNameErrorPopup", 40.0f, 120.0f, 820.0f, 560.0f), kBoard, true));
  table.push_back(At("DisplayNameLengthError", 40.0f, 100.0f, 740.0f, 200.0f, 48.0f));
  table.push_back(At("DisplayNameExistError", 40.0f, 100.0f, 740.0f, 200.0f, 48.0f));
  table.push_back(Button("CloseDisplayNameErrorPopup", 220.0f, 380.0f, 380.0f, 120.0f));
  table.push_back(Popup("ChooseCharacterPopup", 500.0f, 820.0f, "Choose your fighter"));
  table.push_back(Button("MaleCharacterButton", 40.0f, 170.0f, 390.0f, 560.0f, 52.0f));
  table.push_back(Button("FemaleCharacterButton", 470.0f, 170.0f, 390.0f, 560.0f, 52.0f));
  table.push_back(Popup("TitleNewsPopup", 380.0f, 1100.0f, {}));
  table.push_back(At("TitleNewsTitleText", 40.0f, 40.0f, 820.0f, 140.0f, 64.0f));
  table.push_back(At("TitleNewsBodyText", 40.0f, 200.0f, 820.0f, 760.0f, 42.0f));
  UiLayout tip = WithFill(At("UITutorial", 140.0f, 1470.0f, 800.0f, 140.0f, 40.0f), kBar);
  tip.captionText = "Press Play to choose your first duel";
  table.push_back(tip);
}

// The menu itself: the balances along the top, the consent under them, the menu's
// buttons down both sides of the fighter, Play in the middle of the lower bar.
void AddMenu(std::vector<UiLayout>& table) {
  table.push_back(WithoutCaption(WithFill(Stretched("Loading"), kCurtain, true)));
  table.push_back(WithoutCaption(WithFill(Stretched("SemiFullLoading"), {0.0f, 0.0f, 0.0f, 0.5f}, true)));
  table.push_back(WithoutCaption(Stretched("MainMenu")));
  table.push_back(WithFill(At("Balances", 0.0f, 0.0f, 1080.0f, 120.0f), kBar));
  table.push_back(At("CashCountText", 40.0f, 20.0f, 460.0f, 80.0f, 52.0f));
  table.push_back(At("GoldCountText", 580.0f, 20.0f, 460.0f, 80.0f, 52.0f));
  for (std::string_view drop : {"SilverCashDrop", "SilverCashAddition"}) table.push_back(At(drop, 40.0f, 130.0f, 460.0f, 70.0f));
  for (std::string_view drop : {"GoldCashDrop", "GoldCashAddition"}) table.push_back(At(drop, 580.0f, 130.0f, 460.0f, 70.0f));
  table.push_back(At("OnlinePlayersText", 700.0f, 1570.0f, 360.0f, 60.0f, 32.0f));
  for (std::string_view hidden : {"NoEdgeMenu", "GDPRConsent", "CustomRoomCreateionPopup", "PushDiagnosticLabel",
                                  "StoreDimmer", "ChatDimmer", "ChatEditedText", "GDPRStatusText"}) {
    table.push_back(Hidden(hidden));
  }
  UiLayout consent = WithFill(At("GDPRPanel", 0.0f, 130.0f, 1080.0f, 220.0f, 34.0f), kBar);
  consent.captionText = "We keep your duels and progress on our server. Do you agree?";
  table.push_back(consent);
  table.push_back(Button("PolicyLinkButton", 60.0f, 115.0f, 460.0f, 90.0f, 36.0f));
  table.push_back(Button("AcceptPolicyButton", 560.0f, 115.0f, 460.0f, 90.0f, 36.0f));
  constexpr std::array<std::string_view, 7> kLeft{"SocialButton",        "LeaderboardButton", "MyProfileButton",
                                                  "SettingsButton",      "OnlineRoomsButton", "PrivacyPolicyButton",
                                                  "FollowUsButton"};
  for (std::size_t i = 0; i < kLeft.size(); ++i) {
    table.push_back(Button(kLeft[i], 30.0f, 380.0f + 135.0f * static_cast<float>(i), 280.0f, 110.0f, 40.0f));
  }
  constexpr std::array<std::string_view, 5> kRight{"InventoryButton", "StoreButton", "MissionsButton", "SpinnerButton",
                                                   "ChatOpenButton"};
  for (std::size_t i = 0; i < kRight.size(); ++i) {
    table.push_back(Button(kRight[i], 770.0f, 380.0f + 135.0f * static_cast<float>(i), 280.0f, 110.0f, 40.0f));
  }
  table.push_back(At("MissionsBadge", 1000.0f, 650.0f, 60.0f, 60.0f, 36.0f));
  table.push_back(At("ChatBadge", 1000.0f, 930.0f, 60.0f, 60.0f, 36.0f));
  table.push_back(At("FreeGiftObject", 770.0f, 1080.0f, 280.0f, 60.0f, 34.0f));
  table.push_back(WithFill(At("SpinnerLocked", 770.0f, 1150.0f, 280.0f, 70.0f, 32.0f), kBar));
  table.push_back(Stretched("TimerText"));
  table.push_back(At("ItemDisplayNameText", 190.0f, 1420.0f, 700.0f, 90.0f, 52.0f));
  table.push_back(WithFill(At("LowerMenu", 0.0f, 1640.0f, 1080.0f, 280.0f), kBar));
  table.push_back(WithFill(At("PlayButton", 290.0f, 1680.0f, 500.0f, 180.0f, 72.0f), kBigButton));
  table.push_back(WithFill(At("CancelMatchButton", 290.0f, 1700.0f, 500.0f, 150.0f, 52.0f), kButton));
  table.push_back(At("MatchSpecsText", 40.0f, 1540.0f, 1000.0f, 120.0f, 44.0f));
  table.push_back(WithFill(At("MissionSideBanner", 140.0f, 1450.0f, 800.0f, 170.0f), kBoard));
  table.push_back(At("MissionTitle", 20.0f, 10.0f, 760.0f, 70.0f, 44.0f));
  table.push_back(At("DescEnglish", 20.0f, 90.0f, 760.0f, 70.0f, 36.0f));
  table.push_back(At("DescArabic", 20.0f, 90.0f, 760.0f, 70.0f, 36.0f));
}

void AddLobby(std::vector<UiLayout>& table) {
  table.push_back(Popup("MainLobbySelection", 520.0f, 760.0f, {}));
  table.push_back(At("LobbyTitle", 40.0f, 30.0f, 600.0f, 100.0f, 56.0f));
  table.push_back(Corner("CloseLobbyButton"));
  table.push_back(WithFill(At("QuickChallengeButton", 100.0f, 200.0f, 700.0f, 190.0f, 60.0f), kBigButton));
  table.push_back(Button("MultiplayerButton", 100.0f, 450.0f, 700.0f, 170.0f, 52.0f));
  table.push_back(Popup("ChallengeModes", 360.0f, 1200.0f, "Choose a mode"));
  table.push_back(Corner("CloseModesButton"));
  // Two cards side by side: the newcomers' duel and the pros'; the quick duel's terms below.
  struct Card {
    std::string_view fees, feesSilver, feesGold, reward, rewardSilver, rewardGold, rounds, button;
    float x;
  };
  const Card cards[] = {{"NewbieFeesText", "NewbieFeesSilverIcon", "NewbieFeesGoldIcon", "NewbieRewardText",
                         "NewbieRewardSilverIcon", "NewbieRewardGoldIcon", "NewbieRoundsText", "NewbieChallengeButton", 40.0f},
                        {"ProFeesText", "ProFeesSilverIcon", "ProFeesGoldIcon", "ProRewardText", "ProRewardSilverIcon",
                         "ProRewardGoldIcon", "ProRoundsText", "ProChallengeButton", 460.0f}};
  for (const Card& c : cards) {
    table.push_back(Button(c.button, c.x, 150.0f, 400.0f, 150.0f, 48.0f));
    table.push_back(At(c.feesSilver, c.x, 340.0f, 90.0f, 90.0f));
    table.push_back(At(c.feesGold, c.x, 340.0f, 90.0f, 90.0f));
    table.push_back(At(c.fees, c.x + 100.0f, 340.0f, 300.0f, 90.0f, 40.0f));
    table.push_back(At(c.rewardSilver, c.x, 460.0f, 90.0f, 90.0f));
    table.push_back(At(c.rewardGold, c.x, 460.0f, 90.0f, 90.0f));
    table.push_back(At(c.reward, c.x + 100.0f, 460.0f, 300.0f, 90.0f, 40.0f));
    table.push_back(At(c.rounds, c.x, 580.0f, 400.0f, 90.0f, 40.0f));
  }
  table.push_back(Titled(WithFill(At("NoCrosshairText", 40.0f, 700.0f, 820.0f, 90.0f, 36.0f), kClear), {}));
  table.push_back(At("RockeyFeesSilverIcon", 40.0f, 860.0f, 90.0f, 90.0f));
  table.push_back(At("RockeyFeesGoldIcon", 40.0f, 860.0f, 90.0f, 90.0f));
  table.push_back(At("RockeyFeesText", 140.0f, 860.0f, 300.0f, 90.0f, 40.0f));
  table.push_back(At("RockeyRewardSilverIcon", 460.0f, 860.0f, 90.0f, 90.0f));
  table.push_back(At("RockeyRewardGoldIcon", 460.0f, 860.0f, 90.0f, 90.0f));
  table.push_back(At("RockeyRewardText", 560.0f, 860.0f, 300.0f, 90.0f, 40.0f));
  table.push_back(At("RookieRoundsText", 40.0f, 980.0f, 820.0f, 90.0f, 40.0f));
}

void AddRooms(std::vector<UiLayout>& table) {
  table.push_back(Popup("RoomsSelection", 300.0f, 1260.0f, "Rooms"));
  table.push_back(Button("BackFromRoomsSelection", 20.0f, 20.0f, 200.0f, 90.0f, 40.0f));
  table.push_back(At("RoomsListContent", 30.0f, 130.0f, 840.0f, 940.0f));
  table.push_back(WithFill(At("NoRoomsAvailable", 30.0f, 130.0f, 840.0f, 940.0f, 44.0f), kClear));
  table.back().captionText = "No rooms are open yet";
  table.push_back(Button("NoRoomsCreateRoomButton", 170.0f, 420.0f, 500.0f, 140.0f, 48.0f));
  table.push_back(Button("FooterCreateRoomButton", 30.0f, 1110.0f, 400.0f, 120.0f, 40.0f));
  table.push_back(Button("RefreshRoomsButton", 470.0f, 1110.0f, 400.0f, 120.0f, 40.0f));
  table.push_back(Titled(WithFill(Stretched("RoomsSelectionLoading"), kCurtain, true), "Looking for rooms..."));
  table.push_back(Popup("RoomDoesNotExist", 700.0f, 400.0f, "That room is gone"));
  table.push_back(Popup("RoomIsFullPopup", 700.0f, 400.0f, "That room is full"));
  table.push_back(Popup("FriendlyTimeoutPopup", 700.0f, 400.0f, "Your friend did not answer"));
  // A room of the list: its name, terms and the way in.
  for (std::string_view row : {"CustomRoomRow*"}) {
    table.push_back(At(Keep(std::string(row) + "/NameText"), 20.0f, 0.0f, 300.0f, 130.0f, 40.0f));
    table.push_back(At(Keep(std::string(row) + "/FeesText"), 330.0f, 0.0f, 160.0f, 65.0f, 32.0f));
    table.push_back(At(Keep(std::string(row) + "/RewardText"), 330.0f, 65.0f, 160.0f, 65.0f, 32.0f));
    table.push_back(At(Keep(std::string(row) + "/RoundsText"), 500.0f, 0.0f, 120.0f, 130.0f, 32.0f));
    table.push_back(Button(Keep(std::string(row) + "/JoinButton"), 640.0f, 15.0f, 180.0f, 100.0f, 40.0f));
  }
  table.push_back(Popup("RoomCreation", 340.0f, 1160.0f, "Open a room"));
  table.push_back(Button("BackButtonFromRoomsCreation", 20.0f, 20.0f, 200.0f, 90.0f, 40.0f));
  table.push_back(At("CurrencySilverIcon", 60.0f, 150.0f, 110.0f, 110.0f));
  table.push_back(At("CurrencyGoldIcon", 60.0f, 150.0f, 110.0f, 110.0f));
  table.push_back(Button("CurrencyToggleButton", 200.0f, 150.0f, 640.0f, 110.0f));
  table.push_back(Button("FeesDecreaseButton", 60.0f, 330.0f, 120.0f, 110.0f, 60.0f));
  table.push_back(At("FeesSilverIcon", 200.0f, 340.0f, 90.0f, 90.0f));
  table.push_back(At("FeesGoldIcon", 200.0f, 340.0f, 90.0f, 90.0f));
  table.push_back(At("RoomCreation/FeesText", 300.0f, 330.0f, 400.0f, 110.0f, 48.0f));
  table.push_back(Button("FeesIncreaseButton", 720.0f, 330.0f, 120.0f, 110.0f, 60.0f));
  table.push_back(At("RewardSilverIcon", 200.0f, 500.0f, 90.0f, 90.0f));
  table.push_back(At("RewardGoldIcon", 200.0f, 500.0f, 90.0f, 90.0f));
  table.push_back(At("RoomCreation/RewardText", 300.0f, 490.0f, 400.0f, 110.0f, 48.0f));
  table.push_back(Button("RoundsDecreaseButton", 60.0f, 660.0f, 120.0f, 110.0f, 60.0f));
  table.push_back(At("RoomCreation/RoundsText", 200.0f, 660.0f, 500.0f, 110.0f, 48.0f));
  table.push_back(Button("RoundsIncreaseButton", 720.0f, 660.0f, 120.0f, 110.0f, 60.0f));
  table.push_back(WithFill(At("CreateRoomButton", 200.0f, 900.0f, 500.0f, 150.0f, 56.0f), kBigButton));
  table.push_back(Popup("CustomChallengeSidePopup", 600.0f, 620.0f, "A duel challenge"));
  table.push_back(At("ChallengeOpponentNameText", 40.0f, 130.0f, 820.0f, 140.0f, 52.0f));
  table.push_back(Button("AcceptChallengeButton", 60.0f, 400.0f, 360.0f, 140.0f));
  table.push_back(Button("DeclineChallengeButton", 480.0f, 400.0f, 360.0f, 140.0f));
}

void AddVersusScreen(std::vector<UiLayout>& table) {
  table.push_back(Titled(WithFill(Stretched("VSScreen"), kCurtain, true), "Versus"));
  constexpr std::array<std::string_view, 8> kLocal{
      "LocalNameText",        "LocalKillsText",     "LocalDeathsText", "LocalFastestKillText",
      "LocalSilverCountText", "LocalGoldCountText", "LocalHealthText", "LocalDamageText"};
  constexpr std::array<std::string_view, 8> kOpponent{
      "OpponentNameText",        "OpponentKillsText",     "OpponentDeathsText", "OpponentFastestKillText",
      "OpponentSilverCountText", "OpponentGoldCountText", "OpponentHealthText", "OpponentDamageText"};
  for (std::size_t i = 0; i < kLocal.size(); ++i) {
    const float y = 300.0f + 120.0f * static_cast<float>(i);
    table.push_back(At(kLocal[i], 40.0f, y, 480.0f, 100.0f, i == 0 ? 56.0f : 40.0f));
    table.push_back(At(kOpponent[i], 20.0f, y - 250.0f, 460.0f, 100.0f, i == 0 ? 56.0f : 40.0f));
  }
  table.push_back(WithoutCaption(WithFill(At("OpponentAttsBox", 560.0f, 250.0f, 500.0f, 1000.0f), kBoard)));
  table.push_back(Titled(At("OpponentLoading", 560.0f, 600.0f, 500.0f, 140.0f, 44.0f), "Finding a rival..."));
}

void AddShop(std::vector<UiLayout>& table) {
  // The outfit: the fighter stands in the middle, the choices around him.
  table.push_back(WithFill(Stretched("UI_Inventory"), kClear, true));
  table.push_back(Stretched("MiddleInventory"));
  table.push_back(BackCorner("BackFromInventoryButton"));
  table.push_back(Button("Inventory_CharactersButton", 200.0f, 140.0f, 400.0f, 100.0f));
  table.push_back(Button("Inventory_GunsButton", 640.0f, 140.0f, 400.0f, 100.0f));
  table.push_back(At("CustomizationTypesScrollView", 30.0f, 280.0f, 230.0f, 720.0f));
  table.push_back(At("CustomizationPartsScrollView", 30.0f, 280.0f, 300.0f, 1080.0f));
  table.push_back(At("CustomizationGunsTypesScrollView", 30.0f, 280.0f, 300.0f, 1080.0f));
  table.push_back(Button("BackFromCustomizationPartsButton", 30.0f, 1380.0f, 300.0f, 100.0f));
  table.push_back(WithFill(At("CustomizationScreen", 760.0f, 280.0f, 290.0f, 320.0f), kBar));
  table.push_back(At("TotalHealthAmountText", 10.0f, 10.0f, 270.0f, 80.0f, 36.0f));
  table.push_back(At("TotalDamageAmountText", 10.0f, 100.0f, 270.0f, 80.0f, 36.0f));
  table.push_back(At("DifferenceOnTotalObject", 10.0f, 190.0f, 270.0f, 60.0f));
  table.push_back(At("DifferenceOnTotalObjectDamage", 10.0f, 250.0f, 270.0f, 60.0f));
  for (std::string_view fill : {"DifferenceOnlyText", "DifferenceDamageOnlyText"}) table.push_back(Stretched(fill));
  table.back().textSize = 32.0f;
  table[table.size() - 2].textSize = 32.0f;
  for (std::string_view arrow : {"UpArrow", "DownArrow", "UpArrowDamage", "DownArrowDamage"}) {
    table.push_back(WithoutCaption(At(arrow, 0.0f, 10.0f, 40.0f, 40.0f)));
  }
  table.push_back(Button("Inventory_PreviousButton", 30.0f, 1520.0f, 150.0f, 110.0f, 60.0f));
  table.push_back(Button("Inventory_NextButton", 900.0f, 1520.0f, 150.0f, 110.0f, 60.0f));
  table.push_back(Button("GoldBuyButton", 200.0f, 1520.0f, 330.0f, 110.0f));
  table.push_back(Button("CashBuyButton", 550.0f, 1520.0f, 330.0f, 110.0f));
  for (std::string_view price : {"GoldPriceText", "CashPriceText"}) {
    table.push_back(At(price, 110.0f, 0.0f, 210.0f, 110.0f, 40.0f));
  }
  table.push_back(WithFill(At("SelectButton", 290.0f, 1520.0f, 500.0f, 110.0f), kBigButton));
  table.push_back(WithFill(At("SelectedButton", 290.0f, 1520.0f, 500.0f, 110.0f, 44.0f), kBar));
  table.push_back(At("SelectionAndBuyButtonsParents", 200.0f, 1520.0f, 680.0f, 110.0f));
  table.push_back(Button("CustomizationBuyButton", 0.0f, 0.0f, 330.0f, 110.0f));
  table.push_back(Button("CustomizationSelectButton", 350.0f, 0.0f, 330.0f, 110.0f));
  // An item of the outfit's lists: its picture, its price and what it adds; a tap tries it on.
  for (std::string_view entry : {"Entry_*"}) {
    table.push_back(WithFill(At(entry, 0.0f, 0.0f, 300.0f, 120.0f), kRow));
    table.push_back(WithoutCaption(At(Keep(std::string(entry) + "/ItemImage"), 10.0f, 10.0f, 100.0f, 100.0f)));
    table.push_back(At(Keep(std::string(entry) + "/EntrySilverPriceText"), 115.0f, 6.0f, 180.0f, 56.0f, 34.0f));
    table.push_back(At(Keep(std::string(entry) + "/EntryGoldPriceText"), 115.0f, 6.0f, 180.0f, 56.0f, 34.0f));
    table.push_back(At(Keep(std::string(entry) + "/EntryHealthAmountText"), 115.0f, 62.0f, 180.0f, 52.0f, 30.0f));
    table.push_back(WithoutCaption(WithFill(Stretched(Keep(std::string(entry) + "/EntrySelectedOutline"), -6.0f),
                                            {0.95f, 0.74f, 0.2f, 0.35f})));
    table.push_back(WithoutCaption(WithFill(At(Keep(std::string(entry) + "/EntryGreenSquare"), 270.0f, 8.0f, 22.0f, 22.0f),
                                            {0.25f, 0.75f, 0.3f, 1.0f})));
    for (std::string_view mark : {"EntryPurchaseSilverButton", "EntryPurchaseGoldButton", "EntrySelectButton",
                                  "EntrySelectedButton", "EntryDifferenceObject"}) {
      table.push_back(Hidden(Keep(std::string(entry) + "/" + std::string(mark))));
    }
  }
  // The store: two tabs, the packs of the chosen one in rows.
  table.push_back(Screen("UI_Store"));
  table.push_back(Stretched("StoreMiddle"));
  table.push_back(BackCorner("BackFromStoreButton"));
  table.push_back(Button("GoldTabButton", 200.0f, 140.0f, 400.0f, 100.0f));
  table.push_back(Button("StoreMiddle/SilverTabButton", 640.0f, 140.0f, 400.0f, 100.0f));
  table.push_back(WithoutCaption(WithFill(At("GoldSelectionBox", 200.0f, 246.0f, 400.0f, 14.0f), kMark)));
  table.push_back(WithoutCaption(WithFill(At("StoreMiddle/SilverSelectionBox", 640.0f, 246.0f, 400.0f, 14.0f), kMark)));
  table.push_back(At("GoldMiddleMenu", 90.0f, 320.0f, 900.0f, 1260.0f));
  table.push_back(At("SilverMiddleMenu", 90.0f, 320.0f, 900.0f, 1260.0f));
  table.push_back(Popup("NotEnoughSilverPopup", 700.0f, 440.0f, "Not enough silver"));
  table.push_back(Popup("NotEnoughGoldPopup", 700.0f, 440.0f, "Not enough gold"));
  for (std::string_view close : {"CloseNotEnoughSilverPopup", "CloseNotEnoughGoldPopup"}) {
    table.push_back(Button(close, 250.0f, 260.0f, 400.0f, 130.0f));
  }
}

void AddProgression(std::vector<UiLayout>& table) {
  table.push_back(Popup("MissionsScreen", 160.0f, 1600.0f, "Missions"));
  table.back().offsetMin.x = 20.0f;
  table.back().offsetMax.x = 1060.0f;
  table.push_back(Button("CloseMissionsButton", 800.0f, 20.0f, 220.0f, 90.0f, 40.0f));
  table.push_back(At("MissionsList", 30.0f, 130.0f, 980.0f, 1450.0f));
  // A mission's card: its title and prize, its progress, and the button that collects it.
  table.push_back(At("Mission */Title", 14.0f, 8.0f, 300.0f, 64.0f, 34.0f));
  table.push_back(At("Mission */ArabicTitle", 14.0f, 8.0f, 300.0f, 64.0f, 34.0f));
  table.push_back(At("Mission */RewardText", 320.0f, 8.0f, 140.0f, 64.0f, 32.0f));
  table.push_back(At("Mission */CompletionLimitText", 14.0f, 80.0f, 120.0f, 56.0f, 30.0f));
  table.push_back(WithFill(At("BarHolder", 140.0f, 96.0f, 160.0f, 26.0f), {0.1f, 0.07f, 0.04f, 1.0f}));
  table.push_back(WithFill(Stretched("ProgressBar", 3.0f), kMark));
  for (std::string_view act : {"Collect *", "Share *", "Follow *"}) {
    table.push_back(WithFill(At(act, 310.0f, 76.0f, 150.0f, 66.0f, 32.0f), kBigButton));
  }
  UiLayout stamp = WithFill(At("CollectedStamp", 310.0f, 76.0f, 150.0f, 66.0f, 32.0f), {0.2f, 0.45f, 0.2f, 0.9f});
  stamp.captionText = "Done";
  table.push_back(stamp);
  table.push_back(Hidden("Glow"));
  table.push_back(Hidden("StampSound"));
  // The daily spinner: the wheel, its arrow, the spins left and the buttons.
  table.push_back(Popup("SpinnerPage", 160.0f, 1560.0f, "Daily spin"));
  table.back().offsetMin.x = 40.0f;
  table.back().offsetMax.x = 1040.0f;
  table.push_back(Button("CloseSpinnerButton", 760.0f, 20.0f, 220.0f, 90.0f, 40.0f));
  table.push_back(WithoutCaption(At("SpinCircle", 190.0f, 220.0f, 620.0f, 620.0f)));
  table.push_back(WithoutCaption(Pinned("Slice *", {0.5f, 0.5f}, {0.0f, 0.0f})));
  table.push_back(WithoutCaption(Pinned("SliceArea", {0.5f, 0.5f}, {0.0f, 0.0f})));
  // The wheel draws its prizes itself, round its rim.
  table.push_back(Hidden("Slice */PrizeText"));
  table.push_back(WithoutCaption(At("SpinnerArrow", 450.0f, 150.0f, 100.0f, 110.0f)));
  table.push_back(At("SpinNumberText", 250.0f, 900.0f, 500.0f, 80.0f, 40.0f));
  table.push_back(WithFill(At("SpinButton", 250.0f, 1000.0f, 500.0f, 150.0f, 60.0f), kBigButton));
  table.push_back(Button("LockedSpinButton", 250.0f, 1000.0f, 500.0f, 150.0f, 48.0f));
  table.push_back(Button("SpinVideoButton", 250.0f, 1180.0f, 500.0f, 120.0f));
  UiLayout video = At("WatchVideoTexts", 100.0f, 1320.0f, 800.0f, 90.0f, 34.0f);
  video.captionText = "A short film gives you another spin";
  table.push_back(video);
}

void AddSocial(std::vector<UiLayout>& table) {
  table.push_back(Screen("UI_SocialAndFriends"));
  table.push_back(Stretched("SocialAndFriendsMiddle"));
  table.push_back(BackCorner("BackFromSocialButton"));
  table.push_back(WithoutCaption(Stretched("SocialScreen")));
  table.push_back(Button("MyFriendsTabButton", 200.0f, 140.0f, 400.0f, 100.0f));
  table.push_back(Button("SearchTabButton", 640.0f, 140.0f, 400.0f, 100.0f));
  table.push_back(WithoutCaption(WithFill(At("FriendsSelectionBox", 200.0f, 246.0f, 400.0f, 14.0f), kMark)));
  table.push_back(WithoutCaption(WithFill(At("SearchSelectionBox", 640.0f, 246.0f, 400.0f, 14.0f), kMark)));
  for (std::string_view menu : {"MyFriendsMenu", "SearchMenu"}) table.push_back(At(menu, 40.0f, 290.0f, 1000.0f, 1330.0f));
  table.push_back(Stretched("FriendsListContent"));
  table.push_back(Titled(WithFill(At("NoResultMyFriendsObject", 0.0f, 0.0f, 1000.0f, 200.0f, 40.0f), kClear),
                         "No friends yet: find them under Search"));
  table.push_back(At("PlayerNameText", 20.0f, 0.0f, 440.0f, 120.0f, 40.0f));
  table.push_back(Button("ChallengeFriendButton", 470.0f, 10.0f, 170.0f, 100.0f, 36.0f));
  table.push_back(Button("FriendElement/PlayerInfoButton", 650.0f, 10.0f, 170.0f, 100.0f, 36.0f));
  table.push_back(Button("RemoveFriendButton", 830.0f, 10.0f, 160.0f, 100.0f, 36.0f));
  table.push_back(WithFill(At("SearchFriendInput", 0.0f, 0.0f, 700.0f, 120.0f, 44.0f), kField));
  table.push_back(Button("SearchFriendButton", 720.0f, 0.0f, 280.0f, 120.0f));
  table.push_back(OwnPlace(WithFill(At("StrangerElement", 0.0f, 160.0f, 1000.0f, 120.0f), kRow)));
  table.push_back(At("StrangerNameText", 20.0f, 0.0f, 640.0f, 120.0f, 40.0f));
  table.push_back(Button("AddFriendButton", 700.0f, 10.0f, 280.0f, 100.0f));
  table.push_back(Titled(WithFill(At("NoResultSearchObject", 0.0f, 160.0f, 1000.0f, 200.0f, 40.0f), kClear),
                         "Nobody goes by that name"));
  table.push_back(Titled(WithFill(At("FriendsLoading", 40.0f, 290.0f, 1000.0f, 200.0f, 40.0f), kClear), "Loading..."));
  table.push_back(Popup("FriendAddedPopup", 700.0f, 400.0f, "Friend added"));
  table.push_back(Popup("AlreadyFriendsPopup", 700.0f, 400.0f, "You are friends already"));
  // The leaderboard: two tabs, the first rows and the player's own under them.
  table.push_back(Screen("UI_Leaderboard"));
  table.push_back(Stretched("LeaderboardMiddle"));
  table.push_back(BackCorner("BackFromLeaderboardButton"));
  table.push_back(WithoutCaption(Stretched("LeaderboardScreen")));
  table.push_back(Button("KillsTabButton", 200.0f, 140.0f, 400.0f, 100.0f));
  table.push_back(Button("LeaderboardScreen/SilverTabButton", 640.0f, 140.0f, 400.0f, 100.0f));
  table.push_back(WithoutCaption(WithFill(At("killsSelectionBox", 200.0f, 246.0f, 400.0f, 14.0f), kMark)));
  table.push_back(WithoutCaption(WithFill(At("LeaderboardScreen/SilverSelectionBox", 640.0f, 246.0f, 400.0f, 14.0f), kMark)));
  for (std::string_view middle : {"KillsMiddle", "SilverMiddle"}) table.push_back(At(middle, 40.0f, 290.0f, 1000.0f, 1330.0f));
  for (std::string_view out : {"KillsPlayerOut", "SilverPlayerOut"}) {
    table.push_back(OwnPlace(WithFill(At(out, 0.0f, 1220.0f, 1000.0f, 100.0f), {0.55f, 0.36f, 0.12f, 0.95f})));
  }
  table.push_back(At("*Row*/PositionText", 10.0f, 0.0f, 110.0f, 100.0f, 40.0f));
  table.push_back(At("*Row*/NameText", 130.0f, 0.0f, 480.0f, 100.0f, 40.0f));
  table.push_back(At("*Row*/ValueText", 620.0f, 0.0f, 200.0f, 100.0f, 40.0f));
  for (std::string_view out : {"KillsPlayerOut", "SilverPlayerOut"}) {
    table.push_back(At(Keep(std::string(out) + "/PositionText"), 10.0f, 0.0f, 110.0f, 100.0f, 40.0f));
    table.push_back(At(Keep(std::string(out) + "/NameText"), 130.0f, 0.0f, 480.0f, 100.0f, 40.0f));
    table.push_back(At(Keep(std::string(out) + "/ValueText"), 620.0f, 0.0f, 200.0f, 100.0f, 40.0f));
  }
  table.push_back(Button("*MoreInfoButton", 840.0f, 10.0f, 150.0f, 80.0f, 32.0f));
  // The profile popup.
  table.push_back(Popup("PlayerInfoPopup", 300.0f, 1300.0f, "Profile"));
  table.push_back(At("PlayerInfoElements", 40.0f, 130.0f, 820.0f, 900.0f));
  constexpr std::array<std::string_view, 7> kFigures{
      "PlayerInfoDisplayNameText", "PlayerInfoKillsText",       "PlayerInfoDeathsText",     "PlayerInfoFastestKillText",
      "PlayerInfoSilverCountText", "PlayerInfoTotalHealthText", "PlayerInfoTotalDamageText"};
  for (std::size_t i = 0; i < kFigures.size(); ++i) {
    table.push_back(At(kFigures[i], 0.0f, 125.0f * static_cast<float>(i), 820.0f, 110.0f, i == 0 ? 56.0f : 40.0f));
  }
  table.push_back(Titled(WithFill(At("PlayerInfoLoading", 40.0f, 130.0f, 820.0f, 200.0f, 44.0f), kClear), "Loading..."));
  table.push_back(Button("PlayerInfoAddFriendButton", 60.0f, 1120.0f, 420.0f, 130.0f));
  table.push_back(Corner("PlayerInfoCloseButton"));
  // The public chat: a board over the menu with its messages, the field and Send.
  UiLayout chat = WithFill(At("ChatPanel", 30.0f, 640.0f, 1020.0f, 980.0f), kBoard, true);
  chat.captionText = "Saloon talk";
  table.push_back(chat);
  table.push_back(Button("ChatCloseButton", 780.0f, 20.0f, 220.0f, 90.0f, 40.0f));
  table.push_back(WithFill(At("ChatScrollView", 30.0f, 120.0f, 960.0f, 680.0f), {0.12f, 0.08f, 0.05f, 0.9f}));
  table.push_back(Stretched("ChatContent", 10.0f));
  table.push_back(WithFill(Stretched("IsMeBackground"), {0.5f, 0.33f, 0.15f, 0.6f}));
  table.push_back(At("PlayerDisplayNameText", 10.0f, 0.0f, 260.0f, 100.0f, 32.0f));
  table.push_back(At("MessageBodyText", 280.0f, 0.0f, 560.0f, 100.0f, 34.0f));
  table.push_back(Button("MoreInfoAboutThePlayerButton", 850.0f, 15.0f, 90.0f, 70.0f, 28.0f));
  table.push_back(WithFill(At("ChatInputField", 30.0f, 830.0f, 720.0f, 120.0f, 44.0f), kField));
  table.push_back(Button("ChatSendButton", 770.0f, 830.0f, 220.0f, 120.0f));
}

// Settings: the switches, the language, the way out.
void AddSettings(std::vector<UiLayout>& table) {
  table.push_back(Popup("SettingsPanel", 400.0f, 1060.0f, {}));
  table.push_back(At("SettingsTitleEnglish", 40.0f, 30.0f, 600.0f, 100.0f, 56.0f));
  table.push_back(At("SettingsTitleArabic", 40.0f, 30.0f, 600.0f, 100.0f, 56.0f));
  table.push_back(Corner("CloseSettingsButton"));
  constexpr std::array<std::string_view, 4> kRows{"MusicSwitch", "SoundsSwitch", "BloodSwitch", "LanguageButton"};
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    table.push_back(Button(kRows[i], 60.0f, 200.0f + 190.0f * static_cast<float>(i), 780.0f, 140.0f, 48.0f));
  }
  for (std::string_view state : {"MusicOn", "MusicOff", "SoundsOn", "SoundsOff", "BloodOn", "BloodOff"}) {
    table.push_back(At(state, 560.0f, 20.0f, 200.0f, 100.0f, 44.0f));
  }
  constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kNotices{
      {{"NoInternetPopup", "No connection to the server"},
       {"SomethingWentWrongPopup", "Something went wrong"},
       {"BanPopup", "This account is banned"},
       {"NoAdsPopup", "Ads are off"}}};
  for (const auto& [popup, title] : kNotices) table.push_back(Popup(popup, 700.0f, 420.0f, title));
  table.push_back(Popup("UpdateGamePopup", 600.0f, 620.0f, "A new version of the game is out"));
  table.push_back(WithFill(At("UpdateGameButton", 200.0f, 400.0f, 500.0f, 150.0f), kBigButton));
}

std::vector<UiLayout> BuildMenuLayouts() {
  std::vector<UiLayout> table;
  AddStart(table);
  AddMenu(table);
  AddLobby(table);
  AddRooms(table);
  AddVersusScreen(table);
  AddShop(table);
  AddProgression(table);
  AddSocial(table);
  AddSettings(table);
  return table;
}

constexpr std::array kLists{
    ListLayout{"CustomizationTypesScrollView", {230.0f, 120.0f}, 22.0f},
    ListLayout{"CustomizationPartsScrollView", {300.0f, 120.0f}, 14.0f, 1, 8},
    ListLayout{"CustomizationGunsTypesScrollView", {300.0f, 120.0f}, 14.0f, 1, 8},
    ListLayout{"GoldMiddleMenu", {900.0f, 200.0f}, 30.0f},
    ListLayout{"SilverMiddleMenu", {900.0f, 200.0f}, 30.0f},
    ListLayout{"MissionsList", {480.0f, 148.0f}, 12.0f, 2, 9},
    ListLayout{"KillsMiddle", {1000.0f, 100.0f}, 8.0f, 1, 11},
    ListLayout{"SilverMiddle", {1000.0f, 100.0f}, 8.0f, 1, 11},
    ListLayout{"FriendsListContent", {1000.0f, 120.0f}, 12.0f, 1, 9},
    ListLayout{"RoomsListContent", {840.0f, 130.0f}, 12.0f, 1, 6},
    ListLayout{"ChatContent", {940.0f, 100.0f}, 8.0f, 1, 6},
};

}  // namespace

const std::vector<UiLayout>& MenuLayouts() {
  static const std::vector<UiLayout> table = BuildMenuLayouts();
  return table;
}

const ListLayout* ListOf(const engine::GameObject& object) {
  for (const ListLayout& list : kLists) {
    if (list.name == object.name()) return &list;
  }
  return nullptr;
}

Widget WidgetOf(std::string_view objectName) {
  if (objectName == "SpinCircle") return Widget::Wheel;
  if (objectName == "SpinnerArrow") return Widget::WheelArrow;
  return Widget::None;
}

bool StaysOver(std::string_view objectName) {
  return objectName == "Balances" || objectName == "MissionSideBanner";
}

bool StandsOn(std::string_view objectName, std::string_view panelName) {
  // The match's outcome and the way on stand on the result's board, or on the notice that
  // the rival left.
  const bool outcome = objectName == "YouWonMatch" || objectName == "YouLostMatch" || objectName == "DrawMatch";
  if (panelName == "MatchResult") return outcome || objectName == "ContinueButton";
  if (panelName == "OpponentLeft") return objectName == "ContinueButton";
  // A search can be called off from the versus screen while it looks for a rival.
  if (panelName == "VSScreen") return objectName == "CancelMatchButton";
  return false;
}

bool StartsRolledOut(std::string_view objectName) { return objectName == "ChatPanel"; }

std::string_view LiesOn(std::string_view objectName) {
  if (objectName == "LeaderboardScreen") return "LeaderboardMiddle";
  if (objectName == "SocialScreen") return "SocialAndFriendsMiddle";
  // The lower bar's buttons slide away with it when a search starts.
  if (objectName == "PlayButton") return "LowerMenu";
  // The name of the item tried on belongs to the outfit's screen.
  if (objectName == "ItemDisplayNameText") return "UI_Inventory";
  // The ready button's words lie beside it in the scene and go with it.
  if (objectName == "ReadyEnglishText" || objectName == "ReadyArabicText") return "ReadyButton";
  return {};
}

}  // namespace dustup::scenes
