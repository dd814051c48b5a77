/*
 * Builds the menu's room list, room-creation popup and challenge popup as hidden panels and wires
 * their buttons. BuildRoomsContent runs three builders over one CustomRoomsManager, whose refs
 * they fill, then copies the list and creation refs to the UIManager, so both steer the same
 * objects. Row and challenge buttons call the component they were built with, creation buttons
 * look up the live popup at tap time, and navigation buttons go through OnShell. The rolling
 * panels hide themselves through an event at the end of their clip.
 */
#include "scenes/rooms_content.h"

#include <functional>

#include "matchmaking/custom_challenge_element.h"
#include "matchmaking/custom_room_creation.h"
#include "matchmaking/custom_room_item.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/friends_challenge_animation_trigger.h"
#include "matchmaking/photon_manager.h"
#include "menu/ui_manager.h"
#include "scenes/shell_buttons.h"
#include "shop/entry_template.h"

namespace dustup::scenes {

namespace {

using Object = engine::Ref<engine::GameObject>;

// How long the panels slide out and the challenge popup leaves.
constexpr float kRollOutSeconds = 0.3f;
constexpr float kChallengeExitSeconds = 0.5f;
// The popup opens on the first preset pair; rooms play three rounds.
constexpr int kStarterIndex = 0;
constexpr int kRoomRounds = 3;

// The end of a panel's slide-out hides it.
class PanelTurnOff : public engine::Component {
 public:
  // Reached by name from the RollOut clip's closing event. The panel is only made inactive, not
  // destroyed, so the refs the managers hold can show it again.
  void TurnOff() { gameObject().SetActive(false); }
  const engine::MethodTable* Methods() const override {
    // The string is what the clip's event names. It has to match the method name RollingPanel
    // passes to AddEndingClip, or the panel would slide out and stay active.
    static const auto table = engine::MethodTable::Of<PanelTurnOff>({{"TurnOff", &PanelTurnOff::TurnOff}});
    return &table;
  }
  std::string_view ClassName() const override { return "PanelTurnOff"; }
};

// An animator whose trigger plays a clip that ends by calling `method` on the object.
void AddEndingClip(engine::GameObject& object, const std::string& trigger, float seconds, const std::string& method) {
  auto& animator = object.AddComponent<engine::Animator>();
  // The event sits at the clip's full length: for RollOut both numbers are 0.3, so the call comes
  // once the slide is done. An earlier event would hide the panel in mid-slide.
  animator.clips[trigger] = {trigger, seconds, false, {{seconds, method}}};
  // One string serves as trigger, clip key and clip name. The assignment replaces the whole map,
  // so this is the animator's single trigger.
  animator.triggerClips = {{trigger, trigger}};
}

engine::GameObject& RollingPanel(SceneBuilder& b, const std::string& name, engine::GameObject& canvas) {
  engine::GameObject& panel = b.Object(name, &canvas, false);
  AddEndingClip(panel, "RollOut", kRollOutSeconds, "TurnOff");
  panel.AddComponent<PanelTurnOff>();
  return panel;
}

// The row starts hidden, with empty texts and its icons off, so it shows nothing until its item is
// filled in and the row is activated.
engine::GameObject& BuildRoomRow(engine::World& world) {
  SceneBuilder b(world);
  engine::GameObject& row = b.Object("CustomRoomRow", nullptr, false);
  auto& item = row.AddComponent<CustomRoomItem>();
  auto label = [&](const std::string& name) { return RefOf(b.Label(name, "", &row)); };
  item.NameText = label("NameText");
  item.FeesText = label("FeesText");
  item.RewardText = label("RewardText");
  item.RoundsText = label("RoundsText");
  item.TotalHealthText = label("TotalHealthText");
  item.TotalDamageText = label("TotalDamageText");
  auto icon = [&](const std::string& name) { return b.Picture(name, &row, false).gameObject().ref(); };
  item.FeesSilverIcon = icon("FeesSilverIcon");
  item.FeesGoldIcon = icon("FeesGoldIcon");
  item.RewardSilverIcon = icon("RewardSilverIcon");
  item.RewardGoldIcon = icon("RewardGoldIcon");
  item.RoomFullDimmer = b.Object("RoomFullDimmer", &row, false).ref();
  engine::Button& join = b.Button("JoinButton", &row);
  // The tap is bound to this row's own item, since many rows can exist at once and an instance
  // lookup could not tell them apart. A tap after the item is gone does nothing.
  join.AddListener([ref = item.RefTo<CustomRoomItem>()] {
    if (ref) ref->JoinRoom();
  });
  item.JoinButton = join.gameObject().ref();
  return row;
}

// A button that runs `work` on the live instance of T when there is one.
template <class T>
void OnClick(SceneBuilder& b, const std::string& name, engine::GameObject& parent, void (T::*work)()) {
  b.Button(name, &parent).AddListener([work] {
    if (T* live = T::instance()) (live->*work)();
  });
}

void BuildRoomList(SceneBuilder& b, CustomRoomsManager& rooms, engine::GameObject& canvas) {
  engine::GameObject& list = RollingPanel(b, "RoomsSelection", canvas);
  rooms.RoomsSelection = list.ref();
  // The loading and missing-room notices hang from the canvas, not from the list, so they can be
  // visible while the list panel is inactive.
  rooms.RoomsSelectionLoading = b.Object("RoomsSelectionLoading", &canvas, false).ref();
  rooms.RoomDoesNotExist = b.Object("RoomDoesNotExist", &canvas, false).ref();
  engine::GameObject& content = b.Object("RoomsListContent", &list);
  engine::GameObject& model = b.Object("CustomRoomTemplate", &content, false);
  // Load needs the row model to be registered already, which BuildRoomsContent does before it
  // calls this builder.
  model.AddComponent<EntryTemplate>().Entry = b.world().resources().Load(kCustomRoomRow);
  rooms.RoomTemplate = model.ref();
  engine::GameObject& none = b.Object("NoRoomsAvailable", &list, false);
  rooms.NoRoomsAvailable = none.ref();
  // Both create buttons open the creation popup in place of the list.
  Tap(b, "NoRoomsCreateRoomButton", &none, OnShell(&UIManager::CreateRoomButtonPressed));
  // The footer button starts hidden. The other create button lives under NoRoomsAvailable and so
  // appears and disappears with that notice.
  engine::Button& footer = Tap(b, "FooterCreateRoomButton", &list, OnShell(&UIManager::CreateRoomButtonPressed), false);
  rooms.FooterCreateRoomButton = footer.gameObject().ref();
  Tap(b, "RefreshRoomsButton", &list, OnShell(&UIManager::RefreshRoomsButton));
  Tap(b, "BackFromRoomsSelection", &list, OnShell(&UIManager::BackFromRoomsSelection));
  // The lobby's rooms button: the list opens loading, then shows what the lobby has.
  Tap(b, "OnlineRoomsButton", &canvas, OnShell(&UIManager::OnlineRoomsButtonPressed));
}

void BuildCreationPopup(SceneBuilder& b, CustomRoomsManager& rooms, engine::GameObject& canvas) {
  engine::GameObject& panel = RollingPanel(b, "RoomCreation", canvas);
  rooms.RoomCreation = panel.ref();
  // The popup's component stays live while its panel is hidden: the title's presets
  // arrive long before the player opens it.
  auto& popup = b.Object("CustomRoomCreateionPopup", &canvas).AddComponent<CustomRoomCreation>();
  popup.SelectedRounds = kRoomRounds;
  // The starting picture is silver: the three silver icons are shown and the three gold ones
  // hidden, with fees and reward both reading 0.
  auto icon = [&](const std::string& name, bool shown) { return b.Picture(name, &panel, shown).gameObject().ref(); };
  popup.CurrencySilverIcon = icon("CurrencySilverIcon", true);
  popup.CurrencyGoldIcon = icon("CurrencyGoldIcon", false);
  popup.FeesSilverIcon = icon("FeesSilverIcon", true);
  popup.FeesGoldIcon = icon("FeesGoldIcon", false);
  popup.RewardSilverIcon = icon("RewardSilverIcon", true);
  popup.RewardGoldIcon = icon("RewardGoldIcon", false);
  popup.FeesText = RefOf(b.Label("FeesText", "0", &panel));
  popup.RewardText = RefOf(b.Label("RewardText", "0", &panel));
  // Written from the same constant as SelectedRounds, so label and value agree at 3 before any
  // button is pressed.
  popup.RoundsText = RefOf(b.Label("RoundsText", std::to_string(kRoomRounds), &panel));
  // Makes a button that calls `work` on whichever popup is live at tap time, or does nothing
  // without one. The returned ref is kept for the fee and round buttons; the currency and create
  // buttons need only the tap.
  auto step = [&](const std::string& name, void (CustomRoomCreation::*work)()) {
    engine::Button& button = b.Button(name, &panel);
    button.AddListener([work] {
      if (CustomRoomCreation* live = CustomRoomCreation::instance()) (live->*work)();
    });
    return button.gameObject().ref();
  };
  popup.FeesIncreaseButton = step("FeesIncreaseButton", &CustomRoomCreation::IncreaseFees);
  popup.FeesDecreaseButton = step("FeesDecreaseButton", &CustomRoomCreation::DecreaseFees);
  popup.RoundsIncreaseButton = step("RoundsIncreaseButton", &CustomRoomCreation::IncreaseRounds);
  popup.RoundsDecreaseButton = step("RoundsDecreaseButton", &CustomRoomCreation::DecreaseRounds);
  step("CurrencyToggleButton", &CustomRoomCreation::ToggleCurrency);
  step("CreateRoomButton", &CustomRoomCreation::CreateRoomButtonPressed);
  Tap(b, "BackButtonFromRoomsCreation", &panel, OnShell(&UIManager::BackButtonFromRoomsCreation));
}

void BuildChallengePopup(SceneBuilder& b, CustomRoomsManager& rooms, engine::GameObject& canvas) {
  engine::GameObject& popup = b.Object("CustomChallengeSidePopup", &canvas, false);
  rooms.CustomChallengeSidePopup = popup.ref();
  auto& element = popup.AddComponent<CustomChallengeElement>();
  popup.AddComponent<FriendsChallengeAnimationTrigger>();
  // There is no PanelTurnOff on this object, so the TurnOff call at 0.5 seconds has to be answered
  // by a component the popup does carry.
  AddEndingClip(popup, "Exit", kChallengeExitSeconds, "TurnOff");
  element.OpponentNameText = RefOf(b.Label("ChallengeOpponentNameText", "", &popup));
  auto answer = [&](const std::string& name, void (CustomChallengeElement::*work)()) {
    // Holds a ref to this popup's element together with the method to run, so both answers share
    // one guard against an element that is gone.
    b.Button(name, &popup).AddListener([ref = element.RefTo<CustomChallengeElement>(), work] {
      if (ref) (ref.get()->*work)();
    });
  };
  answer("AcceptChallengeButton", &CustomChallengeElement::AcceptChallenge);
  answer("DeclineChallengeButton", &CustomChallengeElement::DeclineChallenge);
}

}  // namespace

void BuildRoomsContent(SceneBuilder& b, UIManager& ui, engine::GameObject& canvas) {
  // Has to come first: BuildRoomList loads this model while it sets up the row template.
  b.world().resources().Register(kCustomRoomRow, [](engine::World& w) -> engine::GameObject& { return BuildRoomRow(w); });
  auto& rooms = b.Object("CustomRoomsManager").AddComponent<CustomRoomsManager>();
  rooms.StarterIndex = kStarterIndex;
  BuildRoomList(b, rooms, canvas);
  BuildCreationPopup(b, rooms, canvas);
  BuildChallengePopup(b, rooms, canvas);
  // The shell's lobby buttons move between the same panels.
  ui.RoomsSelection = rooms.RoomsSelection;
  // These are one-time copies, so they must follow the builders that fill the refs. Replacing a
  // panel in the manager later would leave the shell pointing at the old one.
  ui.RoomsSelectionLoading = rooms.RoomsSelectionLoading;
  ui.RoomDoesNotExist = rooms.RoomDoesNotExist;
  ui.RoomCreation = rooms.RoomCreation;
  // The creation popup's component never hides; what the store rolls away is its panel.
  ui.CustomRoomCreateionPopup = rooms.RoomCreation;
}

}  // namespace dustup::scenes
