#include "menu/ui_manager.h"

#include <algorithm>

#include "backend/play_fab_manager.h"
#include "backend/text_values.h"
#include "common/scene_objects.h"
#include "duel/game_transition_manager.h"
#include "duel/shooting_manager.h"
#include "duel_net/quick_chat_manager.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/match_making_manager.h"
#include "matchmaking/photon_manager.h"
#include "menu/scene_objects_holder.h"
#include "platform/device/browser.h"
#include "platform/engine/animator.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "progression/leaderboard_manager.h"
#include "progression/missions_manager.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_data.h"
#include "shop/shop_manager.h"
#include "shop/store_manager.h"
#include "social/friends_manager.h"

namespace dustup {

namespace {

using scene_objects::Show;
using Object = UIManager::Object;
using Mode = MatchMakingManager::MatchMode;

constexpr int kMenuScene = 0;
constexpr int kGameScene = 1;
// The service counts only the players it holds; the figure the menu shows starts higher.
constexpr int kOnlinePlayersOffset = 93;
constexpr float kOnlinePlayersPeriod = 2.0f;
// A move home shorter than this is not made; one stops easing at this fraction.
constexpr float kShortestMoveHome = 0.3f;
constexpr float kMoveHomeEnd = 0.4f;
constexpr std::size_t kShortestName = 3;
constexpr std::size_t kLongestName = 25;

// An empty reference or an object with no animator is ignored, so a button can be pressed in a
// scene that lacks the panel it would animate.
void Trigger(const Object& object, const char* trigger) {
  if (!object) return;
  if (auto* animator = object->GetComponent<engine::Animator>()) animator->SetTrigger(trigger);
}

bool Shown(const Object& object) { return object && object->activeSelf(); }

// Runs the call on T's instance, or does nothing when there is none. The call is made before On
// returns and is not kept, so a lambda may capture the caller's locals.
template <class T, class Call>
void On(Call call) {
  if (T* component = T::instance()) call(*component);
}

// The gun copy on the showroom's stand.
void ShowStandGun(bool visible) {
  On<ShopManager>([visible](ShopManager& shop) { Show(shop.activeGunItem, visible); });
}

// The two flags are set as a pair: opening the inventory turns the character room on, while
// opening the store or leaving the inventory turns both off.
void ShopShowRooms(bool gun, bool character) {
  On<ShopManager>([gun, character](ShopManager& shop) {
    shop.IsGunShowRoom = gun;
    shop.IsCharacterShowRoom = character;
  });
}

// Screens built in their own files, whose components may not be in this scene: the
// social screens (friends, leaderboards, chat) and the custom rooms' list. Each call is
// a no-op until its component is there to take it.
void FriendsMyFriendsSelection() {
  if (FriendsManager* friends = FriendsManager::instance()) friends->MyFriendsSelection();
}

// The flag is set both ways, but only opening moves to the leaderboard; the way back is made by
// LeaderboardBack.
void LeaderboardShown(bool active) {
  LeaderboardManager* board = LeaderboardManager::instance();
  if (!board) return;
  board->IsLeaderboardActive = active;
  if (active) board->TranslateToLeaderboard();
}

void LeaderboardBack() {
  LeaderboardManager* board = LeaderboardManager::instance();
  if (!board) return;
  board->SilverSelection();
  board->ReturnToCharacterPos();
}

void RefreshCustomRoomsList() {
  if (PhotonManager* photon = PhotonManager::instance()) photon->RefreshCustomRoomsList();
}

}  // namespace

// ----- Start and every frame -----

const engine::MethodTable* UIManager::Methods() const {
  // InvokeRepeating in Start asks for this entry by name, so the two strings must stay equal.
  static const engine::MethodTable table =
      engine::MethodTable::Of<UIManager>({{"GetCurrentOnlinePlayersNumbers", &UIManager::GetCurrentOnlinePlayersNumbers}});
  return &table;
}

void UIManager::Start() {
  // Stands before the scene checks, so the count is refreshed in the duel as well as in the menu.
  InvokeRepeating("GetCurrentOnlinePlayersNumbers", kOnlinePlayersPeriod, kOnlinePlayersPeriod);
  const int scene = world().ActiveSceneIndex();
  if (scene == kGameScene) Show(Loading, true);
  if (scene != kMenuScene) return;
  Show(DisplayNamePopup, false);
  Show(Loading, true);
  // Comes before CleanAndReassign, which for a logged-in player calls
  // InitSelectedCharacterGunOnLaunch on the same inventory; a default gun found in the catalog is
  // in place by then.
  ShowDefaultGunWhenNone();
  if (SceneObjectsHolder* holder = SceneObjectsHolder::instance()) holder->CleanAndReassign();
}

void UIManager::ShowDefaultGunWhenNone() {
  LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  const PlayFabManager* backend = PlayFabManager::instance();
  const ShopManager* shop = ShopManager::instance();
  if (!inventory || !backend || !shop) return;
  // A record with a prefab is a real selection and is kept; a null record, or one without a
  // prefab, is replaced by the default gun.
  if (inventory->CurrentSelectedGun && inventory->CurrentSelectedGun->GunPrefab) return;
  // Before the catalog has arrived there is no such gun yet; the empty record stays.
  if (auto gun = shop->GetGunWithItemID(backend->DefaultGunItemID)) inventory->CurrentSelectedGun = gun;
}

void UIManager::Update() {
  if (!isTranslateToInitialPos) return;
  // A move too short to make is over at once; a flag left set would block the next one.
  if (journeyLength < kShortestMoveHome) {
    isTranslateToInitialPos = false;
    return;
  }
  StepMoveHome();
}

// Only records the start; Update makes the move over the following frames. A call during a move
// restarts the clock and measures the distance from where the camera is now.
void UIManager::StartMoveHome() {
  startTime = static_cast<float>(world().Time());
  const engine::Camera* camera = engine::Camera::Main(world());
  journeyLength = camera && InitialCameraPos
                      ? glm::distance(camera->transform().Position(), InitialCameraPos->transform().Position())
                      : 0.0f;
  isTranslateToInitialPos = true;
}

void UIManager::StepMoveHome() {
  // The fraction is elapsed time times LerpingSpeed over the distance at the start. With a speed
  // of 2 and a distance of 4, an elapsed 0.5 gives 0.25; at 0.8 it reaches 0.4 and the flag is
  // cleared, though that frame still makes its step.
  const float t = (static_cast<float>(world().Time()) - startTime) * LerpingSpeed / journeyLength;
  if (t >= kMoveHomeEnd) isTranslateToInitialPos = false;
  engine::Camera* camera = engine::Camera::Main(world());
  if (!camera || !InitialCameraPos) return;
  // Each frame eases from where the camera is now, so the move slows as it nears home.
  const float step = std::clamp(t, 0.0f, 1.0f);
  engine::Transform& from = camera->transform();
  // The step is a share of what is left: at 0.25, a camera 4 away moves 1, and one 3 away moves
  // 0.75.
  from.SetPosition(glm::mix(from.Position(), InitialCameraPos->transform().Position(), step));
  from.SetRotation(glm::slerp(from.Rotation(), InitialCameraPos->transform().Rotation(), step));
}

// While the client is absent or not ready the label keeps its last figure. A count of 7 shows as
// 100.
void UIManager::GetCurrentOnlinePlayersNumbers() {
  const auto* realtime = world().Service<platform::RealtimeClient>();
  if (!realtime || !realtime->IsConnectedAndReady() || !OnlinePlayersText) return;
  OnlinePlayersText->text = std::to_string(realtime->CountOfPlayers() + kOnlinePlayersOffset);
}

// ----- The shop's buttons -----

void UIManager::UpdateShopPurchaseButtons(PurchaseMethod _method, std::uint32_t _cashAmount,
                                          std::uint32_t _goldAmount) {
  // Each button is compared with its own method, so at most one of the four shows and the other
  // three are hidden in the same pass.
  Show(GoldBuyButton, _method == PurchaseMethod::Gold);
  Show(CashBuyButton, _method == PurchaseMethod::Cash);
  Show(SelectButton, _method == PurchaseMethod::Purchased);
  Show(SelectedButton, _method == PurchaseMethod::Selected);
  // Only the price that belongs to the method is written; the other amount is ignored and its
  // label keeps its old text.
  if (_method == PurchaseMethod::Cash && CashPriceText) CashPriceText->text = std::to_string(_cashAmount);
  if (_method == PurchaseMethod::Gold && GoldPriceText) GoldPriceText->text = std::to_string(_goldAmount);
}

// Hides the gold popup as well, so that only one shortage shows at a time; the gold version below
// mirrors it.
void UIManager::DisplayNotEnoughSilverPopup() {
  Show(NotEnoughSilverPopup, true);
  Show(NotEnoughGoldPopup, false);
}

void UIManager::DisplayNotEnoughGoldPopup() {
  Show(NotEnoughGoldPopup, true);
  Show(NotEnoughSilverPopup, false);
}

// ----- The balance animations -----

namespace {

void PlayBalanceAnimation(const Object& object, const std::string& text) {
  if (!object) return;
  if (auto* label = object->GetComponent<engine::Text>()) label->text = text;
  object->SetActive(true);
}

}  // namespace

void UIManager::CurrencyDropAnimation(int _amount, item_records::CurrencyType _type) {
  if (_type != item_records::CurrencyType::Gold && _type != item_records::CurrencyType::Cash) return;
  PlayBalanceAnimation(_type == item_records::CurrencyType::Gold ? GoldCashDrop : SilverCashDrop,
                       std::to_string(_amount));
}

void UIManager::CurrencyAdditionAnimation(int _amount, item_records::CurrencyType _type) {
  if (_type != item_records::CurrencyType::Gold && _type != item_records::CurrencyType::Cash) return;
  // The sign as a char: GCC 12 at -O3 reports a false -Wrestrict for a one-letter string
  // literal put in front of a temporary string.
  PlayBalanceAnimation(_type == item_records::CurrencyType::Gold ? GoldCashAddition : SilverCashAddition,
                       '+' + std::to_string(_amount));
}

// ----- The menu's screens -----

// The lower menu slides away; its animation's end raises the frame over it.
void UIManager::OpenMenuScreen(const Object& screen) {
  // The other three screens are hidden in the same pass, which lets one screen open straight over
  // another, as the store does over the inventory.
  for (const Object* s : {&UI_Inventory, &UI_SocialAndFriends, &UI_Leaderboard, &UI_Store}) {
    Show(*s, s->get() == screen.get());
  }
  Trigger(LowerMenu, "Hide");
}

// The frame slides away with the screen on it; its animation's end raises the lower menu.
// Nothing here is a child of the frame, so the screens leave with it by hand.
void UIManager::CloseMenuScreen() {
  Trigger(NoEdgeMenu, "Hide");
  for (const Object* s : {&UI_Inventory, &UI_SocialAndFriends, &UI_Leaderboard, &UI_Store}) Show(*s, false);
}

void UIManager::DisplayInventory() {
  OpenMenuScreen(UI_Inventory);
  // The store hides the inventory's content area; the inventory brings it back.
  Show(MiddleInventory, true);
  ShopShowRooms(false, true);
  ShowStandGun(false);
  // The inventory opens on its characters, with the player's own name in the item name label.
  Inventory_CharactersButton();
}

void UIManager::DisplaySocialAndFriends() {
  OpenMenuScreen(UI_SocialAndFriends);
  Show(SocialAndFriendsMiddle, true);
  FriendsMyFriendsSelection();
}

void UIManager::DisplayLeaderboard() {
  LeaderboardShown(true);
  OpenMenuScreen(UI_Leaderboard);
  Show(LeaderboardMiddle, true);
}

void UIManager::DisplayStore() {
  // Must be read first: further down the inventory's middle is hidden, and OpenMenuScreen hides
  // the inventory itself, so a later reading would be false and BackFromStore would not return
  // there.
  storeOverInventory_ = Shown(UI_Inventory) && Shown(MiddleInventory);
  ShopShowRooms(false, false);
  StartMoveHome();
  On<ShopManager>([](ShopManager& shop) { shop.ReturnToCurrentlySelected(); });
  ShowStandGun(false);
  Show(MiddleInventory, false);
  Show(StoreDimmer, true);
  OpenMenuScreen(UI_Store);
  Show(StoreMiddle, true);
  On<StoreManager>([](StoreManager& store) { store.GoldSelection(); });
  // The store can be opened while lobby panels are up, so those showing are rolled out; the check
  // keeps the trigger away from hidden ones.
  if (Shown(MainLobbySelection)) MainLobbyRollOut();
  if (Shown(RoomsSelection)) RoomsSelectionRollOut();
  if (Shown(CustomRoomCreateionPopup)) Trigger(CustomRoomCreateionPopup, "RollOut");
}

void UIManager::BackFromStore() {
  Show(StoreDimmer, false);
  // Hides all four screens, the inventory among them, so bringing the inventory back has to come
  // after this call.
  CloseMenuScreen();
  On<StoreManager>([](StoreManager& store) { store.GoldSelection(); });
  Show(StoreMiddle, false);
  // A store opened from the inventory goes back to it, as the player left it.
  if (!storeOverInventory_) return;
  storeOverInventory_ = false;
  Show(UI_Inventory, true);
  Show(MiddleInventory, true);
}

void UIManager::BackFromFriendsAndSocial() {
  CloseMenuScreen();
  // Goes back to the same selection that DisplaySocialAndFriends opens with.
  FriendsMyFriendsSelection();
  Show(SocialAndFriendsMiddle, false);
}

void UIManager::BackFromInventory() {
  ShopShowRooms(false, false);
  CloseMenuScreen();
  StartMoveHome();
  On<ShopManager>([](ShopManager& shop) { shop.ReturnToCurrentlySelected(); });
  ShowStandGun(false);
}

void UIManager::BackFromLeaderboard() {
  LeaderboardShown(false);
  CloseMenuScreen();
  LeaderboardBack();
  Show(LeaderboardMiddle, false);
}

// ----- The lobby -----

void UIManager::MainPlayButtonPressed() { Show(MainLobbySelection, true); }

void UIManager::MultiplayerInit() {
  MainLobbyRollOut();
  Show(ChallengeModes, true);
  const PlayFabManager* backend = PlayFabManager::instance();
  // The text is hidden only when the backend has ProHasCursor set; with no backend it shows.
  Show(NoCrosshairTextObject, !(backend && backend->ProHasCursor));
}

void UIManager::OnlineRoomsButtonPressed() {
  MainLobbyRollOut();
  // Set before the rooms panel appears, so the panel comes up already marked as loading.
  Show(RoomsSelectionLoading, true);
  RefreshCustomRoomsList();
  Show(RoomsSelection, true);
}

void UIManager::RefreshRoomsButton() { RefreshCustomRoomsList(); }

void UIManager::CreateRoomButtonPressed() {
  RoomsSelectionRollOut();
  Show(RoomCreation, true);
}

void UIManager::BackButtonFromRoomsCreation() {
  RoomCreationRollOut();
  Show(RoomsSelection, true);
}

void UIManager::BackFromRoomsSelection() {
  RoomsSelectionRollOut();
  Show(MainLobbySelection, true);
}

void UIManager::BackButtonFromMissions() {
  MissionScreenRollOut();
  // Missions may have been collected on the screen being left, so what remains is checked again
  // here.
  On<MissionsManager>([](MissionsManager& missions) { missions.CheckIfAnyRemainingUnCollectedMissions(); });
}

// The roll-outs only set a trigger and leave the panel active; hiding it is left to the end of the
// animation, the job of AutoTurnOff.
void UIManager::MainLobbyRollOut() { Trigger(MainLobbySelection, "RollOut"); }
void UIManager::RoomsSelectionRollOut() { Trigger(RoomsSelection, "RollOut"); }
void UIManager::RoomCreationRollOut() { Trigger(RoomCreation, "RollOut"); }
void UIManager::MissionScreenRollOut() { Trigger(MissionScreen, "RollOut"); }
void UIManager::MultiplayerModesRollOut() { Trigger(ChallengeModes, "RollOut"); }

// ----- Searches by mode -----

struct UIManager::ModeSearch {
  const char* title;
  // Pointers to members let one search routine read each mode's own fee, currency and panel, with
  // the values taken at the press and not when the entry is written.
  int MatchMakingManager::*fee;
  std::string MatchMakingManager::*currency;
  Object UIManager::*panel;
  Mode mode;
};

// The balance is checked before anything moves: a shortage opens its popup and ends the search
// with the mode panel still up. The fee is only compared here, not taken.
void UIManager::SearchByMode(const ModeSearch& search) {
  if (MatchSpecsText) MatchSpecsText->text = search.title;
  MatchMakingManager* mm = MatchMakingManager::instance();
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (!mm || !inventory) return;
  // Fees are never negative; a broken one counts as free rather than wrapping around.
  const long long fee = std::max(0, mm->*search.fee);
  const std::string& currency = mm->*search.currency;
  // "ch" is checked against the Cash balance, which the popups call silver, and "gd" against Gold.
  if (currency == "ch") {
    // A balance equal to the fee is enough: for a fee of 100, a balance of 100 goes on and 99
    // opens the popup.
    if (inventory->GetCurrencyBalance(item_records::CurrencyType::Cash) < fee) return DisplayNotEnoughSilverPopup();
  } else if (currency == "gd") {
    if (inventory->GetCurrencyBalance(item_records::CurrencyType::Gold) < fee) return DisplayNotEnoughGoldPopup();
  } else {
    // With any other currency code no search starts, and the panel stays up with the title already
    // changed.
    return;
  }
  Trigger(this->*search.panel, "RollOut");
  mm->BeginMatchMaking(search.mode);
}

void UIManager::NewbieChallenge() {
  SearchByMode({"Newbie Challenge", &MatchMakingManager::NewbieFees, &MatchMakingManager::NewbieFeesCurrency,
                &UIManager::ChallengeModes, Mode::Newbie});
}

// Unlike the other two modes this one is started from the lobby panel, so that is the panel rolled
// out; its title says "Quick" while the mode searched for is Rockey.
void UIManager::RockeyChallenge() {
  SearchByMode({"Quick Challenge", &MatchMakingManager::RockeyFees, &MatchMakingManager::RockeyFeesCurrency,
                &UIManager::MainLobbySelection, Mode::Rockey});
}

void UIManager::ProChallenge() {
  SearchByMode({"Pro Challenge", &MatchMakingManager::ProFees, &MatchMakingManager::ProFeesCurrency,
                &UIManager::ChallengeModes, Mode::Pro});
}

void UIManager::CancelMatchMaking() {
  // The menu is put back whether or not a room was joined; only leaving the room and stopping the
  // search timer depend on being in one.
  ReturnToDefaultCharacterPos();
  auto* realtime = world().Service<platform::RealtimeClient>();
  if (!realtime || !realtime->InRoom()) return;
  realtime->LeaveRoom();
  On<PhotonManager>([](PhotonManager& photon) {
    photon.matchMakingTimer = 0.0f;
    photon.startTimer = false;
  });
}

void UIManager::ReturnToDefaultCharacterPos() {
  MatchMakingManager* mm = MatchMakingManager::instance();
  if (!isTranslateToInitialPos) {
    isVSTransition = false;
    StartMoveHome();
    // The move home takes the camera over from the search's move towards the versus view.
    if (mm) mm->isTranslateToMatchMaking = false;
    ShowStandGun(true);
    if (mm) Trigger(mm->VSScreen, "RollOut");
  }
  if (mm) {
    mm->BeginFriendlyMatchTimeout = false;
    mm->CurrentMatchMode = Mode::None;
  }
  On<CustomRoomsManager>([](CustomRoomsManager& rooms) {
    rooms.CurrentPhase = CustomRoomsManager::CustomRoomPhase::None;
  });
}

void UIManager::EnableCancelButton() { Show(CancelMatchButton, true); }

// ----- The duel -----

void UIManager::StartGameButton() {
  Show(MainMenu, false);
  Show(Ingame, true);
  On<GameTransitionManager>([](GameTransitionManager& transition) { transition.StartGame(); });
}

void UIManager::ShootButtonPressed() {
  On<ShootingManager>([](ShootingManager& shooting) { shooting.Shoot(); });
}

void UIManager::QuickChatPressedToggle() {
  // The flag is read before it is flipped: a closed chat gets "Enter", an open one "Exit".
  Trigger(QuickChatButton, QuickChatIsOpen ? "Exit" : "Enter");
  QuickChatIsOpen = !QuickChatIsOpen;
}

void UIManager::EmojiButtonPressed(int _index) {
  On<QuickChatManager>([_index](QuickChatManager& chat) { chat.SendEmoji(_index); });
  Trigger(QuickChatButton, "Exit");
  // Set outright and not toggled, so that after an emoji the next press of the chat button sends
  // "Enter".
  QuickChatIsOpen = false;
}

// ----- Profile and links -----

void UIManager::MyProfileInfo() {
  // The player's own profile uses the same request as anyone else's, given their own ID.
  On<PlayFabManager>([](PlayFabManager& backend) { backend.GetOtherPlayerStats(backend.PlayfabPlayerID); });
}

void UIManager::OpenExternalLink(const std::string& _link) {
  if (_link.empty()) return;
  if (platform::Browser* browser = world().Service<platform::Browser>()) browser->OpenURL(_link);
}

void UIManager::PrivacyPolicyButtonPressed() { OpenExternalLink(PrivacyPolicyLink); }

// ----- Customization and carousel -----

void UIManager::CustomizationPressed(int _index) {
  using Slot = ShopData::CustomizationPartType;
  // The same index picks the catalog's part type and the case below, so the buttons' numbers, the
  // enum's order and the cases must agree.
  On<ShopData>([_index](ShopData& catalog) { catalog.UnloadItems(static_cast<Slot>(_index)); });
  On<ShopManager>([_index](ShopManager& shop) {
    switch (_index) {
      case 0: shop.HatsSelection(); break;
      case 1: shop.HeadSelection(); break;
      case 2: shop.ShirtSelection(); break;
      case 3: shop.PantsSelection(); break;
      case 4: shop.BootsSelection(); break;
      default: break;  // not a clothing slot
    }
  });
}

void UIManager::BackFromCustomizationParts() {
  On<ShopData>([](ShopData& catalog) { catalog.BackButtonFromCustomizationParts(); });
}

void UIManager::CharacterSelectionShopManager() {
  On<ShopManager>([](ShopManager& shop) { shop.CharactersSelection(); });
}

void UIManager::Inventory_CharactersButton() {
  ShopManager* shop = ShopManager::instance();
  if (!shop) return;
  shop->CharactersSelection();
  const PlayFabManager* backend = PlayFabManager::instance();
  // Written after CharactersSelection, so that the player's name is the last thing put in the
  // label by this button.
  if (shop->ItemDisplayNameText && backend) shop->ItemDisplayNameText->text = world().Shape(backend->PlayerDisplayName);
}

void UIManager::Inventory_GunsButton() { On<ShopManager>([](ShopManager& s) { s.GunsSelection(); }); }
void UIManager::Inventory_NextButton() { On<ShopManager>([](ShopManager& s) { s.NextItem(); }); }
void UIManager::Inventory_PreviousButton() { On<ShopManager>([](ShopManager& s) { s.PreviousItem(); }); }
void UIManager::Inventory_SelectButton() { On<ShopManager>([](ShopManager& s) { s.SelectItem(); }); }
void UIManager::Inventory_BuyButton() { On<ShopManager>([](ShopManager& s) { s.Buy(); }); }

// ----- The display name -----

void UIManager::DisplayDisplayNamePopup() { Show(DisplayNamePopup, true); }

void UIManager::RemoveDisplayNamePopup() { Show(DisplayNamePopup, false); }

// Keeps the typed text in unFixedText and puts its shaped form in the field and the label. Run on
// a field that is already shaped, it would take the shaped form for the typed one.
void UIManager::FixText() {
  engine::InputField* field = NickNameInput.get();
  if (!field) return;
  unFixedText = field->text;
  field->text = world().Shape(unFixedText);
  if (NickNameText) NickNameText->text = field->text;
}

void UIManager::SubmitDisplayName() {
  engine::InputField* field = NickNameInput.get();
  // An empty field is ignored without an error popup, while a name of one or two units gets the
  // length error.
  if (!field || field->text.empty()) return;
  // A field written since the last shaping (a paste, a test) is shaped now, once.
  if (field->text != world().Shape(unFixedText)) FixText();
  // The length is taken from the shaped text in UTF-16 units, with both bounds allowed: 3 and 25
  // pass, 2 and 26 do not.
  const std::size_t length = text_values::Utf16Length(field->text);
  if (length < kShortestName || length > kLongestName) return DisplayNameError(NicknameValidation::ErrorType::Length);
  // The typed form is sent, not the shaped one in the field; the inventory shapes the display name
  // itself when it shows it.
  On<PlayFabManager>([this](PlayFabManager& backend) { backend.UpdateDisplayName(unFixedText); });
}

void UIManager::DisplayNameError(NicknameValidation::ErrorType _error) {
  // The validation component is looked for on the popup object itself; without the popup or the
  // component no error is shown.
  if (!DisplayNamePopup) return;
  if (auto* validation = DisplayNamePopup->GetComponent<NicknameValidation>()) validation->DisplayErrorPopup(_error);
}

}  // namespace dustup
