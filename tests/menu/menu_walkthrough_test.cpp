/*
 * Drives the menu on a simulated phone against an embedded backend and an in-process relay.
 * MenuPhone carries the phone through start-up and the character choice; after that the tests
 * press buttons by name, let frames run and look at what is shown, stored, logged or opened. The
 * walk-through is one long sequence on a single phone, so its later animator counts and opened
 * links depend on the presses before them. It ends by comparing the pressed names with the
 * kMenuButtons table. The remaining suites cover fees, the display name, the version lock and the
 * rate-us prompt.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backend/play_fab_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/settings_manager.h"
#include "menu/ui_manager.h"
#include "platform/device/recording_browser.h"
#include "platform/engine/animator.h"
#include "platform/engine/audio_source.h"
#include "platform/realtime/realtime_client.h"
#include "platform/text/arabic_text_shaper.h"
#include "services/relay/relay_core.h"
#include "shop/local_player_inventory.h"
#include "tests/support/profile_world.h"
#include "wiring/in_process_relay_transport.h"
#include "wiring/relay_admission.h"

namespace dustup::testing {
namespace {

// A fresh phone past its start-up chain, on a relay of its own, with a browser that
// records what it opens. Every button pressed through it is remembered by name.
class MenuPhone {
 public:
  // The language, shaper, browser and realtime client are put in place before StartAtMenu, so the
  // start-up chain already runs with them. Three seconds of frames let that chain finish before
  // the character button is pressed; a test therefore begins with the character chosen and the
  // consent panel still open.
  explicit MenuPhone(EmbeddedBackend& embedded, const std::string& language = "English",
                     const std::string& version = "1.0.0")
      : relay(services::relay::RelayOptions{}, wiring::RealtimeTokenVerifier(*embedded.backend), relayClock),
        phone(embedded, Phone("menu-" + language, version, 1)) {
    phone.world().SetSystemLanguage(language);
    phone.world().SetShaper(std::make_shared<platform::ArabicTextShaper>());
    phone.world().SetService<platform::Browser>(browser);
    phone.world().SetService<platform::RealtimeClient>(wiring::MakeInProcessRealtimeClient(relay, phone.world()));
    phone.StartAtMenu();
    Run(3.0f);
    Press("MaleCharacterButton");
  }

  // Frames of the phone, with the relay's clock keeping pace.
  void Run(float seconds) {
    // The added 0.5f rounds to the nearest frame count where the cast alone would truncate: a
    // quotient of 29.9999 gives 30 frames, not 29.
    for (int frame = 0; frame < static_cast<int>(seconds / ProfilePhone::kFrame + 0.5f); ++frame) {
      // A sixtieth of a second in whole microseconds. The relay's manual clock is advanced only
      // here, so ticking the world without Run would leave relay time standing still.
      relayClock->Advance(std::chrono::microseconds(16667));
      phone.world().Tick(ProfilePhone::kFrame);
    }
  }

  // A name is remembered only if the press succeeded, but the half second of frames runs either
  // way, giving slides and backend answers time to land before the caller checks the screen. The
  // result is false when the button could not be pressed, which the update test uses as an
  // expectation.
  bool Press(const std::string& name) {
    const bool done = engine::PressButton(phone.world(), name);
    if (done) pressed.insert(name);
    Run(0.5f);
    return done;
  }
  // Visibility is read from Find: the tests rely on it returning null for a screen that has been
  // closed, not just for a name that does not exist.
  bool Shown(const std::string& name) { return phone.world().Find(name) != nullptr; }
  std::string Label(const std::string& name) {
    engine::GameObject* object = phone.world().Find(name);
    const auto* text = object ? object->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "<none>";
  }
  // The fallback comes back for a key that was never stored. Callers pass a value other than the
  // one they expect, such as 1 for a switch that should now hold 0, so that a missing write fails
  // the check.
  int Stored(const std::string& key, int fallback) { return phone.world().settings().GetInt(key, fallback); }

  std::shared_ptr<platform::RecordingBrowser> browser = std::make_shared<platform::RecordingBrowser>();
  // Members are initialised in declaration order, whatever the constructor's list says. The clock
  // must stand before the relay, which takes it as an argument, and the phone after the relay its
  // realtime client is built on; the phone is then also destroyed first, while that relay still
  // exists.
  std::shared_ptr<services::relay::ManualTimeSource> relayClock = std::make_shared<services::relay::ManualTimeSource>();
  services::relay::RelayCore relay;
  ProfilePhone phone;
  std::set<std::string> pressed;
};

// The buttons of the menu and of the settings, each with the operation it runs and the
// test where a player presses it by name: the walk-through below, or another.
struct MenuButton {
  // Used only in the failure message; the check itself goes by the button's name.
  const char* operation;
  const char* button;
  // Rows holding kWalk are enforced at the end of the walk-through. Other values only tell the
  // reader which test presses the button, and no code here verifies them.
  const char* pressedIn;
};

constexpr const char* kWalk = "walk-through";

// Adding a row with kWalk makes the walk-through fail until it presses that button. The check runs
// from the table to the presses: MissionsButton, for one, is pressed without having a row.
constexpr MenuButton kMenuButtons[] = {
    {"DisplayInventory", "InventoryButton", kWalk},
    {"BackFromInventory", "BackFromInventoryButton", kWalk},
    {"DisplaySocialAndFriends", "SocialButton", kWalk},
    {"BackFromFriendsAndSocial", "BackFromSocialButton", kWalk},
    {"DisplayLeaderboard", "LeaderboardButton", kWalk},
    {"BackFromLeaderboard", "BackFromLeaderboardButton", kWalk},
    {"DisplayStore", "StoreButton", kWalk},
    {"BackFromStore", "BackFromStoreButton", kWalk},
    {"MainPlayButtonPressed", "PlayButton", kWalk},
    {"MultiplayerInit", "MultiplayerButton", kWalk},
    {"MainLobbyRollOut", "CloseLobbyButton", kWalk},
    {"MultiplayerModesRollOut", "CloseModesButton", kWalk},
    {"OnlineRoomsButtonPressed", "OnlineRoomsButton", kWalk},
    {"RefreshRoomsButton", "RefreshRoomsButton", kWalk},
    {"CreateRoomButtonPressed", "NoRoomsCreateRoomButton", kWalk},
    {"BackButtonFromRoomsCreation", "BackButtonFromRoomsCreation", kWalk},
    {"BackFromRoomsSelection", "BackFromRoomsSelection", kWalk},
    {"BackButtonFromMissions", "CloseMissionsButton", kWalk},
    {"MyProfileInfo", "MyProfileButton", kWalk},
    {"PrivacyPolicyButtonPressed", "PrivacyPolicyButton", kWalk},
    {"OpenExternalLink", "FollowUsButton", kWalk},
    {"Inventory_CharactersButton", "Inventory_CharactersButton", kWalk},
    {"Inventory_GunsButton", "Inventory_GunsButton", kWalk},
    {"Inventory_NextButton", "Inventory_NextButton", kWalk},
    {"Inventory_PreviousButton", "Inventory_PreviousButton", kWalk},
    {"CustomizationPressed", "HatsButton", kWalk},
    {"BackFromCustomizationParts", "BackFromCustomizationPartsButton", kWalk},
    {"ToggleMusic", "MusicSwitch", kWalk},
    {"ToggleSounds", "SoundsSwitch", kWalk},
    {"ToggleBlood", "BloodSwitch", kWalk},
    {"SwitchLanguage", "LanguageButton", kWalk},
    {"settings screen", "SettingsButton", kWalk},
    {"settings screen", "CloseSettingsButton", kWalk},
    {"SetPoliciesConsent", "AcceptPolicyButton", kWalk},
    {"OpenPrivacyPolicy", "PolicyLinkButton", kWalk},
    {"NewbieChallenge", "NewbieChallengeButton", "ModeButtons"},
    {"RockeyChallenge", "QuickChallengeButton", "ModeButtons"},
    {"ProChallenge", "ProChallengeButton", "ModeButtons"},
    {"SubmitDisplayName", "SubmitDisplayNameButton", "DisplayName"},
    {"UpdateGameButton", "UpdateGameButton", "UpdateButton"},
    {"Inventory_BuyButton", "CashBuyButton", "shop/showroom_test"},
    {"Inventory_SelectButton", "SelectButton", "shop/showroom_test"},
    {"CancelMatchMaking", "CancelMatchButton", "menu/menu_online_test"},
    {"StartGameButton", "StartGameButton", "EmojiMenu (menu/duel_buttons_test)"},
    {"ShootButtonPressed", "ShootingButton", "duel/shooting_test"},
    {"QuickChatPressedToggle", "QuickChatButton", "EmojiMenu (menu/duel_buttons_test)"},
    {"EmojiButtonPressed", "EmojiButton0", "EmojiMenu (menu/duel_buttons_test)"},
};

// The parameter is the phone's system language, so the same walk runs once with English labels and
// once with shaped Arabic ones.
class Walkthrough : public ::testing::TestWithParam<std::string> {};

// Every screen of the menu through its buttons, as a new player finds them.
TEST_P(Walkthrough, EveryScreenOpensFromItsButtonAndClosesAgain) {
  EmbeddedBackend embedded;
  MenuPhone p(embedded, GetParam());
  const bool arabic = GetParam() == "Arabic";
  engine::World& w = p.phone.world();

  // The consent panel greets a fresh install; accepting stores it and closes it.
  ASSERT_TRUE(p.Shown("GDPRPanel"));
  // The link has to be pressed before the accept button, since accepting closes the panel that
  // holds both.
  ASSERT_TRUE(p.Press("PolicyLinkButton"));
  ASSERT_TRUE(p.Press("AcceptPolicyButton"));
  EXPECT_FALSE(p.Shown("GDPRPanel"));
  EXPECT_EQ(p.Stored("GDPR_Consent", 0), 1);

  // The lobby's title is in the phone's language and font.
  ASSERT_TRUE(p.Press("PlayButton"));
  ASSERT_TRUE(p.Shown("MainLobbySelection"));
  const engine::Text& title = *w.Find("LobbyTitle")->GetComponent<engine::Text>();
  EXPECT_EQ(title.text, arabic ? w.Shape("اختر مبارزتك") : "Choose your duel");
  // In Arabic this catches a label that was set without going through the shaper: the shaped text
  // must differ from the raw string.
  EXPECT_NE(title.text, arabic ? "اختر مبارزتك" : "");
  EXPECT_EQ(title.font, arabic ? "Arabic" : "English");
  ASSERT_TRUE(p.Press("MultiplayerButton"));
  EXPECT_FALSE(p.Shown("MainLobbySelection"));
  ASSERT_TRUE(p.Shown("ChallengeModes"));
  ASSERT_TRUE(p.Press("CloseModesButton"));
  EXPECT_FALSE(p.Shown("ChallengeModes"));
  ASSERT_TRUE(p.Press("PlayButton"));
  ASSERT_TRUE(p.Press("CloseLobbyButton"));
  EXPECT_FALSE(p.Shown("MainLobbySelection"));

  // Custom rooms: the list, the creation panel in its place, and back to the lobby.
  ASSERT_TRUE(p.Press("PlayButton"));
  ASSERT_TRUE(p.Press("OnlineRoomsButton"));
  EXPECT_TRUE(p.Shown("RoomsSelection"));
  EXPECT_FALSE(p.Shown("MainLobbySelection"));
  ASSERT_TRUE(p.Press("RefreshRoomsButton"));
  ASSERT_TRUE(p.Press("NoRoomsCreateRoomButton")) << "an empty lobby offers to create a room";
  EXPECT_TRUE(p.Shown("RoomCreation"));
  EXPECT_FALSE(p.Shown("RoomsSelection"));
  ASSERT_TRUE(p.Press("BackButtonFromRoomsCreation"));
  EXPECT_FALSE(p.Shown("RoomCreation"));
  EXPECT_TRUE(p.Shown("RoomsSelection"));
  ASSERT_TRUE(p.Press("BackFromRoomsSelection"));
  EXPECT_FALSE(p.Shown("RoomsSelection"));
  EXPECT_TRUE(p.Shown("MainLobbySelection"));

  // The store rolls the lobby out and opens on gold; back brings the lower menu up.
  ASSERT_TRUE(p.Press("StoreButton"));
  EXPECT_FALSE(p.Shown("MainLobbySelection"));
  EXPECT_TRUE(p.Shown("GoldMiddleMenu"));
  EXPECT_TRUE(p.Shown("StoreDimmer"));
  ASSERT_TRUE(p.Press("BackFromStoreButton"));
  EXPECT_FALSE(p.Shown("StoreMiddle"));
  EXPECT_FALSE(p.Shown("StoreDimmer"));

  // The inventory's carousel and one clothing slot, and back.
  ASSERT_TRUE(p.Press("InventoryButton"));
  EXPECT_TRUE(p.Shown("UI_Inventory"));
  ASSERT_TRUE(p.Press("Inventory_GunsButton"));
  EXPECT_TRUE(p.Shown("SelectedButton")) << "the carousel opens on the gun the player carries";
  ASSERT_TRUE(p.Press("Inventory_NextButton"));
  // Either currency's button is accepted, so the test does not depend on what the next gun is
  // priced in.
  EXPECT_TRUE(p.Shown("CashBuyButton") || p.Shown("GoldBuyButton")) << "a new player owns one gun";
  ASSERT_TRUE(p.Press("Inventory_PreviousButton"));
  // Going back one step must land on the owned gun again, which shows that Next and Previous undo
  // each other.
  EXPECT_TRUE(p.Shown("SelectedButton"));
  ASSERT_TRUE(p.Press("Inventory_CharactersButton"));
  ASSERT_TRUE(p.Press("HatsButton"));
  EXPECT_TRUE(p.Shown("CustomizationPartsScrollView"));
  ASSERT_TRUE(p.Press("BackFromCustomizationPartsButton"));
  EXPECT_FALSE(p.Shown("CustomizationPartsScrollView"));
  EXPECT_TRUE(p.Shown("CustomizationTypesScrollView"));
  ASSERT_TRUE(p.Press("BackFromInventoryButton"));
  EXPECT_FALSE(p.Shown("UI_Inventory"));

  struct Screen {
    const char* open;
    const char* screen;
    const char* back;
  };
  // These two screens share one open, check and back pattern; the trace names the one that failed.
  for (const Screen& s : {Screen{"SocialButton", "UI_SocialAndFriends", "BackFromSocialButton"},
                          Screen{"LeaderboardButton", "UI_Leaderboard", "BackFromLeaderboardButton"}}) {
    SCOPED_TRACE(s.open);
    ASSERT_TRUE(p.Press(s.open));
    EXPECT_TRUE(p.Shown(s.screen));
    ASSERT_TRUE(p.Press(s.back));
    EXPECT_FALSE(p.Shown(s.screen));
  }
  // Each screen slid the lower menu away and raised the frame; each way back the reverse.
  const auto* lower = p.phone.ui().LowerMenu->GetComponent<engine::Animator>();
  const auto* frame = p.phone.ui().NoEdgeMenu->GetComponent<engine::Animator>();
  // Four visits make up each count: store, inventory, social and leaderboard, each opened and left
  // once. The counts are running totals, so adding another visit to one of them above this point
  // changes all four numbers.
  EXPECT_EQ(lower->TriggerCount("Hide"), 4u);
  EXPECT_EQ(frame->TriggerCount("Rise"), 4u);
  EXPECT_EQ(frame->TriggerCount("Hide"), 4u);
  EXPECT_EQ(lower->TriggerCount("Rise"), 4u);

  // The player's own profile, as the backend holds it.
  ASSERT_TRUE(p.Press("MyProfileButton"));
  EXPECT_TRUE(p.Shown("PlayerInfoPopup"));
  // The popup being visible does not prove that data arrived; the log entry shows the backend
  // answered within the half second that Press runs.
  EXPECT_TRUE(p.phone.Logged("GetOtherPlayerStatsSuccess"));
  // Closed directly, without a button, so that the popup is gone before the missions are opened.
  p.phone.world().Find("PlayerInfoPopup")->SetActive(false);

  // The missions slide away when closed.
  ASSERT_TRUE(p.Press("MissionsButton"));
  EXPECT_TRUE(p.Shown("MissionsScreen"));
  ASSERT_TRUE(p.Press("CloseMissionsButton"));
  EXPECT_FALSE(p.Shown("MissionsScreen"));

  // The settings: the title of the phone's language, the switch to the other one.
  ASSERT_TRUE(p.Press("SettingsButton"));
  EXPECT_EQ(p.Shown("SettingsTitleArabic"), arabic);
  EXPECT_EQ(p.Shown("SettingsTitleEnglish"), !arabic);
  EXPECT_EQ(p.Label("SettingsTitleArabic"), arabic ? w.Shape("الإعدادات") : "<none>");
  ASSERT_TRUE(p.Press("LanguageButton"));
  // One press moves to the other language, so both expectations are the reverse of those before
  // it: the English phone now shows the Arabic title.
  EXPECT_EQ(p.Shown("SettingsTitleArabic"), !arabic);
  EXPECT_EQ(p.Shown("SettingsTitleEnglish"), arabic);
  ASSERT_TRUE(p.Press("MusicSwitch"));
  EXPECT_TRUE(p.Shown("MusicOff"));
  // Read with a fallback of 1, so a result of 0 can come only from a value the switch really
  // stored.
  EXPECT_EQ(p.Stored("music", 1), 0);
  EXPECT_TRUE(w.FindWithTag("music")->GetComponent<engine::AudioSource>()->mute);
  ASSERT_TRUE(p.Press("SoundsSwitch"));
  EXPECT_TRUE(w.Find("MenuSounds")->GetComponent<engine::AudioSource>()->mute) << "the menu's effects go quiet at once";
  ASSERT_TRUE(p.Press("BloodSwitch"));
  EXPECT_EQ(p.Stored("blood", 1), 0);
  ASSERT_TRUE(p.Press("CloseSettingsButton"));
  EXPECT_FALSE(p.Shown("SettingsPanel"));

  // The outside links open in the browser.
  ASSERT_TRUE(p.Press("PrivacyPolicyButton"));
  ASSERT_TRUE(p.Press("FollowUsButton"));
  // The record covers the whole walk in order: the first entry comes from the consent panel's link
  // at the start, the second from PrivacyPolicyButton and the third from FollowUsButton.
  EXPECT_EQ(p.browser->Opened(), (std::vector<std::string>{"https://dustup.example/privacy",
                                                            "https://dustup.example/privacy",
                                                            "https://dustup.example/follow"}));

  for (const MenuButton& b : kMenuButtons) {
    // Wrapping one side in std::string makes this a comparison of text instead of pointers.
    if (std::string(b.pressedIn) != kWalk) continue;
    EXPECT_EQ(p.pressed.count(b.button), 1u) << b.button << " (" << b.operation << ") was not pressed";
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, Walkthrough, ::testing::Values("English", "Arabic"));

// A fee against the balance of its currency: a search or the popup of that currency.
struct FeeCase {
  const char* button;
  const char* title;
  int fee;
  const char* currency;
  bool searches;
  const char* popup;  // none: no popup
};

// Each case starts from a fresh backend and phone, so a search begun in one cannot affect the
// balance or mode of the next.
class ModeButtons : public ::testing::TestWithParam<FeeCase> {};

TEST_P(ModeButtons, CheckTheFeeBeforeTheSearch) {
  const FeeCase& c = GetParam();
  EmbeddedBackend embedded;
  MenuPhone p(embedded);
  // The balances sit on the edge of the cases: 1000 for "ch" and 49 for "gd". A fee of 49 gd
  // starts the search and 50 gd raises the gold popup, so a fee equal to the balance is still
  // affordable.
  LocalPlayerInventory::instance()->ModifyCurrencies(1000, 49, true);
  MatchMakingManager& mm = *MatchMakingManager::instance();
  // The three modes get the same fee and currency, so a case selects its mode through the button
  // alone.
  mm.NewbieFees = mm.ProFees = mm.RockeyFees = c.fee;
  mm.NewbieFeesCurrency = mm.ProFeesCurrency = mm.RockeyFeesCurrency = c.currency;
  ASSERT_TRUE(p.Press("PlayButton"));
  // The quick challenge sits in the lobby; the other modes behind its multiplayer button.
  if (std::string(c.button) != "QuickChallengeButton") {
    ASSERT_TRUE(p.Press("MultiplayerButton"));
  }
  ASSERT_TRUE(p.Press(c.button));
  // The title is expected in each case, including those where the fee stops the search, so it must
  // be set whether or not the check passes.
  EXPECT_EQ(p.Label("MatchSpecsText"), c.title);
  EXPECT_EQ(mm.isTranslateToMatchMaking, c.searches);
  EXPECT_EQ(p.Shown("NotEnoughSilverPopup"), std::string(c.popup) == "silver");
  EXPECT_EQ(p.Shown("NotEnoughGoldPopup"), std::string(c.popup) == "gold");
}

// The "xx" row shows that a fee of 0 is not enough by itself: with a currency the check does not
// know, neither a search nor a popup follows. Labels join button, fee and currency because gtest
// needs unique names and several rows share a button.
INSTANTIATE_TEST_SUITE_P(
    Fees, ModeButtons,
    ::testing::Values(FeeCase{"ProChallengeButton", "Pro Challenge", 50, "gd", false, "gold"},
                      FeeCase{"ProChallengeButton", "Pro Challenge", 49, "gd", true, ""},
                      FeeCase{"NewbieChallengeButton", "Newbie Challenge", 1001, "ch", false, "silver"},
                      FeeCase{"NewbieChallengeButton", "Newbie Challenge", 1000, "ch", true, ""},
                      FeeCase{"NewbieChallengeButton", "Newbie Challenge", 0, "xx", false, ""},
                      FeeCase{"QuickChallengeButton", "Quick Challenge", 1001, "ch", false, "silver"},
                      FeeCase{"QuickChallengeButton", "Quick Challenge", 100, "ch", true, ""}),
    [](const auto& param) { return TestLabel(std::string(param.param.button) + "_" + std::to_string(param.param.fee) + "_" + param.param.currency); });

// The display name: its length is checked on the shaped text, the typed text is sent.
struct NameCase {
  const char* name;
  bool sent;
};

class DisplayName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayName, IsSentOnlyAtALengthOfThreeToTwentyFive) {
  EmbeddedBackend embedded;
  MenuPhone p(embedded, "Arabic");
  // Forgets the requests of the start-up chain, so the count below covers only what submitting the
  // name causes.
  p.phone.client->requests.clear();
  UIManager& ui = p.phone.ui();
  ui.DisplayDisplayNamePopup();
  ui.NickNameInput->SetTextAndSubmit(GetParam().name);
  ASSERT_TRUE(p.Press("SubmitDisplayNameButton"));
  // The typed text is kept apart from the field, which is overwritten with its shaped form. The
  // request must carry the typed text, as the shaped form is meant for display only.
  EXPECT_EQ(ui.unFixedText, GetParam().name);
  EXPECT_EQ(ui.NickNameInput->text, p.phone.world().Shape(GetParam().name));
  EXPECT_EQ(p.phone.client->Count(std::string("UpdateUserTitleDisplayName ") + GetParam().name), GetParam().sent ? 1u : 0u);
  EXPECT_EQ(p.Shown("DisplayNameLengthError"), !GetParam().sent);
}

// Both limits are tested from each side: 2 letters are refused and 3 sent, 25 sent and 26 refused.
// Labels use the index because gtest names cannot hold the Arabic letters.
INSTANTIATE_TEST_SUITE_P(Names, DisplayName,
                         ::testing::Values(NameCase{"ab", false}, NameCase{"abc", true},
                                           NameCase{"abcdefghijklmnopqrstuvwxy", true},
                                           NameCase{"abcdefghijklmnopqrstuvwxyz", false},
                                           NameCase{"فارس", true}),
                         [](const auto& param) { return TestLabel(std::to_string(param.index)); });

// The version lock: an out-of-date phone shows the update popup, whose button opens the
// store page the scene names.
struct VersionCase {
  const char* phoneVersion;
  bool popup;
};

class UpdateButton : public ::testing::TestWithParam<VersionCase> {};

TEST_P(UpdateButton, OpensTheStorePageOnAnOutOfDatePhone) {
  // The title data is changed before the backend is built from it, so the phone already meets the
  // version lock during start-up.
  core::TitleContent title = DefaultTitle();
  title.title_data["VersionLock"] = "true";
  title.title_data["LiveVersion"] = "1.1.0";
  EmbeddedBackend embedded(title);
  MenuPhone p(embedded, "English", GetParam().phoneVersion);
  EXPECT_EQ(p.Shown("UpdateGamePopup"), GetParam().popup);
  // On the live version the press itself must fail, which shows that the button is out of reach
  // and not merely that its popup is hidden.
  EXPECT_EQ(p.Press("UpdateGameButton"), GetParam().popup);
  EXPECT_EQ(p.browser->Opened(), GetParam().popup ? std::vector<std::string>{"https://dustup.example/store/android"}
                                                  : std::vector<std::string>{});
}

// With a live version of 1.1.0, a phone at 1.0.0 is out of date, while one at exactly 1.1.0 is
// left alone.
INSTANTIATE_TEST_SUITE_P(Versions, UpdateButton,
                         ::testing::Values(VersionCase{"1.0.0", true}, VersionCase{"1.1.0", false}),
                         [](const auto& param) { return param.param.popup ? "OutOfDate" : "Live"; });

// The rate-us counter climbs one per menu start up to the scene's threshold of 5, asks
// once there, and stays quiet afterwards.
TEST(RateUs, AsksAtTheFifthMenuStartOnceAndNeverAgain) {
  EmbeddedBackend embedded;
  MenuPhone p(embedded);
  struct Start {
    int stored;
    std::size_t prompts;
  };
  // The stored count starts from 1, so the first start writes 2 and the fourth writes 5 without
  // asking. The fifth start finds 5, asks and writes -1. That value stops further counting, and
  // since prompts is a running total it stays at 1.
  const Start starts[] = {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {-1, 1}, {-1, 1}, {-1, 1}};
  for (std::size_t i = 0; i < std::size(starts); ++i) {
    SCOPED_TRACE("menu start " + std::to_string(i + 1));
    // The MenuPhone constructor has already made the first menu start, so the first row is checked
    // without loading the scene again.
    if (i > 0) {
      p.phone.world().LoadScene(scenes::kMenuSceneIndex);
      p.Run(1.0f);
    }
    EXPECT_EQ(p.Stored("RUKENC", 1), starts[i].stored);
    EXPECT_EQ(p.phone.LogCount("RateUS!!"), starts[i].prompts);
  }
}

}  // namespace
}  // namespace dustup::testing
