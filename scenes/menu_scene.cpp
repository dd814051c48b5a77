#include "backend/play_fab_manager.h"
#include "duel/ai_manager.h"
#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "duel_net/scene_sync_manager.h"
#include "matchmaking/custom_room_creation.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/match_making_manager.h"
#include "matchmaking/photon_manager.h"
#include "matchmaking/playfab_content_reciever.h"
#include "menu/nickname_validation.h"
#include "menu/scene_objects_holder.h"
#include "menu/ui_manager.h"
#include "scenes/menu_shell_content.h"
#include "scenes/progression_content.h"
#include "scenes/scene_builder.h"
#include "scenes/rooms_content.h"
#include "scenes/shell_buttons.h"
#include "scenes/scenes.h"
#include "scenes/social_content.h"
#include "scenes/tutorial_content.h"
#include "shop/cash_addition_animation_trigger.h"
#include "shop/cash_drop_animation_trigger.h"
#include "shop/customizaion_selection_manager.h"
#include "shop/entry_template.h"
#include "shop/iap_item.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_data.h"
#include "shop/shop_manager.h"
#include "shop/silver_store_item.h"
#include "shop/store_manager.h"
#include "social/friends_manager.h"

namespace dustup::scenes {

namespace {

using Label = engine::Ref<engine::Text>;

// How long a balance's drop or "+" animation shows.
constexpr float kBalanceAnimationSeconds = 1.0f;
// The store's gold packs, and its silver offers: gold given, silver got.
constexpr int kGoldPacks[] = {50, 120, 300, 700, 1500};
// The field order matters, because the table below fills the offers by position: the gold paid
// comes first, the silver received second.
struct SilverOffer {
  int gold, silver;
};
// The rate rises with the size of the offer: 1000 / 10 is 100 silver for one gold, then 2750 / 25
// = 110, 6000 / 50 = 120 and 13000 / 100 = 130. A new offer should keep to this climb, or a larger
// buy would be worth less than several small ones.
constexpr SilverOffer kSilverOffers[] = {{10, 1000}, {25, 2750}, {50, 6000}, {100, 13000}};

// A long-lived component on an object of its own, kept across scene loads. On every
// later menu load the copy built here finds the live one and removes itself.
template <class T>
T& LongLived(SceneBuilder& b, const std::string& name) {
  // The object is marked to survive before the component is added, so the component finds itself
  // on a lasting object from its first moment. The reference returned is to the component just
  // built, which on later loads is not the live one; what a caller writes through it then reaches
  // just the copy.
  engine::GameObject& object = b.Object(name);
  b.world().DontDestroyOnLoad(object);
  return object.AddComponent<T>();
}

// Fills the versus screen for two kinds of reader. The figures go to the shell, which is rebuilt
// with the scene; the screen, the opponent's box, the loading sign and the opponent's place go
// both to the long-lived components, which covers the first load, and to the holder, which covers
// later ones. A new scene object for a long-lived component needs both assignments.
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
  // The opponent's figures are children of this inactive box, while OpponentLoading starts active
  // beside it. When the versus screen is shown, the loading sign therefore stands in for the
  // figures until the box is activated.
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
  // Loadings takes a list, here with a single entry, and both owners receive the same one.
  participants.Loadings = holder.Loadings = {b.Object("OpponentLoading", &vs).ref()};
  // A place in the world and not on the canvas, since a character model stands there. Its turn of
  // 200 degrees is the matchmaking camera's 20 plus 180, so a figure placed here faces straight
  // back along that camera's view.
  engine::GameObject& place = b.At("OpponentCharacterPos", {1.5f, 0.0f, 4.0f}, {0.0f, 200.0f, 0.0f});
  participants.OpponentCharacterPos = mm.OpponentCharacterPos = holder.OpponentCharacterPos = place.ref();
}

// The showroom's places for the shop and the matchmaking camera.
void BuildShowroomPlaces(SceneBuilder& b, SceneObjectsHolder& holder) {
  holder.GunPos = b.At("GunPos", {0.6f, 1.2f, 2.0f}).ref();
  // The half turn makes the character face the camera's place for it, which lies at z = 0.5 in
  // front of the character's z = 3.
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
    if (UIManager* shell = UIManager::instance()) shell->CancelMatchMaking();
  });
  ui.CancelMatchButton = cancel.gameObject().ref();
  ui.MatchSpecsText = RefOf(b.Label("MatchSpecsText", "", &canvas));
  ui.OnlinePlayersText = RefOf(b.Label("OnlinePlayersText", "0", &canvas));
  ui.FriendlyTimeoutPopup = b.Object("FriendlyTimeoutPopup", &canvas, false).ref();
  ui.RoomIsFullPopup = b.Object("RoomIsFullPopup", &canvas, false).ref();
}

// The mode buttons' fee, reward and rounds labels and their currency icons.
void BuildModeButtons(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas) {
  // The texts go to the holder and the icons to the shell, so a change to what a mode shows
  // usually touches both. Everything here is a child of ChallengeModes and stays out of sight
  // until that object is activated.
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
  // Each fee and each reward has a silver and a gold icon, and all of them start hidden, so that
  // the one matching the mode's currency can be shown without first clearing the other.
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

// The balances, with the animations of an amount dropped from or added to them: showing
// one plays its clip, whose last frame hides it again.
void BuildBalances(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas) {
  engine::GameObject& bar = b.Object("Balances", &canvas);
  holder.CashCountText = RefOf(b.Label("CashCountText", "0", &bar));
  holder.GoldCountText = RefOf(b.Label("GoldCountText", "0", &bar));
  // One flag picks the clip, its closing event and the component that belongs to it, and the three
  // have to agree. For an addition the clip is "CashAddition", the event "CashAdditionFinished"
  // and the component CashAdditionAnimationTrigger; for a drop all three are the CashDrop ones.
  auto animation = [&](const std::string& name, bool addition) {
    engine::GameObject& object = b.Label(name, "", &bar, false).gameObject();
    auto& animator = object.AddComponent<engine::Animator>();
    const std::string clip = addition ? "CashAddition" : "CashDrop";
    const std::string end = addition ? "CashAdditionFinished" : "CashDropFinished";
    // The event's time equals the clip's length, so at one second the clip ends and the closing
    // event fires together. A later event time would fall outside the clip, and the label would
    // stay on show.
    animator.clips[clip] = {clip, kBalanceAnimationSeconds, false, {{kBalanceAnimationSeconds, end}}};
    animator.defaultClip = clip;
    // The component goes on the same object as the Animator, where the clip's closing event can
    // reach it.
    if (addition) object.AddComponent<CashAdditionAnimationTrigger>();
    else object.AddComponent<CashDropAnimationTrigger>();
    return object.ref();
  };
  ui.SilverCashDrop = animation("SilverCashDrop", false);
  ui.GoldCashDrop = animation("GoldCashDrop", false);
  ui.SilverCashAddition = animation("SilverCashAddition", true);
  ui.GoldCashAddition = animation("GoldCashAddition", true);
}

// The not-enough popups of the shop and the store, each closed by its own button.
void BuildNotEnoughPopups(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  // Makes one popup with its closing button inside, so that the button disappears along with it.
  // For "NotEnoughGoldPopup" the button is named "CloseNotEnoughGoldPopup", which keeps the names
  // of the two buttons apart.
  auto popup = [&](const std::string& name) {
    engine::GameObject& object = b.Object(name, &canvas, false);
    auto ref = object.ref();
    // The listener keeps a copy of the reference and tests it, since the lambda's local names are
    // gone by the time of a press and the popup itself may be too.
    Tap(b, "Close" + name, &object, [ref] {
      if (ref) ref->SetActive(false);
    });
    return ref;
  };
  ui.NotEnoughSilverPopup = popup("NotEnoughSilverPopup");
  ui.NotEnoughGoldPopup = popup("NotEnoughGoldPopup");
}

// The carousel of the inventory screen: the views, next and previous, and the buttons
// to buy or select the gun or character on show.
void BuildCarouselButtons(SceneBuilder& b, UIManager& ui, engine::GameObject& inventory) {
  Tap(b, "Inventory_CharactersButton", &inventory, OnShell(&UIManager::Inventory_CharactersButton));
  Tap(b, "Inventory_GunsButton", &inventory, OnShell(&UIManager::Inventory_GunsButton));
  Tap(b, "Inventory_NextButton", &inventory, OnShell(&UIManager::Inventory_NextButton));
  Tap(b, "Inventory_PreviousButton", &inventory, OnShell(&UIManager::Inventory_PreviousButton));
  // Both buy buttons run the same shell method, so the currency is not passed with the press. The
  // price label is a child of its button and appears with it; it is returned through the price
  // parameter because the return value is already the button's object. Any name other than
  // "GoldBuyButton" gets the cash label.
  auto buy = [&](const std::string& name, Label& price) {
    engine::Button& button = Tap(b, name, &inventory, OnShell(&UIManager::Inventory_BuyButton), false);
    price = RefOf(b.Label(name == "GoldBuyButton" ? "GoldPriceText" : "CashPriceText", "0", &button.gameObject()));
    return button.gameObject().ref();
  };
  ui.GoldBuyButton = buy("GoldBuyButton", ui.GoldPriceText);
  ui.CashBuyButton = buy("CashBuyButton", ui.CashPriceText);
  ui.SelectButton = Tap(b, "SelectButton", &inventory, OnShell(&UIManager::Inventory_SelectButton), false)
                        .gameObject()
                        .ref();
  // A plain object without a listener: it marks an item that is already selected, so pressing it
  // has nothing to do.
  ui.SelectedButton = b.Object("SelectedButton", &inventory, false).ref();
}

// The customization screen: the totals and their previewed change, the slot buttons, the
// three lists with the hidden templates of their entries, and the buy and select buttons
// of the outlined entry.
void BuildCustomizationScreen(SceneBuilder& b, UIManager& ui, engine::GameObject& inventory) {
  auto& screen = b.Object("CustomizationScreen", &inventory).AddComponent<CustomizaionSelectionManager>();
  // The screen component's own object serves as the parent of the totals, so they show and hide
  // with the screen.
  engine::GameObject& totals = screen.gameObject();
  screen.TotalHealthAmountText = RefOf(b.Label("TotalHealthAmountText", "0", &totals));
  screen.TotalDamageAmountText = RefOf(b.Label("TotalDamageAmountText", "0", &totals));
  // Health and damage each have a hidden difference object holding a text and two arrows that are
  // hidden as well. Activating the difference shows just the text; the arrow for a rise or a fall
  // has to be activated separately.
  engine::GameObject& health = b.Object("DifferenceOnTotalObject", &totals, false);
  screen.DifferenceOnTotalObject = health.ref();
  screen.DifferenceOnlyText = RefOf(b.Label("DifferenceOnlyText", "", &health));
  screen.UpArrow = b.Object("UpArrow", &health, false).ref();
  screen.DownArrow = b.Object("DownArrow", &health, false).ref();
  engine::GameObject& damage = b.Object("DifferenceOnTotalObjectDamage", &totals, false);
  screen.DifferenceOnTotalObjectDamage = damage.ref();
  screen.DifferenceDamageOnlyText = RefOf(b.Label("DifferenceDamageOnlyText", "", &damage));
  screen.UpArrowDamage = b.Object("UpArrowDamage", &damage, false).ref();
  screen.DownArrowDamage = b.Object("DownArrowDamage", &damage, false).ref();
  // Hangs from the inventory and not from the customization screen, and its reference goes to the
  // shell, so the buttons can be hidden while the totals stay visible.
  engine::GameObject& buttons = b.Object("SelectionAndBuyButtonsParents", &inventory, false);
  ui.SelectionAndBuyButtonsParents = buttons.ref();
  // Wraps an action on the customization screen as a button listener. The action is copied into
  // the listener, and the screen is looked up at the press, so nothing is called if no screen is
  // alive.
  auto onScreen = [](auto call) {
    return [call] {
      if (CustomizaionSelectionManager* s = CustomizaionSelectionManager::instance()) call(*s);
    };
  };
  Tap(b, "CustomizationBuyButton", &buttons, onScreen([](CustomizaionSelectionManager& s) { s.PurchaseItem(); }));
  Tap(b, "CustomizationSelectButton", &buttons, onScreen([](CustomizaionSelectionManager& s) { s.SelectItem(); }));
}

// The lists: the slot choice, the parts of one slot and the guns.
void BuildCustomizationLists(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& inventory) {
  engine::GameObject& types = b.Object("CustomizationTypesScrollView", &inventory);
  ui.CustomizationTypesScrollView = types.ref();
  // The parts and gun lists start hidden while the list of slots is visible, so the screen opens
  // on the choice of a slot.
  engine::GameObject& parts = b.Object("CustomizationPartsScrollView", &inventory, false);
  ui.CustomizationPartsScrollView = parts.ref();
  engine::GameObject& guns = b.Object("CustomizationGunsTypesScrollView", &inventory, false);
  ui.CustomizationGunsTypesScrollView = guns.ref();
  // Makes a hidden object inside a list that carries the loaded model for that list's entries. The
  // template stays inactive so that it does not appear as an entry itself; the holder receives it
  // for the code that fills the list.
  auto entryTemplate = [&](const std::string& name, engine::GameObject& list, const char* model) {
    engine::GameObject& object = b.Object(name, &list, false);
    object.AddComponent<EntryTemplate>().Entry = b.world().resources().Load(model);
    return object.ref();
  };
  holder.CustomizationPartTemplate = entryTemplate("CustomizationPartEntry", parts, kCustomizationPartEntry);
  holder.CustomizationGunTemplate = entryTemplate("CustomizationGunEntry", guns, kCustomizationGunEntry);
  // In slot order: hats, heads, shirts, pants, boots.
  constexpr const char* kSlotButtons[] = {"HatsButton", "HeadsButton", "ShirtsButton", "PantsButton", "BootsButton"};
  // The position in the array is the slot number handed to the shell: HatsButton sends 0,
  // ShirtsButton 2 and BootsButton 4. Reordering the names would make the buttons open the wrong
  // slots, while a name added at the end gets the next number by itself.
  for (int slot = 0; slot < static_cast<int>(std::size(kSlotButtons)); ++slot) {
    Tap(b, kSlotButtons[slot], &types, [slot] {
      if (UIManager* shell = UIManager::instance()) shell->CustomizationPressed(slot);
    });
  }
  // Going back takes two shell calls in this order, first leaving the parts list and then
  // returning to the character selection, so the button has a listener of its own instead of
  // OnShell, which is given one method. It starts hidden because there is nothing to go back from
  // while the slots are on show.
  ui.BackFromCustomizationPartsButton =
      Tap(b, "BackFromCustomizationPartsButton", &inventory, [] {
        if (UIManager* shell = UIManager::instance()) {
          shell->BackFromCustomizationParts();
          shell->CharacterSelectionShopManager();
        }
      }, false).gameObject().ref();
}

// The inventory screen, opened from the main menu: the showroom's carousel and the
// customization screen. Leaving it puts the player's own gun back on the stand.
void BuildInventoryScreen(SceneBuilder& b, UIManager& ui, SceneObjectsHolder& holder, engine::GameObject& canvas) {
  engine::GameObject& screen = b.Object("UI_Inventory", &canvas, false);
  ui.UI_Inventory = screen.ref();
  // Active inside the inactive screen, so opening UI_Inventory brings the content with it. The
  // shell has references to both and can also hide the content alone.
  engine::GameObject& inventory = b.Object("MiddleInventory", &screen);
  ui.MiddleInventory = inventory.ref();
  BuildCarouselButtons(b, ui, inventory);
  BuildCustomizationLists(b, ui, holder, inventory);
  BuildCustomizationScreen(b, ui, inventory);
  // The opening button hangs from the canvas, because inside the hidden screen it could not be
  // pressed. The way back sits inside the screen and shows just while the screen is open.
  Tap(b, "InventoryButton", &canvas, OnShell(&UIManager::DisplayInventory));
  Tap(b, "BackFromInventoryButton", &inventory, OnShell(&UIManager::BackFromInventory));
}

// The currency store: the gold packs and the silver offers, as a ladder where the larger
// buys give more for the money.
void BuildStore(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  engine::GameObject& screen = b.Object("UI_Store", &canvas, false);
  ui.UI_Store = screen.ref();
  // A sibling of the store screen and not its child, so showing the screen does not bring up the
  // dimmer; the shell has to switch each of them.
  ui.StoreDimmer = b.Object("StoreDimmer", &canvas, false).ref();
  engine::GameObject& store = b.Object("StoreMiddle", &screen);
  ui.StoreMiddle = store.ref();
  auto& manager = store.AddComponent<StoreManager>();
  manager.GoldSelectionBox = b.Object("GoldSelectionBox", &store).ref();
  // The store opens on the gold tab: the gold selection box and the gold list start active, their
  // silver counterparts inactive. To open on the other tab, both pairs have to be swapped, or the
  // marked tab would not match the list below it.
  manager.SilverSelectionBox = b.Object("SilverSelectionBox", &store, false).ref();
  engine::GameObject& gold = b.Object("GoldMiddleMenu", &store);
  engine::GameObject& silver = b.Object("SilverMiddleMenu", &store, false);
  manager.GoldMiddleMenu = gold.ref();
  manager.SilverMiddleMenu = silver.ref();
  // Turns a StoreManager method into a button listener. The pointer to the method is copied into
  // the listener, and the store is looked up at the press.
  auto onStore = [](void (StoreManager::*tab)()) {
    return [tab] {
      if (StoreManager* s = StoreManager::instance()) (s->*tab)();
    };
  };
  Tap(b, "GoldTabButton", &store, onStore(&StoreManager::GoldSelection));
  Tap(b, "SilverTabButton", &store, onStore(&StoreManager::SilverSelection));
  // The amount gives both the button's name and what the item grants: 300 makes "GoldPack_300"
  // with InGameCurrency 300. Equal amounts would produce two buttons of the same name.
  for (int pack : kGoldPacks) {
    engine::Button& button = b.Button("GoldPack_" + std::to_string(pack), &gold);
    auto& item = button.gameObject().AddComponent<IAPItem>();
    item.InGameCurrency = pack;
    // Captures a checked reference to this pack's own item, so each button gives its own amount
    // and a press after the item is destroyed is ignored.
    button.AddListener([ref = RefOf(item)] {
      if (ref) ref->GiveCurrency();
    });
  }
  // Each offer becomes a button named after its price, with the price and the yield stored on its
  // item: {25, 2750} makes "SilverOffer_25", which takes 25 gold and gives 2750 silver. The prices
  // therefore have to differ from one another.
  for (const SilverOffer& offer : kSilverOffers) {
    engine::Button& button = b.Button("SilverOffer_" + std::to_string(offer.gold), &silver);
    auto& item = button.gameObject().AddComponent<SilverStoreItem>();
    item.GoldAmount = offer.gold;
    item.SilverAmount = offer.silver;
    button.AddListener([ref = RefOf(item)] {
      if (ref) ref->BuySilver();
    });
  }
  Tap(b, "StoreButton", &canvas, OnShell(&UIManager::DisplayStore));
  Tap(b, "BackFromStoreButton", &store, OnShell(&UIManager::BackFromStore));
}

// The display name: the field where it is typed (shaped as it is confirmed), the submit
// button, and the error box of a name too short, too long or taken.
void BuildDisplayNamePopup(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  engine::GameObject& popup = b.Object("DisplayNamePopup", &canvas, false);
  ui.DisplayNamePopup = popup.ref();
  ui.NickNameText = RefOf(b.Label("NickNameText", "", &popup));
  engine::InputField& field = b.Object("NickNameInput", &popup).AddComponent<engine::InputField>();
  ui.NickNameInput = RefOf(field);
  // Runs when typing ends, not at each letter. The text passed in is ignored, as FixText takes no
  // argument and the shell already has the field through NickNameInput. The world's scope is
  // opened first, so the shell is looked up in this menu's world.
  field.onEndEdit.push_back([&world = b.world()](const std::string&) {
    engine::World::Scope scope(world);
    if (UIManager* shell = UIManager::instance()) shell->FixText();
  });
  Tap(b, "SubmitDisplayNameButton", &popup, OnShell(&UIManager::SubmitDisplayName));
  auto& validation = popup.AddComponent<NicknameValidation>();
  // The error box and its two messages all start inactive. An error shows when the box and one
  // message are activated; the box alone would come up without a reason in it.
  engine::GameObject& errors = b.Object("DisplayNameErrorPopup", &popup, false);
  validation.ErrorPopup = errors.ref();
  validation.LengthErrorObject =
      b.Label("DisplayNameLengthError", "Names are 3 to 25 letters long", &errors, false).gameObject().ref();
  validation.ExistErrorObject =
      b.Label("DisplayNameExistError", "That name is taken", &errors, false).gameObject().ref();
  auto box = errors.ref();
  // Closing hides just the error box, so the name popup beneath stays open for another try.
  Tap(b, "CloseDisplayNameErrorPopup", &errors, [box] {
    if (box) box->SetActive(false);
  });
}

void BuildCharacterChoicePopup(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  engine::GameObject& popup = b.Object("ChooseCharacterPopup", &canvas, false);
  ui.ChooseCharacterPopup = popup.ref();
  // Makes the listener for one choice, with the index copied into it. The backend is looked up at
  // the press because on later loads the live one is not the copy built with this scene.
  auto choose = [](int index) {
    return [index] {
      if (PlayFabManager* backend = PlayFabManager::instance()) backend->CharacterChoice(index);
    };
  };
  // The index is what tells the backend which character was chosen: 0 for male and 1 for female.
  // Swapping the numbers would give players the other character.
  b.Button("MaleCharacterButton", &popup).AddListener(choose(0));
  b.Button("FemaleCharacterButton", &popup).AddListener(choose(1));
}

// These references go to the holder alone. The backend outlives the scene, so references kept from
// an earlier load would point to popups that were destroyed with it.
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
  // Both outfits are set, one item for each of the five slots, because a new player picks the
  // character after the backend is configured.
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
  // Configured as soon as it is created, before the rest of the scene is built. On later loads
  // these values go to the copy that removes itself, and the live backend keeps those of the first
  // load.
  ConfigureBackend(LongLived<PlayFabManager>(b, "PlayFabManager"));
  auto& participants = LongLived<ParticipantsData>(b, "ParticipantsData");
  LongLived<AIManager>(b, "AIManager");
  // The reference is kept because the canvases below are written into it; components whose result
  // is dropped get nothing from this function directly.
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
  engine::GameObject& canvas = b.Object("MainCanvas");
  BuildRoomsContent(b, ui, canvas);
  // Starts active and covers the menu, so the player does not see it half prepared; whatever
  // finishes the start-up has to hide it through the shell.
  ui.Loading = b.Object("Loading", &canvas).ref();
  ui.SemiFullLoading = b.Object("SemiFullLoading", &canvas, false).ref();
  ui.MainMenu = b.Object("MainMenu", &canvas).ref();
  ui.UITutorial = b.Object("UITutorial", &canvas, false).ref();
  // The holder's reference serves every load, the training component's just the first, when that
  // component is the live one.
  holder.MainCanvas = training.MainCanvas = canvas.ref();
  // Has no parent, so it stands apart from MainCanvas and can be shown while the main canvas is
  // hidden. It must be stored before the next call, which dereferences the holder's reference to
  // fill it.
  holder.WelcomeCanvas = training.WelcomeCanvas = b.Object("WelcomeCanvas", nullptr, false).ref();
  BuildTutorialWelcome(b, *holder.WelcomeCanvas);
  holder.MissionsBadge = b.Object("MissionsBadge", &canvas, false).ref();
  holder.ItemDisplayNameText = RefOf(b.Label("ItemDisplayNameText", "", &canvas));
  // On later loads the long-lived components are the copies that remove themselves; the
  // live ones get this scene's objects from the holder when the scene starts.
  BuildVersusScreen(b, ui, participants, mm, holder, canvas);
  BuildShowroomPlaces(b, holder);
  BuildSearchControls(b, ui, canvas);
  BuildModeButtons(b, ui, holder, canvas);
  BuildBalances(b, ui, holder, canvas);
  BuildInventoryScreen(b, ui, holder, canvas);
  BuildStore(b, ui, canvas);
  BuildNotEnoughPopups(b, ui, canvas);
  BuildDisplayNamePopup(b, ui, canvas);
  BuildCharacterChoicePopup(b, ui, canvas);
  BuildBackendPopups(b, holder, canvas);
  BuildProgressionContent(b, ui, holder, canvas);
  BuildMenuShellContent(b, ui, holder, canvas);
  BuildSocialContent(world);
}

}  // namespace dustup::scenes
