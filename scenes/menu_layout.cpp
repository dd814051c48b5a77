#include "scenes/ui_layout.h"

#include <array>

namespace dustup::scenes {

namespace {

using engine::Vector2;

const glm::vec4 kPanel{0.22f, 0.16f, 0.11f, 0.94f};
const glm::vec4 kBar{0.16f, 0.11f, 0.08f, 0.85f};
const glm::vec4 kButton{0.55f, 0.33f, 0.16f, 1.0f};
const glm::vec4 kField{0.95f, 0.92f, 0.85f, 1.0f};
const glm::vec4 kCurtain{0.12f, 0.09f, 0.07f, 0.96f};

// The versus screen: the local fighter's figures down the left, the opponent's box on
// the right with the same figures.
constexpr std::array<std::string_view, 8> kLocalFigures{
    "LocalNameText",         "LocalKillsText",      "LocalDeathsText",  "LocalFastestKillText",
    "LocalSilverCountText", "LocalGoldCountText", "LocalHealthText", "LocalDamageText"};
constexpr std::array<std::string_view, 8> kOpponentFigures{
    "OpponentNameText",         "OpponentKillsText",      "OpponentDeathsText",  "OpponentFastestKillText",
    "OpponentSilverCountText", "OpponentGoldCountText", "OpponentHealthText", "OpponentDamageText"};

void AddVersusScreen(std::vector<UiLayout>& table) {
  table.push_back(WithFill(Stretched("VSScreen"), {0.18f, 0.11f, 0.08f, 0.9f}, true));
  for (std::size_t i = 0; i < kLocalFigures.size(); ++i) {
    const float y = 0.2f + 0.08f * static_cast<float>(i);
    table.push_back(Pinned(kLocalFigures[i], {0.25f, y}, {500.0f, 100.0f}, i == 0 ? 60.0f : 44.0f));
  }
  UiLayout box = Pinned("OpponentAttsBox", {0.75f, 0.5f}, {520.0f, 1500.0f});
  table.push_back(WithoutCaption(box));
  for (std::size_t i = 0; i < kOpponentFigures.size(); ++i) {
    const float y = 0.0667f + 0.1067f * static_cast<float>(i);
    table.push_back(Pinned(kOpponentFigures[i], {0.5f, y}, {500.0f, 100.0f}, i == 0 ? 60.0f : 44.0f));
  }
  table.push_back(Pinned("OpponentLoading", {0.75f, 0.5f}, {400.0f, 100.0f}));
}

void AddPopups(std::vector<UiLayout>& table) {
  table.push_back(WithFill(Pinned("DisplayNamePopup", {0.5f, 0.42f}, {940.0f, 720.0f}), kPanel, true));
  table.push_back(Pinned("NickNameText", {0.5f, 0.3f}, {820.0f, 90.0f}));
  table.push_back(WithFill(Pinned("NickNameInput", {0.5f, 0.52f}, {820.0f, 130.0f}, 56.0f), kField));
  table.push_back(WithFill(Pinned("SubmitDisplayNameButton", {0.5f, 0.8f}, {520.0f, 140.0f}, 52.0f), kButton));
  table.push_back(WithFill(Pinned("ChooseCharacterPopup", {0.5f, 0.5f}, {940.0f, 760.0f}), kPanel, true));
  table.push_back(WithFill(Pinned("MaleCharacterButton", {0.27f, 0.6f}, {380.0f, 380.0f}, 52.0f), kButton));
  table.push_back(WithFill(Pinned("FemaleCharacterButton", {0.73f, 0.6f}, {380.0f, 380.0f}, 52.0f), kButton));
}

// The shell's own buttons down the left side, clear of the lower menu; its panels in the
// middle; the frame and the holders of components take no room.
void AddShell(std::vector<UiLayout>& table) {
  for (std::string_view hidden : {"NoEdgeMenu", "GDPRConsent"}) table.push_back(Hidden(hidden));
  constexpr std::array<std::string_view, 7> kShellButtons{"PlayButton",     "SocialButton",      "LeaderboardButton",
                                                          "MyProfileButton", "SettingsButton",    "PrivacyPolicyButton",
                                                          "FollowUsButton"};
  for (std::size_t i = 0; i < kShellButtons.size(); ++i) {
    const float y = 0.2f + 0.075f * static_cast<float>(i);
    table.push_back(WithFill(Pinned(kShellButtons[i], {0.14f, y}, {260.0f, 110.0f}, 36.0f), kButton));
  }
  for (std::string_view panel : {"MainLobbySelection", "RoomsSelection", "RoomCreation", "SettingsPanel",
                                 "UI_SocialAndFriends", "UI_Leaderboard"}) {
    table.push_back(WithFill(Pinned(panel, {0.5f, 0.45f}, {760.0f, 900.0f}), kPanel, true));
  }
  // The consent request sits along the top, out of the way of the start-up popups.
  table.push_back(WithFill(Pinned("GDPRPanel", {0.5f, 0.16f}, {1000.0f, 150.0f}, 32.0f), kBar));
  table.push_back(WithoutCaption(Stretched("UI_Inventory")));
  table.push_back(WithoutCaption(Stretched("UI_Store")));
  table.push_back(WithoutCaption(WithFill(Stretched("StoreDimmer"), {0.0f, 0.0f, 0.0f, 0.4f})));
}

std::vector<UiLayout> BuildMenuLayouts() {
  std::vector<UiLayout> table;
  table.push_back(WithFill(Stretched("Loading"), kCurtain, true));
  // A new player's welcome; until it has a screen of its own, a click on it starts the
  // tutorial duel.
  UiLayout welcome = WithFill(Stretched("WelcomeCanvas"), kCurtain, true);
  welcome.captionText = "Welcome! Click for the tutorial, Escape to skip it";
  welcome.textSize = 52.0f;
  table.push_back(welcome);
  table.push_back(WithoutCaption(WithFill(Stretched("SemiFullLoading"), {0.0f, 0.0f, 0.0f, 0.5f}, true)));
  table.push_back(WithoutCaption(Stretched("MainMenu")));
  table.push_back(WithFill(Stretched("UITutorial", 60.0f), kPanel, true));
  table.push_back(Pinned("MissionsBadge", {0.9f, 0.12f}, {120.0f, 80.0f}, 28.0f));
  table.push_back(Pinned("ItemDisplayNameText", {0.5f, 0.6f}, {900.0f, 90.0f}, 52.0f));
  // The lower menu, where the modes are chosen; it slides away during a search.
  UiLayout lower = Pinned("LowerMenu", {0.5f, 1.0f}, {1080.0f, 300.0f}, 52.0f);
  lower.offsetMin.y = -300.0f;
  lower.offsetMax.y = 0.0f;
  // The duels start from the lobby behind the Play button; the bar says so.
  lower.captionText = "Play, then choose your duel (Return: a quick challenge)";
  table.push_back(WithFill(lower, kBar));
  table.push_back(WithFill(Pinned("CancelMatchButton", {0.5f, 0.9f}, {520.0f, 140.0f}, 52.0f), kButton));
  table.push_back(Pinned("MatchSpecsText", {0.5f, 0.1f}, {1000.0f, 80.0f}));
  table.push_back(Pinned("OnlinePlayersText", {0.85f, 0.09f}, {300.0f, 60.0f}, 36.0f));
  table.push_back(WithFill(Pinned("ChallengeModes", {0.5f, 0.68f}, {1000.0f, 560.0f}), kPanel));
  UiLayout balances = Pinned("Balances", {0.5f, 0.0f}, {1080.0f, 110.0f});
  balances.offsetMin.y = 0.0f;
  balances.offsetMax.y = 110.0f;
  table.push_back(WithFill(balances, kBar));
  table.push_back(Pinned("CashCountText", {0.25f, 0.5f}, {420.0f, 80.0f}, 52.0f));
  table.push_back(Pinned("GoldCountText", {0.75f, 0.5f}, {420.0f, 80.0f}, 52.0f));
  for (std::string_view drop : {"SilverCashDrop", "SilverCashAddition"}) {
    table.push_back(Pinned(drop, {0.25f, 1.6f}, {300.0f, 70.0f}));
  }
  for (std::string_view drop : {"GoldCashDrop", "GoldCashAddition"}) {
    table.push_back(Pinned(drop, {0.75f, 1.6f}, {300.0f, 70.0f}));
  }
  table.push_back(WithFill(Stretched("MiddleInventory", 120.0f), kPanel));
  // The menu's own screens, down the right side, clear of the lower menu and the showroom.
  constexpr std::array<std::string_view, 4> kScreenButtons{"InventoryButton", "StoreButton", "MissionsButton",
                                                           "SpinnerButton"};
  for (std::size_t i = 0; i < kScreenButtons.size(); ++i) {
    const float y = 0.2f + 0.075f * static_cast<float>(i);
    table.push_back(WithFill(Pinned(kScreenButtons[i], {0.86f, y}, {260.0f, 110.0f}, 40.0f), kButton));
  }
  table.push_back(Pinned("FreeGiftObject", {0.86f, 0.5f}, {260.0f, 70.0f}, 32.0f));
  // The leaderboard shows beside the showroom, clear of the lower menu.
  table.push_back(WithFill(Pinned("LeaderboardScreen", {0.22f, 0.5f}, {420.0f, 900.0f}), kPanel));
  // The public chat sits above the lower menu, never over it.
  table.push_back(WithFill(Pinned("ChatPanel", {0.5f, 0.7f}, {1000.0f, 330.0f}), kPanel));
  AddVersusScreen(table);
  AddPopups(table);
  AddShell(table);
  return table;
}

}  // namespace

const std::vector<UiLayout>& MenuLayouts() {
  static const std::vector<UiLayout> table = BuildMenuLayouts();
  return table;
}

}  // namespace dustup::scenes
