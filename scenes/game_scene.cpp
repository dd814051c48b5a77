#include "duel/ai_manager.h"
#include "duel/count_down.h"
#include "duel/game_transition_manager.h"
#include "duel/gyro_camera.h"
#include "duel/mouse_camera.h"
#include "duel/network_game_manager.h"
#include "duel/shooting_manager.h"
#include "duel/training_manager.h"
#include "duel_net/quick_chat_manager.h"
#include "menu/in_game_sounds_manager.h"
#include "menu/set_arabic_text_example.h"
#include "menu/ui_manager.h"
#include "scenes/progression_content.h"
#include "scenes/scene_builder.h"
#include "scenes/scenes.h"

namespace dustup::scenes {

namespace {

using engine::Vector3;

// Sizes both the row of emoji buttons and the list of emoji pictures, so an index sent by a button
// (0 to 3) has a picture at the same position in QuickChatManager's list.
constexpr int kEmojiCount = 4;
constexpr float kEmojiSlideSeconds = 0.2f;

// The camera stands where the local fighter's eyes are. It starts on mouse look; the
// shooting component hands it to the gyroscope a moment after the duel starts.
void BuildCamera(SceneBuilder& b) {
  engine::GameObject& camera = b.At("Main Camera", {0.0f, kEyeHeight, 0.0f});
  camera.SetTag("MainCamera");
  camera.AddComponent<engine::Camera>();
  camera.AddComponent<MouseCamera>();
  // Added disabled because both look components sit on the one camera object and would otherwise
  // both steer it from the start.
  camera.AddComponent<GyroCamera>().SetEnabled(false);
}

// Needs both managers to exist already, because it writes the fighters' places into them as it
// creates them.
void BuildWorldPlaces(SceneBuilder& b, NetworkGameManager& referee, GameTransitionManager& transition) {
  BuildCamera(b);
  // The box is one unit high and centred at -0.5, so its top lies at -0.5 + 0.5 = 0, the height at
  // which both fighters' places stand.
  b.Box("Ground", {0.0f, -0.5f, 0.0f}, {200.0f, 1.0f, 200.0f}, "Sand");
  // Invisible, low in front of the player: the view looks at it when the phone is
  // tilted some 30 to 65 degrees down, and that is the draw.
  b.Box("DrawCollider", {0.0f, 0.15f, 1.4f}, {3.0f, 0.3f, 1.6f}, "Draw");
  engine::GameObject& local = b.At("LocalPlayerPos", {0.0f, 0.0f, 0.0f});
  // The half turn about the vertical axis makes the opponent face back down the z axis towards the
  // local fighter at the origin.
  engine::GameObject& opponent = b.At("OpponentPlayerPos", {0.0f, 0.0f, kDuelDistance}, {0.0f, 180.0f, 0.0f});
  // Each chained assignment gives the referee and the transition manager the same object, so the
  // two cannot disagree about where a fighter stands.
  referee.LocalPlayerPos = transition.LocalPlayerPos = local.ref();
  referee.OpponentPlayerPos = transition.OpponentPlayerPos = opponent.ref();
}

void BuildCountDown(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas, const SceneSettings& settings) {
  engine::Text& label = b.Label("CountDownText", "3", &canvas, false);
  engine::GameObject& object = label.gameObject();
  object.AddComponent<CountDown>();
  auto& arabic = object.AddComponent<SetArabicTextExample>();
  arabic.text = "انطلق";
  arabic.SetEnabled(false);
  auto& animator = object.AddComponent<engine::Animator>();
  const float step = settings.countDownStepSeconds;
  // The clip's length and the time of its event come from the same setting, so CountDownHandler
  // fires as the step ends. With a step of 0.5, for example, the clip lasts 0.5 seconds and the
  // event is at 0.5; changing one number without the other would break that match.
  animator.clips["CountDownStep"] = {"CountDownStep", step, false, {{step, "CountDownHandler"}}};
  animator.defaultClip = "CountDownStep";
  ui.CountDownTextObject = object.ref();
}

// The emoji menu: its button slides the four emojis in ("Enter") and out ("Exit").
void BuildEmojiMenu(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  engine::Button& quickChat = b.Button("QuickChatButton", &canvas);
  quickChat.AddListener([]() {
    // The shell is looked up at the click and not captured, so a click while no shell is alive
    // does nothing.
    if (UIManager* shell = UIManager::instance()) shell->QuickChatPressedToggle();
  });
  // The menu is the button's own object: it carries the Animator and is the parent of the emoji
  // buttons, so the shell's single QuickChatButton reference reaches the whole menu.
  engine::GameObject& menu = quickChat.gameObject();
  auto& slide = menu.AddComponent<engine::Animator>();
  for (const char* trigger : {"Enter", "Exit"}) {
    // Clip and trigger share one name, so setting the trigger "Enter" plays the clip "Enter". The
    // slides carry no events, so nothing is called when they end.
    slide.clips[trigger] = {trigger, kEmojiSlideSeconds, false, {}};
    slide.triggerClips[trigger] = trigger;
  }
  ui.QuickChatButton = menu.ref();
  for (int i = 0; i < kEmojiCount; ++i) {
    // The index is captured by value, which gives each listener its own number; a reference to the
    // loop variable would dangle once the loop is over.
    b.Button("EmojiButton" + std::to_string(i), &menu).AddListener([i]() {
      if (UIManager* shell = UIManager::instance()) shell->EmojiButtonPressed(i);
    });
  }
}

void BuildDuelDisplay(SceneBuilder& b, UIManager& ui, const SceneSettings& settings) {
  engine::GameObject& canvas = b.Object("Canvas");
  engine::GameObject& mainMenu = b.Object("MainMenu", &canvas);
  ui.MainMenu = mainMenu.ref();
  // Inactive while MainMenu is active, so the scene opens on the duel's menu.
  ui.Ingame = b.Object("Ingame", &canvas, false).ref();
  // The menu shell's start button: from the duel's main menu into the game.
  b.Button("StartGameButton", &mainMenu).AddListener([]() {
    if (UIManager* shell = UIManager::instance()) shell->StartGameButton();
  });
  ui.DrawYourGunNowText = b.Label("DrawYourGunNowText", "Draw your gun now!", &canvas, false).gameObject().ref();
  ui.DrawYourWeaponTextObject = b.Label("DrawYourWeaponText", "Get ready to draw", &canvas, false).gameObject().ref();
  engine::Button& fire = b.Button("ShootingButton", &canvas, false);
  fire.AddListener([]() {
    if (UIManager* shell = UIManager::instance()) shell->ShootButtonPressed();
  });
  ui.ShootingButton = fire.gameObject().ref();
  engine::GameObject& stopWatch = b.Object("StopWatch", &canvas, false);
  ui.StopWatch = stopWatch.ref();
  // The filler is active inside an inactive parent, so showing StopWatch is enough to show both.
  ui.StopWatchFiller = RefOf(b.Picture("StopWatchFiller", &stopWatch));
  ui.ReadyGoText = RefOf(b.Label("ReadyGoText", "", &canvas));
  BuildEmojiMenu(b, ui, canvas);
  ui.Loading = b.Object("Loading", &canvas).ref();
  BuildMissionBanner(b, ui, canvas);
  BuildCountDown(b, ui, canvas, settings);
}

// Makes one round counter with an Animator beside its text. Both players' counters come from here,
// so they start out alike.
engine::Ref<engine::Text> CounterLabel(SceneBuilder& b, const std::string& name, engine::GameObject& parent) {
  engine::Text& label = b.Label(name, "0/3", &parent);
  label.gameObject().AddComponent<engine::Animator>();
  return RefOf(label);
}

// Captions with fixed wording start inactive and are handed over as objects to show or hide. Texts
// written during the duel are handed over as Text references; most of these start active but
// empty, so they show nothing until they are filled.
void BuildRefereeCaptions(SceneBuilder& b, NetworkGameManager& r, engine::GameObject& hud) {
  r.YouWonTextObject = b.Label("YouWonText", "You won the round", &hud, false).gameObject().ref();
  r.YouLostTextObject = b.Label("YouLostText", "You lost the round", &hud, false).gameObject().ref();
  r.DrawTextObject = b.Label("DrawText", "Draw", &hud, false).gameObject().ref();
  r.LocalTimeStampText = RefOf(b.Label("LocalTimeStampText", "", &hud));
  r.OpponentTimeStampText = RefOf(b.Label("OpponentTimeStampText", "", &hud));
  r.P1RoundsCounterText = CounterLabel(b, "P1RoundsCounterText", hud);
  r.P2RoundsCounterText = CounterLabel(b, "P2RoundsCounterText", hud);
  engine::Text& p1 = b.Label("P1NameText", "", &hud);
  p1.gameObject().AddComponent<engine::Animator>();
  r.P1NameText = RefOf(p1);
  engine::Text& p2 = b.Label("P2NameText", "", &hud);
  p2.gameObject().AddComponent<engine::Animator>();
  auto& coach = p2.gameObject().AddComponent<SetArabicTextExample>();
  coach.text = "المدرب";
  // The word is stored now and the component left disabled, so the label can serve for an ordinary
  // player name as well.
  coach.SetEnabled(false);
  r.P2NameText = RefOf(p2);
  engine::Text& banner = b.Label("RoundsNumberText", "", &hud, false);
  banner.gameObject().AddComponent<SetArabicTextExample>().SetEnabled(false);
  r.RoundsNumberText = RefOf(banner);
  r.MovieDimmer = b.Object("MovieDimmer", &hud, false).ref();
  r.RoundResult = b.Object("RoundResult", &hud, false).ref();
  r.MiniCalibrate = b.Object("MiniCalibrate", &hud, false).ref();
  r.TakenHitObject = b.Object("TakenHit", &hud, false).ref();
  r.BloodFrame = b.Object("BloodFrame", &hud, false).ref();
  r.BloodSplash = b.Object("BloodSplash", &hud, false).ref();
  r.LocalPlayerHealthBarImage = RefOf(b.Picture("LocalPlayerHealthBar", &hud));
  r.OpponentPlayerHealthBarImage = RefOf(b.Picture("OpponentPlayerHealthBar", &hud));
  r.AnimatedPhoneTraining = b.Object("AnimatedPhoneTraining", &hud).ref();
  r.TiltDeviceToDrawObject = b.Object("TiltDeviceToDraw", &hud, false).ref();
  r.AimAndShootObject = b.Object("AimAndShoot", &hud, false).ref();
  r.TiltDownCheckMark = b.Object("TiltDownCheckMark", &hud, false).ref();
  r.AimAndShootCheckMark = b.Object("AimAndShootCheckMark", &hud, false).ref();
}

void BuildMatchResult(SceneBuilder& b, NetworkGameManager& r, engine::GameObject& hud) {
  engine::GameObject& result = b.Object("MatchResult", &hud, false);
  r.MatchResulObject = result.ref();
  r.YouWonMatch = b.Object("YouWonMatch", &hud, false).ref();
  r.YouLostMatch = b.Object("YouLostMatch", &hud, false).ref();
  r.DrawMatch = b.Object("DrawMatch", &hud, false).ref();
  r.YouWonEnglish = b.Label("YouWonEnglish", "You Won !!", r.YouWonMatch.get()).gameObject().ref();
  // The tutorial's praise goes on the round's own caption, shown as the round is won.
  r.YouWonEnglishTextObject = r.YouWonTextObject;
  r.SilverIcon = b.Object("SilverIcon", &result, false).ref();
  r.GoldIcon = b.Object("GoldIcon", &result, false).ref();
  r.prizeText = RefOf(b.Label("PrizeText", "", &result));
  engine::Button& cont = b.Button("ContinueButton", &hud, false);
  cont.AddListener([&r]() { r.ContinueButton(); });
  r.ContinueButtonUI = cont.gameObject().ref();
  engine::GameObject& left = b.Object("OpponentLeft", &hud, false);
  r.OpponentLeft = left.ref();
  r.OpponentLeftSilverIcon = b.Object("OpponentLeftSilverIcon", &left, false).ref();
  r.OpponentLeftGoldIcon = b.Object("OpponentLeftGoldIcon", &left, false).ref();
  r.OpponentLeftPrizeText = RefOf(b.Label("OpponentLeftPrizeText", "", &left));
  engine::Button& mainMenu = b.Button("MainMenuButton", &hud);
  mainMenu.AddListener([]() {
    if (auto* referee = NetworkGameManager::instance()) referee->MainMenuButton();
  });
  r.MainMenuButtonObject = mainMenu.gameObject().ref();
  engine::GameObject& sounds = b.Object("Sounds", &hud);
  sounds.AddComponent<engine::AudioSource>();
  // The duel's own effects follow the switch the player left on the settings screen.
  sounds.AddComponent<InGameSoundsManager>();
  r.SoundsObject = sounds.ref();
}

}  // namespace

namespace {

// The emoji reactions: four emojis and a bubble over each fighter, hidden until used.
void BuildQuickChat(SceneBuilder& b, engine::GameObject& hud) {
  auto& chat = b.Object("QuickChatManager").AddComponent<QuickChatManager>();
  engine::GameObject& emojis = b.Object("Emojis", &hud, false);
  for (int i = 0; i < kEmojiCount; ++i) {
    engine::Image& emoji = b.Picture("Emoji" + std::to_string(i), &emojis);
    // The sprite's number, the picture's name and its place in the list all follow the loop index:
    // EmojiButton2 sends 2, and the entry at index 2 shows "emoji_2".
    emoji.sprite = "emoji_" + std::to_string(i);
    chat.Emojis.push_back(RefOf(emoji));
  }
  // The bubbles hang from the HUD and not from Emojis, so one can be shown while the group of
  // emojis stays hidden.
  chat.EmojiHolderMe = RefOf(b.Picture("EmojiHolderMe", &hud, false));
  chat.EmojiHolderOpponent = RefOf(b.Picture("EmojiHolderOpponent", &hud, false));
}

}  // namespace

void BuildGameScene(engine::World& world, const SceneSettings& settings) {
  // A computer match pays only once the server has played it again from its seed and the
  // player's input, so both are kept from here, before anything of the scene draws a
  // random number, to the frame that decides the match.
  const AIManager* ai = AIManager::instance();
  const TrainingManager* training = TrainingManager::instance();
  if (ai && ai->AIIsActive && !(training && training->IsTrainingActive)) world.StartRecording();
  SceneBuilder b(world);
  auto& ui = b.Object("UIManager").AddComponent<UIManager>();
  BuildDuelDisplay(b, ui, settings);
  auto& referee = b.Object("NetworkGameManager").AddComponent<NetworkGameManager>();
  auto& transition = b.Object("GameTransitionManager").AddComponent<GameTransitionManager>();
  BuildWorldPlaces(b, referee, transition);
  engine::GameObject& hud = b.Object("DuelHud");
  BuildRefereeCaptions(b, referee, hud);
  BuildMatchResult(b, referee, hud);
  auto& shooting = b.Object("ShootingManager").AddComponent<ShootingManager>();
  shooting.Crosshair = b.Picture("Crosshair", &hud, false).gameObject().ref();
  const engine::Resources& resources = world.resources();
  shooting.UncensoredEffect = resources.Load(kBloodHitEffect);
  shooting.CensoredEffect = resources.Load(kCensoredHitEffect);
  shooting.SandHitEffect = resources.Load(kSandHitEffect);
  BuildQuickChat(b, hud);
}

}  // namespace dustup::scenes
