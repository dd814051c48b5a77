#include "backend/play_fab_manager.h"
#include "backend/text_values.h"
#include "duel/ai_manager.h"
#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "duel_net/scene_sync_manager.h"
#include "matchmaking/custom_room_creation.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/match_making_manager.h"
#include "matchmaking/photon_manager.h"
#include "matchmaking/playfab_content_reciever.h"
#include "menu/scene_objects_holder.h"
#include "menu/ui_manager.h"
#include "scenes/scene_builder.h"
#include "scenes/scenes.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_data.h"
#include "shop/shop_manager.h"
#include "social/friends_manager.h"

namespace dustup::scenes {

namespace {

using Label = engine::Ref<engine::Text>;

// A long-lived component on an object of its own, kept across scene loads. On every
// later menu load the copy built here finds the live one and removes itself.
template <class T>
T& LongLived(SceneBuilder& b, const std::string& name) {
  engine::GameObject& object = b.Object(name);
  b.world().DontDestroyOnLoad(object);
  return object.AddComponent<T>();
}

void BuildVersusScreen(SceneBuilder& b, UIManager& ui, ParticipantsData& participants, MatchMakingManager& mm,
                       SceneObjectsHolder& holder, engine::GameObject& canvas) {
  engine::GameObject& vs = b.Object("VSScreen", &canvas, false);
  mm.VSScreen = holder.VSScreen = vs.ref();
  auto label = [&](const std::string& name) { return RefOf(b.Label(name, "", &vs)); };
  ui.LocalNameText = label("LocalNameText");
  ui.LocalKillsText = label("LocalKillsText");
  ui.LocalDeathsText = label("LocalDeathsText");
  ui.LocalFastestKillText = label("LocalFastestKillText");
  ui.LocalSilverCountText = label("LocalSilverCountText");
  ui.LocalGoldCountText = label("LocalGoldCountText");
  ui.LocalHealthText = label("LocalHealthText");
  ui.LocalDamageText = label("LocalDamageText");
  engine::GameObject& box = b.Object("OpponentAttsBox", &vs, false);
  participants.OpponentAttsBox = holder.OpponentAttsBox = box.ref();
  auto opponentLabel = [&](const std::string& name) { return RefOf(b.Label(name, "", &box)); };
  ui.OpponentNameText = opponentLabel("OpponentNameText");
  ui.OpponentKillsText = opponentLabel("OpponentKillsText");
  ui.OpponentDeathsText = opponentLabel("OpponentDeathsText");
  ui.OpponentFastestKillText = opponentLabel("OpponentFastestKillText");
  ui.OpponentSilverCountText = opponentLabel("OpponentSilverCountText");
  ui.OpponentGoldCountText = opponentLabel("OpponentGoldCountText");
  ui.OpponentHealthText = opponentLabel("OpponentHealthText");
  ui.OpponentDamageText = opponentLabel("OpponentDamageText");
  participants.Loadings = holder.Loadings = {b.Object("OpponentLoading", &vs).ref()};
  engine::GameObject& place = b.At("OpponentCharacterPos", {1.5f, 0.0f, 4.0f}, {0.0f, 200.0f, 0.0f});
  participants.OpponentCharacterPos = mm.OpponentCharacterPos = holder.OpponentCharacterPos = place.ref();
}

// The showroom's places for the shop and the matchmaking camera.
void BuildShowroomPlaces(SceneBuilder& b, SceneObjectsHolder& holder) {
  holder.GunPos = b.At("GunPos", {0.6f, 1.2f, 2.0f}).ref();
  holder.CharacterPos = b.At("CharacterPos", {0.0f, 0.0f, 3.0f}, {0.0f, 180.0f, 0.0f}).ref();
  holder.CameraGunPos = b.At("CameraGunPos", {0.6f, 1.3f, 1.2f}).ref();
  holder.CameraCharacterPos = b.At("CameraCharacterPos", {0.0f, 1.4f, 0.5f}).ref();
  holder.MatchMakingCameraPos = b.At("MatchMakingCameraPos", {0.8f, 1.5f, 1.0f}, {0.0f, 20.0f, 0.0f}).ref();
}

// The menu's camera, which moves to the matchmaking view during a search, and what the
// search shows: the lower menu that slides away, the cancel button, the search's caption
// and the popups of a failed search.
void BuildSearchControls(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  engine::GameObject& camera = b.At("Main Camera", {0.0f, 1.4f, 0.5f});
  camera.SetTag("MainCamera");
  camera.AddComponent<engine::Camera>();
  engine::GameObject& lower = b.Object("LowerMenu", &canvas);
  lower.AddComponent<engine::Animator>();
  ui.LowerMenu = lower.ref();
  engine::Button& cancel = b.Button("CancelMatchButton", &canvas, false);
  cancel.AddListener([&world = b.world()]() {
    engine::World::Scope scope(world);
    if (MatchMakingManager* mm = MatchMakingManager::instance()) mm->CancelMatchMaking();
  });
  ui.CancelMatchButton = cancel.gameObject().ref();
  ui.MatchSpecsText = RefOf(b.Label("MatchSpecsText", "", &canvas));
  ui.OnlinePlayersText = RefOf(b.Label("OnlinePlayersText", "0", &canvas));
  ui.FriendlyTimeoutPopup = b.Object("FriendlyTimeoutPopup", &canvas, false).ref();
  ui.RoomIsFullPopup = b.Object("RoomIsFullPopup", &canvas, false).ref();
}

// The mode buttons' fee, reward and rounds labels and their currency icons.
void BuildModeButtons(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas) {
  engine::GameObject& modes = b.Object("ChallengeModes", &canvas, false);
  ui.ChallengeModes = modes.ref();
  auto label = [&](const std::string& name) { return RefOf(b.Label(name, "0", &modes)); };
  holder.ProFeesText = label("ProFeesText");
  holder.ProRewardText = label("ProRewardText");
  holder.RockeyFeesText = label("RockeyFeesText");
  holder.RockeyRewardText = label("RockeyRewardText");
  holder.NewbieFeesText = label("NewbieFeesText");
  holder.NewbieRewardText = label("NewbieRewardText");
  holder.ProRoundsText = label("ProRoundsText");
  holder.RookieRoundsText = label("RookieRoundsText");
  holder.NewbieRoundsText = label("NewbieRoundsText");
  auto icon = [&](const std::string& name) { return b.Picture(name, &modes, false).gameObject().ref(); };
  ui.RockeyFeesSilverIcon = icon("RockeyFeesSilverIcon");
  ui.RockeyFeesGoldIcon = icon("RockeyFeesGoldIcon");
  ui.RockeyRewardSilverIcon = icon("RockeyRewardSilverIcon");
  ui.RockeyRewardGoldIcon = icon("RockeyRewardGoldIcon");
  ui.ProFeesSilverIcon = icon("ProFeesSilverIcon");
  ui.ProFeesGoldIcon = icon("ProFeesGoldIcon");
  ui.ProRewardSilverIcon = icon("ProRewardSilverIcon");
  ui.ProRewardGoldIcon = icon("ProRewardGoldIcon");
  ui.NewbieFeesSilverIcon = icon("NewbieFeesSilverIcon");
  ui.NewbieFeesGoldIcon = icon("NewbieFeesGoldIcon");
  ui.NewbieRewardSilverIcon = icon("NewbieRewardSilverIcon");
  ui.NewbieRewardGoldIcon = icon("NewbieRewardGoldIcon");
}

// The balances, with the animations of an amount dropped from or added to them.
void BuildBalances(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas) {
  engine::GameObject& bar = b.Object("Balances", &canvas);
  holder.CashCountText = RefOf(b.Label("CashCountText", "0", &bar));
  holder.GoldCountText = RefOf(b.Label("GoldCountText", "0", &bar));
  auto animation = [&](const std::string& name) { return b.Label(name, "", &bar, false).gameObject().ref(); };
  ui.SilverCashDrop = animation("SilverCashDrop");
  ui.GoldCashDrop = animation("GoldCashDrop");
  ui.SilverCashAddition = animation("SilverCashAddition");
  ui.GoldCashAddition = animation("GoldCashAddition");
}

// The customization screen's three lists and the hidden templates of their entries.
void BuildCustomizationLists(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas) {
  engine::GameObject& inventory = b.Object("MiddleInventory", &canvas, false);
  ui.CustomizationTypesScrollView = b.Object("CustomizationTypesScrollView", &inventory).ref();
  engine::GameObject& parts = b.Object("CustomizationPartsScrollView", &inventory, false);
  ui.CustomizationPartsScrollView = parts.ref();
  engine::GameObject& guns = b.Object("CustomizationGunsTypesScrollView", &inventory, false);
  ui.CustomizationGunsTypesScrollView = guns.ref();
  holder.CustomizationPartTemplate = b.Object("CustomizationPartEntry", &parts, false).ref();
  holder.CustomizationGunTemplate = b.Object("CustomizationGunEntry", &guns, false).ref();
}

// The display name: the name as typed and the submit button. The shell's length rule
// (3 to 25 UTF-16 units) guards the request.
void BuildDisplayNamePopup(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  engine::GameObject& popup = b.Object("DisplayNamePopup", &canvas, false);
  ui.DisplayNamePopup = popup.ref();
  ui.NickNameText = RefOf(b.Label("NickNameText", "", &popup));
  engine::InputField& field = b.Object("NickNameInput", &popup).AddComponent<engine::InputField>();
  engine::Ref<engine::InputField> fieldRef = RefOf(field);
  b.Button("SubmitDisplayNameButton", &popup).AddListener([fieldRef] {
    engine::InputField* input = fieldRef.get();
    PlayFabManager* backend = PlayFabManager::instance();
    if (!input || !backend || input->text.empty()) return;
    const std::size_t length = text_values::Utf16Length(input->text);
    if (length < 3 || length > 25) return;
    backend->UpdateDisplayName(input->text);
  });
}

void BuildCharacterChoicePopup(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  engine::GameObject& popup = b.Object("ChooseCharacterPopup", &canvas, false);
  ui.ChooseCharacterPopup = popup.ref();
  auto choose = [](int index) {
    return [index] {
      if (PlayFabManager* backend = PlayFabManager::instance()) backend->CharacterChoice(index);
    };
  };
  b.Button("MaleCharacterButton", &popup).AddListener(choose(0));
  b.Button("FemaleCharacterButton", &popup).AddListener(choose(1));
}

void BuildBackendPopups(SceneBuilder& b, SceneObjectsHolder& holder, engine::GameObject& canvas) {
  holder.NoInternetPopup = b.Object("NoInternetPopup", &canvas, false).ref();
  holder.SomethingWentWrongPopup = b.Object("SomethingWentWrongPopup", &canvas, false).ref();
  holder.UpdateGamePopup = b.Object("UpdateGamePopup", &canvas, false).ref();
  holder.BanPopup = b.Object("BanPopup", &canvas, false).ref();
  holder.PlayerInfoPopupObject = b.Object("PlayerInfoPopup", &canvas, false).ref();
  holder.NoAdsPopup = b.Object("NoAdsPopup", &canvas, false).ref();
  engine::GameObject& news = b.Object("TitleNewsPopup", &canvas, false);
  holder.TitleNewsPopup = news.ref();
  holder.TitleNewsTitleText = RefOf(b.Label("TitleNewsTitleText", "", &news));
  holder.TitleNewsBodyText = RefOf(b.Label("TitleNewsBodyText", "", &news));
}

// The settings of the backend component: the title and the items a new player starts with.
void ConfigureBackend(PlayFabManager& backend) {
  backend.PlayfabTitleID = "DUSTUP";
  backend.DefaultGunItemID = "gun_rsilver";
  backend.DefaultCharacterItemID = "character_mustachebrown";
  backend.DefaultHatMaleItemID = "Male_Hat_None";
  backend.DefaultHeadMaleItemID = "Male_Head_Normal";
  backend.DefaultShirtMaleItemID = "Male_Shirt_Black";
  backend.DefaultPantsMaleItemID = "Male_Pants_Green";
  backend.DefaultBootsMaleItemID = "Male_Boots_Navy";
  backend.DefaultHatFemaleItemID = "Female_Hat_None";
  backend.DefaultHeadFemaleItemID = "Female_Head_Normal";
  backend.DefaultShirtFemaleItemID = "Female_Shirt_White";
  backend.DefaultPantsFemaleItemID = "Female_Pants_Blue";
  backend.DefaultBootsFemaleItemID = "Female_Boots_Brown";
  backend.DefaultHealth = 1000;
  backend.DefaultDamage = 200;
}

}  // namespace

void BuildMenuScene(engine::World& world) {
  SceneBuilder b(world);
  ConfigureBackend(LongLived<PlayFabManager>(b, "PlayFabManager"));
  auto& participants = LongLived<ParticipantsData>(b, "ParticipantsData");
  LongLived<AIManager>(b, "AIManager");
  auto& training = LongLived<TrainingManager>(b, "TrainingManager");
  LongLived<SceneSyncManager>(b, "SceneSyncManager");
  LongLived<ShopData>(b, "ShopData");
  LongLived<ShopManager>(b, "ShopManager");
  LongLived<LocalPlayerInventory>(b, "LocalPlayerInventory");
  auto& mm = LongLived<MatchMakingManager>(b, "MatchMakingManager");
  LongLived<PhotonManager>(b, "PhotonManager");
  LongLived<PlayfabContentReciever>(b, "PlayfabContentReciever");

  // The shell first, so that its start comes before the holder's.
  auto& ui = b.Object("UIManager").AddComponent<UIManager>();
  auto& holder = b.Object("SceneObjectsHolder").AddComponent<SceneObjectsHolder>();
  b.Object("FriendsManager").AddComponent<FriendsManager>();
  b.Object("CustomRoomsManager").AddComponent<CustomRoomsManager>();
  engine::GameObject& canvas = b.Object("MainCanvas");
  b.Object("CustomRoomCreationPopup", &canvas, false).AddComponent<CustomRoomCreation>();
  ui.Loading = b.Object("Loading", &canvas).ref();
  ui.SemiFullLoading = b.Object("SemiFullLoading", &canvas, false).ref();
  ui.MainMenu = b.Object("MainMenu", &canvas).ref();
  ui.UITutorial = b.Object("UITutorial", &canvas, false).ref();
  holder.MainCanvas = training.MainCanvas = canvas.ref();
  holder.WelcomeCanvas = training.WelcomeCanvas = b.Object("WelcomeCanvas", nullptr, false).ref();
  holder.MissionsBadge = b.Object("MissionsBadge", &canvas, false).ref();
  holder.ItemDisplayNameText = RefOf(b.Label("ItemDisplayNameText", "", &canvas));
  // On later loads the long-lived components are the copies that remove themselves; the
  // live ones get this scene's objects from the holder when the scene starts.
  BuildVersusScreen(b, ui, participants, mm, holder, canvas);
  BuildShowroomPlaces(b, holder);
  BuildSearchControls(b, ui, canvas);
  BuildModeButtons(b, ui, holder, canvas);
  BuildBalances(b, ui, holder, canvas);
  BuildCustomizationLists(b, ui, holder, canvas);
  BuildDisplayNamePopup(b, ui, canvas);
  BuildCharacterChoicePopup(b, ui, canvas);
  BuildBackendPopups(b, holder, canvas);
}

}  // namespace dustup::scenes
