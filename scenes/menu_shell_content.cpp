#include "scenes/menu_shell_content.h"

#include <string>

#include "menu/auto_turn_off.h"
#include "menu/custom_text_translator.h"
#include "menu/dgpr_panel.h"
#include "menu/language_manager.h"
#include "menu/menu_ui_animation_trigger.h"
#include "menu/music_scenes.h"
#include "menu/rate_us_manager.h"
#include "menu/scene_objects_holder.h"
#include "menu/set_arabic_text_example.h"
#include "menu/settings_manager.h"
#include "menu/ui_manager.h"
#include "menu/update_game.h"
#include "scenes/scene_builder.h"
#include "scenes/shell_buttons.h"

namespace dustup::scenes {

namespace {

using Object = engine::Ref<engine::GameObject>;

// How long the menu's slides take.
constexpr float kSlideSeconds = 0.25f;
// The menu start at which a player is asked for a rating.
constexpr int kRateUsThreshold = 5;

// A slide of the menu's own length.
void Slide(engine::Animator& animator, const std::string& trigger, const std::string& method = {}) {
  AddSlide(animator, trigger, kSlideSeconds, method);
}

// A panel that "RollOut" slides away and hides.
template <class TurnOff = AutoTurnOff>
engine::GameObject& RollingPanel(SceneBuilder& b, const std::string& name, engine::GameObject& parent) {
  // The panel starts hidden. The "TurnOff" event at the end of its slide is meant for the
  // component added below, so a type passed in place of AutoTurnOff has to answer to that method
  // name.
  engine::GameObject& panel = b.Object(name, &parent, false);
  Slide(AnimatorOf(panel), "RollOut", "TurnOff");
  panel.AddComponent<TurnOff>();
  return panel;
}

// A label with an English text and an Arabic one, the Arabic shaped in on an Arabic phone.
engine::Text& TwoLanguageLabel(SceneBuilder& b, const std::string& name, const std::string& english,
                               const std::string& arabic, engine::GameObject& parent) {
  engine::Text& label = b.Label(name, english, &parent);
  auto& arabicText = label.gameObject().AddComponent<SetArabicTextExample>();
  arabicText.text = arabic;
  // Disabled at build time, so the English text given to the label stands until something enables
  // the Arabic component.
  arabicText.SetEnabled(false);
  label.gameObject().AddComponent<CustomTextTranslator>();
  return label;
}

// The lower menu and the frame over it pass each other when a screen opens or closes.
void BuildScreenFrame(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas) {
  engine::GameObject& frame = b.Object("NoEdgeMenu", &canvas);
  // Stored before the lower menu is wired, because the trigger on that menu copies ui.NoEdgeMenu
  // further down.
  ui.NoEdgeMenu = frame.ref();
  Slide(AnimatorOf(frame), "Hide", "NoEdgeHidden");
  Slide(AnimatorOf(frame), "Rise");
  frame.AddComponent<NoEdgeAnimationTrigger>().LowerMenu = ui.LowerMenu;
  // With no lower menu the frame still gets its own slides and trigger, whose LowerMenu is then
  // empty; only the other half of the pair is skipped.
  if (!ui.LowerMenu) return;
  engine::Animator& lower = AnimatorOf(*ui.LowerMenu);
  Slide(lower, "Hide", "LowerMenuHidden");
  Slide(lower, "Rise");
  auto& trigger = ui.LowerMenu->AddComponent<MenuUIAnimationTrigger>();
  trigger.LowerMainMenu = ui.LowerMenu;
  trigger.NoEdgeMenu = ui.NoEdgeMenu;
  // Copies the reference as it is now, so holder.VSScreen has to be filled in before this builder
  // runs.
  trigger.VSScreen = holder.VSScreen;
}

// A menu screen with its content area and the way back.
Object MenuScreen(SceneBuilder& b, const std::string& name, const std::string& middle, void (UIManager::*back)(),
                  const std::string& backName, engine::GameObject& canvas, Object& middleRef) {
  engine::GameObject& screen = b.Object(name, &canvas, false);
  engine::GameObject& content = b.Object(middle, &screen);
  // The content area goes out through middleRef and the screen through the return value, so one
  // call fills two UIManager fields. The back button hangs under the content and is therefore
  // hidden whenever the content is.
  middleRef = content.ref();
  Tap(b, backName, &content, OnShell(back));
  return screen.ref();
}

void BuildSocialScreens(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  ui.UI_SocialAndFriends = MenuScreen(b, "UI_SocialAndFriends", "SocialAndFriendsMiddle",
                                      &UIManager::BackFromFriendsAndSocial, "BackFromSocialButton", canvas,
                                      ui.SocialAndFriendsMiddle);
  ui.UI_Leaderboard = MenuScreen(b, "UI_Leaderboard", "LeaderboardMiddle", &UIManager::BackFromLeaderboard,
                                 "BackFromLeaderboardButton", canvas, ui.LeaderboardMiddle);
  // The opening buttons sit on the canvas and not in the screens, which start hidden and could not
  // show them.
  Tap(b, "SocialButton", &canvas, OnShell(&UIManager::DisplaySocialAndFriends));
  Tap(b, "LeaderboardButton", &canvas, OnShell(&UIManager::DisplayLeaderboard));
  Tap(b, "MyProfileButton", &canvas, OnShell(&UIManager::MyProfileInfo));
}

// The lobby: the quick challenge, the way to the other modes and to the custom rooms.
void BuildLobby(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  engine::GameObject& lobby = RollingPanel(b, "MainLobbySelection", canvas);
  ui.MainLobbySelection = lobby.ref();
  TwoLanguageLabel(b, "LobbyTitle", "Choose your duel", "اختر مبارزتك", lobby);
  // Placed on the canvas because the lobby itself starts hidden; the other lobby buttons appear
  // together with the lobby.
  Tap(b, "PlayButton", &canvas, OnShell(&UIManager::MainPlayButtonPressed));
  Tap(b, "QuickChallengeButton", &lobby, OnShell(&UIManager::RockeyChallenge));
  Tap(b, "MultiplayerButton", &lobby, OnShell(&UIManager::MultiplayerInit));
  Tap(b, "CloseLobbyButton", &lobby, OnShell(&UIManager::MainLobbyRollOut));
  // ui.ChallengeModes has to be set before this call, since it is dereferenced at once.
  engine::GameObject& modes = *ui.ChallengeModes;
  // The same roll-out wiring as in RollingPanel, done by hand because this panel already exists
  // and RollingPanel would create a new one. AnimationTriggerMatchModes takes the place of
  // AutoTurnOff.
  Slide(AnimatorOf(modes), "RollOut", "TurnOff");
  modes.AddComponent<AnimationTriggerMatchModes>();
  Tap(b, "NewbieChallengeButton", &modes, OnShell(&UIManager::NewbieChallenge));
  Tap(b, "ProChallengeButton", &modes, OnShell(&UIManager::ProChallenge));
  Tap(b, "CloseModesButton", &modes, OnShell(&UIManager::MultiplayerModesRollOut));
  ui.NoCrosshairTextObject = b.Label("NoCrosshairText", "No crosshair in Pro duels", &modes, false).gameObject().ref();
}

// The music player lasts across scenes; the menu's own effects have a source of their own.
void BuildSettings(SceneBuilder& b, engine::GameObject& canvas) {
  engine::GameObject& music = b.Object("MusicPlayer");
  music.SetTag("music");
  auto& source = music.AddComponent<engine::AudioSource>();
  source.clip = "MenuMusic";
  source.loop = true;
  music.AddComponent<MusicScenes>();
  auto& settings = b.Object("SettingsManager").AddComponent<SettingsManager>();
  engine::GameObject& effects = b.Object("MenuSounds");
  effects.AddComponent<engine::AudioSource>();
  settings.SoundsObject = effects.ref();
  engine::GameObject& panel = b.Object("SettingsPanel", &canvas, false);
  // The handlers hold this reference by value and test it, so a press after the panel is gone does
  // nothing.
  auto screen = panel.ref();
  Tap(b, "SettingsButton", &canvas, [screen] {
    if (screen) screen->SetActive(true);
  });
  Tap(b, "CloseSettingsButton", &panel, [screen] {
    if (screen) screen->SetActive(false);
  });
  // One row per switch. Pointers to members let a single loop fill the right pair of
  // SettingsManager fields and bind the right toggle; a new switch needs only a new row.
  struct Switch {
    const char* name;
    Object SettingsManager::*on;
    Object SettingsManager::*off;
    void (SettingsManager::*toggle)();
  };
  const Switch switches[] = {
      {"Music", &SettingsManager::MusicOn, &SettingsManager::MusicOff, &SettingsManager::ToggleMusic},
      {"Sounds", &SettingsManager::SoundsOn, &SettingsManager::SoundsOff, &SettingsManager::ToggleSounds},
      {"Blood", &SettingsManager::BloodOn, &SettingsManager::BloodOff, &SettingsManager::ToggleBlood}};
  for (const Switch& s : switches) {
    // Copies the toggle pointer, since the table and s no longer exist when the button is pressed.
    // The manager is looked up at that moment, and without one the press is ignored.
    engine::Button& button = Tap(b, std::string(s.name) + "Switch", &panel, [toggle = s.toggle] {
      if (SettingsManager* manager = SettingsManager::instance()) (manager->*toggle)();
    });
    // "On" starts visible and "Off" hidden. The "Music" row, for example, yields MusicSwitch with
    // the children MusicOn and MusicOff.
    settings.*s.on = b.Label(std::string(s.name) + "On", "On", &button.gameObject()).gameObject().ref();
    settings.*s.off = b.Label(std::string(s.name) + "Off", "Off", &button.gameObject(), false).gameObject().ref();
  }
  auto& language = panel.AddComponent<LanguageManager>();
  language.EnglishTexts = {b.Label("SettingsTitleEnglish", "Settings", &panel).gameObject().ref()};
  // The Arabic title is an object of its own, hidden at first, so its shaping component can stay
  // enabled, unlike the one in TwoLanguageLabel that shares a label with the English text.
  engine::Text& arabicTitle = b.Label("SettingsTitleArabic", "", &panel, false);
  arabicTitle.font = "Arabic";
  arabicTitle.gameObject().AddComponent<SetArabicTextExample>().text = "الإعدادات";
  language.ArabicTexts = {arabicTitle.gameObject().ref()};
  Tap(b, "LanguageButton", &panel, [ref = RefOf(language)] {
    if (ref) ref->SwitchLanguage();
  });
}

void BuildConsentAndLinks(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas,
                          const MenuLinks& links) {
  engine::GameObject& holderObject = b.Object("GDPRConsent", &canvas);
  engine::GameObject& panel = b.Object("GDPRPanel", &canvas);
  // The consent component and its status label live on the holder object, beside the panel and not
  // inside it, so hiding the panel leaves both of them active.
  auto& consent = holderObject.AddComponent<DGPRPanel>();
  consent.SetSceneObjects(panel.ref(), RefOf(b.Label("GDPRStatusText", "", &holderObject)));
  // Accepting closes the panel as well.
  Tap(b, "AcceptPolicyButton", &panel, [ref = RefOf(consent), shown = panel.ref()] {
    if (ref) ref->SetPoliciesConsent();
    if (shown) shown->SetActive(false);
  });
  // The address is copied into a string, so the handler does not depend on the links argument,
  // which may be a temporary that ends with the call.
  Tap(b, "PolicyLinkButton", &panel, [ref = RefOf(consent), url = std::string(links.privacyPolicy)] {
    if (ref) ref->OpenPrivacyPolicy(url);
  });
  ui.PrivacyPolicyLink = links.privacyPolicy;
  Tap(b, "PrivacyPolicyButton", &canvas, OnShell(&UIManager::PrivacyPolicyButtonPressed));
  Tap(b, "FollowUsButton", &canvas, [url = std::string(links.socialPage)] {
    if (UIManager* shell = UIManager::instance()) shell->OpenExternalLink(url);
  });
  b.Object("RateUsManager").AddComponent<RateUsManager>().RateUsThresholdCount = kRateUsThreshold;
  // The update button is the one part that needs the popup. Anything added below this line is
  // skipped when there is no popup.
  if (!holder.UpdateGamePopup) return;
  auto& update = holder.UpdateGamePopup->AddComponent<UpdateGame>();
  update.GooglePlayLink = links.googlePlay;
  update.AppStoreLink = links.appStore;
  Tap(b, "UpdateGameButton", holder.UpdateGamePopup.get(), [ref = RefOf(update)] {
    if (ref) ref->UpdateGameButton();
  });
}

}  // namespace

// Before the call, ui.ChallengeModes must refer to a live object, while ui.LowerMenu and
// holder.UpdateGamePopup may be empty.
void BuildMenuShellContent(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas,
                           const MenuLinks& links) {
  ui.InitialCameraPos = b.At("InitialCameraPos", {0.0f, 1.4f, 0.5f}).ref();
  // None of these builders reads a field that another of them sets. Their sequence does decide the
  // order in which children are added to the canvas.
  BuildScreenFrame(b, ui, holder, canvas);
  BuildSocialScreens(b, ui, canvas);
  BuildLobby(b, ui, canvas);
  BuildSettings(b, canvas);
  BuildConsentAndLinks(b, ui, holder, canvas, links);
}

}  // namespace dustup::scenes
