#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "backend/play_fab_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/settings_manager.h"
#include "menu/ui_manager.h"
#include "platform/device/recording_browser.h"
#include "platform/engine/animator.h"
#include "platform/engine/audio_source.h"
#include "platform/text/arabic_text_shaper.h"
#include "shop/local_player_inventory.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

// A fresh phone past its start-up chain, with a browser that records what it opens.
class MenuPhone {
 public:
  explicit MenuPhone(EmbeddedBackend& embedded, const std::string& language = "English")
      : phone(embedded, Phone("menu-" + language, "1.0.0", 1)) {
    phone.world().SetSystemLanguage(language);
    phone.world().SetShaper(std::make_shared<platform::ArabicTextShaper>());
    phone.world().SetService<platform::Browser>(browser);
    phone.StartAtMenu();
    phone.Run(3.0f);
    Press("MaleCharacterButton");
  }

  bool Press(const std::string& name) {
    const bool pressed = engine::PressButton(phone.world(), name);
    phone.Run(0.5f);
    return pressed;
  }
  bool Shown(const std::string& name) { return phone.world().Find(name) != nullptr; }
  std::string Label(const std::string& name) {
    engine::GameObject* object = phone.world().Find(name);
    const auto* text = object ? object->GetComponent<engine::Text>() : nullptr;
    return text ? text->text : "<none>";
  }
  int Stored(const std::string& key, int fallback) { return phone.world().settings().GetInt(key, fallback); }

  std::shared_ptr<platform::RecordingBrowser> browser = std::make_shared<platform::RecordingBrowser>();
  ProfilePhone phone;
};

class Walkthrough : public ::testing::TestWithParam<std::string> {};

// Every screen of the menu through its buttons, as a new player finds them.
TEST_P(Walkthrough, EveryScreenOpensFromItsButtonAndClosesAgain) {
  EmbeddedBackend embedded;
  MenuPhone p(embedded, GetParam());
  const bool arabic = GetParam() == "Arabic";
  engine::World& w = p.phone.world();

  // The consent panel greets a fresh install; accepting stores it and closes it.
  ASSERT_TRUE(p.Shown("GDPRPanel"));
  ASSERT_TRUE(p.Press("PolicyLinkButton"));
  ASSERT_TRUE(p.Press("AcceptPolicyButton"));
  EXPECT_FALSE(p.Shown("GDPRPanel"));
  EXPECT_EQ(p.Stored("GDPR_Consent", 0), 1);

  // The lobby's title is in the phone's language and font.
  ASSERT_TRUE(p.Press("PlayButton"));
  ASSERT_TRUE(p.Shown("MainLobbySelection"));
  const engine::Text& title = *w.Find("LobbyTitle")->GetComponent<engine::Text>();
  EXPECT_EQ(title.text, arabic ? w.Shape("اختر مبارزتك") : "Choose your duel");
  EXPECT_NE(title.text, arabic ? "اختر مبارزتك" : "");
  EXPECT_EQ(title.font, arabic ? "Arabic" : "English");
  ASSERT_TRUE(p.Press("MultiplayerButton"));
  EXPECT_FALSE(p.Shown("MainLobbySelection"));
  ASSERT_TRUE(p.Shown("ChallengeModes"));
  ASSERT_TRUE(p.Press("CloseModesButton"));
  EXPECT_FALSE(p.Shown("ChallengeModes"));

  // Custom rooms: the list and back.
  ASSERT_TRUE(p.Press("PlayButton"));
  ASSERT_TRUE(p.Press("OnlineRoomsButton"));
  EXPECT_TRUE(p.Shown("RoomsSelection"));
  EXPECT_TRUE(p.Shown("RoomsSelectionLoading"));
  // (Creating a room from the list is the custom rooms' own tests'.)
  ASSERT_TRUE(p.Press("BackFromRoomsSelection"));
  p.phone.Run(0.5f);
  EXPECT_FALSE(p.Shown("RoomsSelection"));

  // The store rolls the lobby out and opens on gold; back brings the lower menu up.
  ASSERT_TRUE(p.Press("StoreButton"));
  EXPECT_FALSE(p.Shown("MainLobbySelection"));
  EXPECT_TRUE(p.Shown("GoldMiddleMenu"));
  EXPECT_TRUE(p.Shown("StoreDimmer"));
  ASSERT_TRUE(p.Press("BackFromStoreButton"));
  EXPECT_FALSE(p.Shown("StoreMiddle"));
  EXPECT_FALSE(p.Shown("StoreDimmer"));

  struct Screen {
    const char* open;
    const char* screen;
    const char* back;
  };
  for (const Screen& s : {Screen{"InventoryButton", "UI_Inventory", "BackFromInventoryButton"},
                          Screen{"SocialButton", "UI_SocialAndFriends", "BackFromSocialButton"},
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
  EXPECT_EQ(lower->TriggerCount("Hide"), 4u);
  EXPECT_EQ(frame->TriggerCount("Rise"), 4u);
  EXPECT_EQ(frame->TriggerCount("Hide"), 4u);
  EXPECT_EQ(lower->TriggerCount("Rise"), 4u);

  // The settings: the title of the phone's language, the switch to the other one.
  ASSERT_TRUE(p.Press("SettingsButton"));
  EXPECT_EQ(p.Shown("SettingsTitleArabic"), arabic);
  EXPECT_EQ(p.Shown("SettingsTitleEnglish"), !arabic);
  EXPECT_EQ(p.Label("SettingsTitleArabic"), arabic ? w.Shape("الإعدادات") : "<none>");
  ASSERT_TRUE(p.Press("LanguageButton"));
  EXPECT_EQ(p.Shown("SettingsTitleArabic"), !arabic);
  EXPECT_EQ(p.Shown("SettingsTitleEnglish"), arabic);
  ASSERT_TRUE(p.Press("MusicSwitch"));
  EXPECT_TRUE(p.Shown("MusicOff"));
  EXPECT_EQ(p.Stored("music", 1), 0);
  EXPECT_TRUE(w.FindWithTag("music")->GetComponent<engine::AudioSource>()->mute);
  ASSERT_TRUE(p.Press("CloseSettingsButton"));

  // The outside links open in the browser.
  ASSERT_TRUE(p.Press("PrivacyPolicyButton"));
  ASSERT_TRUE(p.Press("FollowUsButton"));
  EXPECT_EQ(p.browser->Opened(), (std::vector<std::string>{"https://dustup.example/privacy",
                                                            "https://dustup.example/privacy",
                                                            "https://dustup.example/follow"}));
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

class ModeButtons : public ::testing::TestWithParam<FeeCase> {};

TEST_P(ModeButtons, CheckTheFeeBeforeTheSearch) {
  const FeeCase& c = GetParam();
  EmbeddedBackend embedded;
  MenuPhone p(embedded);
  LocalPlayerInventory::instance()->ModifyCurrencies(1000, 49, true);
  MatchMakingManager& mm = *MatchMakingManager::instance();
  mm.NewbieFees = mm.ProFees = mm.RockeyFees = c.fee;
  mm.NewbieFeesCurrency = mm.ProFeesCurrency = mm.RockeyFeesCurrency = c.currency;
  ASSERT_TRUE(p.Press("PlayButton"));
  // The quick challenge sits in the lobby; the other modes behind its multiplayer button.
  if (std::string(c.button) != "QuickChallengeButton") {
    ASSERT_TRUE(p.Press("MultiplayerButton"));
  }
  ASSERT_TRUE(p.Press(c.button));
  EXPECT_EQ(p.Label("MatchSpecsText"), c.title);
  EXPECT_EQ(mm.isTranslateToMatchMaking, c.searches);
  EXPECT_EQ(p.Shown("NotEnoughSilverPopup"), std::string(c.popup) == "silver");
  EXPECT_EQ(p.Shown("NotEnoughGoldPopup"), std::string(c.popup) == "gold");
}

INSTANTIATE_TEST_SUITE_P(
    Fees, ModeButtons,
    ::testing::Values(FeeCase{"ProChallengeButton", "Pro Challenge", 50, "gd", false, "gold"},
                      FeeCase{"ProChallengeButton", "Pro Challenge", 49, "gd", true, ""},
                      FeeCase{"NewbieChallengeButton", "Newbie Challenge", 1001, "ch", false, "silver"},
                      FeeCase{"NewbieChallengeButton", "Newbie Challenge", 1000, "ch", true, ""},
                      FeeCase{"NewbieChallengeButton", "Newbie Challenge", 0, "xx", false, ""},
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
  p.phone.client->requests.clear();
  UIManager& ui = p.phone.ui();
  ui.DisplayDisplayNamePopup();
  ui.NickNameInput->SetTextAndSubmit(GetParam().name);
  ASSERT_TRUE(p.Press("SubmitDisplayNameButton"));
  EXPECT_EQ(ui.unFixedText, GetParam().name);
  EXPECT_EQ(ui.NickNameInput->text, p.phone.world().Shape(GetParam().name));
  EXPECT_EQ(p.phone.client->Count(std::string("UpdateUserTitleDisplayName ") + GetParam().name), GetParam().sent ? 1u : 0u);
  EXPECT_EQ(p.Shown("DisplayNameLengthError"), !GetParam().sent);
}

INSTANTIATE_TEST_SUITE_P(Names, DisplayName,
                         ::testing::Values(NameCase{"ab", false}, NameCase{"abc", true},
                                           NameCase{"abcdefghijklmnopqrstuvwxy", true},
                                           NameCase{"abcdefghijklmnopqrstuvwxyz", false},
                                           NameCase{"فارس", true}),
                         [](const auto& param) { return TestLabel(std::to_string(param.index)); });

}  // namespace
}  // namespace dustup::testing
