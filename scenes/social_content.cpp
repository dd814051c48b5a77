#include "scenes/social_content.h"

#include "menu/scene_objects_holder.h"
#include "menu/ui_manager.h"
#include "platform/engine/animator.h"
#include "progression/leaderboard_entry.h"
#include "progression/leaderboard_manager.h"
#include "progression/player_info_popup.h"
#include "scenes/scene_builder.h"
#include "social/chat_dimmer_turn_off_animation_trigger.h"
#include "social/firebase_manager.h"
#include "social/friend_element.h"
#include "social/friends_manager.h"
#include "social/message_item.h"
#include "social/photon_chat_manager.h"
#include "social/push_notification_manager.h"
#include "social/stranger_item.h"
#include "social/vs_animation_trigger.h"

namespace dustup::scenes {

namespace {

// A button that runs `action` on the live instance of T, with its World current.
template <class T>
void OnClick(SceneBuilder& b, const std::string& name, engine::GameObject& parent, void (T::*action)()) {
  // The listener keeps the method pointer and the world but no manager, so a press after the
  // manager is gone finds a null instance and does nothing.
  b.Button(name, &parent).AddListener([&world = b.world(), action] {
    engine::World::Scope scope(world);
    if (T* live = T::instance()) (live->*action)();
  });
}

// How long the chat panel and the versus screen take to slide.
constexpr float kSlideSeconds = 0.25f;

// The tabs live in the social screen's content area, so the menu's social button shows
// them with the screen.
void BuildFriendsScreen(SceneBuilder& b, FriendsManager& friends, engine::GameObject& canvas,
                        engine::GameObject& middle) {
  engine::GameObject& screen = b.Object("SocialScreen", &middle);
  friends.FriendsSelectionBox = b.Object("FriendsSelectionBox", &screen).ref();
  friends.SearchSelectionBox = b.Object("SearchSelectionBox", &screen, false).ref();
  OnClick(b, "MyFriendsTabButton", screen, &FriendsManager::MyFriendsSelection);
  OnClick(b, "SearchTabButton", screen, &FriendsManager::SearchForFriendsSelection);
  engine::GameObject& mine = b.Object("MyFriendsMenu", &screen);
  friends.MyFriendsMenu = mine.ref();
  engine::GameObject& list = b.Object("FriendsListContent", &mine);
  FriendElement& first = FriendElement::Build(b.world(), "FriendElement", &list);
  first.gameObject().SetActive(false);
  friends.FriendElementTemplate = first.gameObject().ref();
  friends.NoResultMyFriendsObject = b.Object("NoResultMyFriendsObject", &mine, false).ref();
  engine::GameObject& search = b.Object("SearchMenu", &screen, false);
  friends.SearchMenu = search.ref();
  engine::InputField& field = b.Object("SearchFriendInput", &search).AddComponent<engine::InputField>();
  engine::Ref<engine::InputField> fieldRef = RefOf(field);
  auto submit = [&world = b.world(), fieldRef] {
    engine::World::Scope scope(world);
    FriendsManager* live = FriendsManager::instance();
    if (live && fieldRef) live->Search(fieldRef->text);
  };
  field.onEndEdit.push_back([submit](const std::string&) { submit(); });
  b.Button("SearchFriendButton", &search).AddListener(submit);
  friends.StrangerElementTemplate = StrangerItem::Build(b.world(), &search).gameObject().ref();
  friends.NoResultSearchObject = b.Object("NoResultSearchObject", &search, false).ref();
  friends.FriendsLoading = b.Object("FriendsLoading", &screen, false).ref();
  friends.FriendAddedPopup = b.Object("FriendAddedPopup", &canvas, false).ref();
  friends.AlreadyFriendsPopup = b.Object("AlreadyFriendsPopup", &canvas, false).ref();
}

// Builds the rows in index order under the list, so position i in the result is the row named
// prefix plus i: "KillsRow" gives KillsRow0 to KillsRow49.
std::vector<engine::Ref<engine::GameObject>> Rows(SceneBuilder& b, const std::string& prefix, engine::GameObject& list) {
  std::vector<engine::Ref<engine::GameObject>> rows;
  for (int i = 0; i < kLeaderboardRows; ++i) {
    rows.push_back(LeaderboardEntry::Build(b.world(), prefix + std::to_string(i), list).gameObject().ref());
  }
  return rows;
}

// The kills and silver lists are built alike, each with its own parent, selection box, rows and
// extra entry. What is added to one usually has to be added to the other.
void BuildLeaderboardScreen(SceneBuilder& b, engine::GameObject& canvas) {
  auto& board = b.Object("LeaderboardManager").AddComponent<LeaderboardManager>();
  engine::GameObject& screen = b.Object("LeaderboardScreen", &canvas);
  board.killsSelectionBox = b.Object("killsSelectionBox", &screen, false).ref();
  board.SilverSelectionBox = b.Object("SilverSelectionBox", &screen, false).ref();
  OnClick(b, "KillsTabButton", screen, &LeaderboardManager::KillsSelection);
  OnClick(b, "SilverTabButton", screen, &LeaderboardManager::SilverSelection);
  engine::GameObject& kills = b.Object("KillsMiddle", &screen, false);
  engine::GameObject& silver = b.Object("SilverMiddle", &screen, false);
  board.KillsMiddle = kills.ref();
  board.SilverMiddle = silver.ref();
  board.LeaderboardRecordsKills = Rows(b, "KillsRow", kills);
  board.LeaderboardRecordSilver = Rows(b, "SilverRow", silver);
  // An entry outside the numbered rows: it is built after them, so it is the last child of its
  // list, and it is kept in a field of its own instead of the rows vector.
  board.LeaderboardPlayerOutKills = LeaderboardEntry::Build(b.world(), "KillsPlayerOut", kills).gameObject().ref();
  board.LeaderboardPlayerOutSilver = LeaderboardEntry::Build(b.world(), "SilverPlayerOut", silver).gameObject().ref();
  // The two camera positions are places in the scene with coordinates, so no canvas is passed as
  // their parent.
  board.LeaderboardCameraPos = b.At("LeaderboardCameraPos", {-2.0f, 1.6f, 1.0f}, {0.0f, -30.0f, 0.0f}).ref();
  board.CharacterCameraPos = b.At("LeaderboardCharacterCameraPos", {0.0f, 1.4f, 0.5f}).ref();
}

void BuildChatPanel(SceneBuilder& b, engine::GameObject& canvas) {
  auto& chat = b.Object("PhotonChatManager").AddComponent<PhotonChatManager>();
  engine::GameObject& panel = b.Object("ChatPanel", &canvas, false);
  engine::Animator& slide = panel.AddComponent<engine::Animator>();
  AddSlide(slide, "Enter", kSlideSeconds);
  // The dimmer stays behind the panel until the panel has slid away.
  AddSlide(slide, "Exit", kSlideSeconds, "TurnOff");
  auto& dimmer = panel.AddComponent<ChatDimmerTurnOffAnimationTrigger>();
  dimmer.Dimmer = b.Object("ChatDimmer", &canvas, false).ref();
  chat.ChatObject = panel.ref();
  engine::GameObject& view = b.Object("ChatScrollView", &panel);
  chat.ChatScrollChat = RefOf(view.AddComponent<engine::ScrollRect>());
  engine::GameObject& content = b.Object("ChatContent", &view);
  MessageItem& entry = MessageItem::Build(b.world(), "MessageItem", &content);
  entry.gameObject().SetActive(false);
  chat.MessageItemTemplate = entry.gameObject().ref();
  engine::InputField& field = b.Object("ChatInputField", &panel).AddComponent<engine::InputField>();
  field.characterLimit = 200;
  chat.ChatInputField = RefOf(field);
  chat.EditedText = RefOf(b.Label("ChatEditedText", "", &panel));
  field.onEndEdit.push_back([&world = b.world()](const std::string&) {
    engine::World::Scope scope(world);
    if (PhotonChatManager* live = PhotonChatManager::instance()) live->DoneEditingMessage();
  });
  OnClick(b, "ChatSendButton", panel, &PhotonChatManager::PublishMessageToChannel);
  OnClick(b, "ChatCloseButton", panel, &PhotonChatManager::ChatButtonPressedExit);
  OnClick(b, "ChatOpenButton", canvas, &PhotonChatManager::ChatButtonPressedEnter);
  chat.ChatBadge = b.Object("ChatBadge", &canvas, false).ref();
}

// Neither component gets a listener here; the only thing wired is an empty label on the canvas
// that FirebaseManager can write to.
void BuildPush(SceneBuilder& b, engine::GameObject& canvas) {
  b.Object("PushNotificationManager").AddComponent<PushNotificationManager>();
  auto& firebase = b.Object("FirebaseManager").AddComponent<FirebaseManager>();
  firebase.DiagnosticLabel = RefOf(b.Label("PushDiagnosticLabel", "", &canvas));
}

}  // namespace

void BuildSocialContent(engine::World& world) {
  SceneBuilder b(world);
  auto* holder = world.FindObjectOfType<SceneObjectsHolder>();
  engine::GameObject* canvas = holder && holder->MainCanvas ? holder->MainCanvas.get() : nullptr;
  if (!holder || !canvas) {
    world.log().Log("BuildSocialContent: the menu has no canvas yet; the social screens are not built");
    return;
  }
  const UIManager* ui = world.FindObjectOfType<UIManager>();
  engine::GameObject* middle = ui && ui->SocialAndFriendsMiddle ? ui->SocialAndFriendsMiddle.get() : canvas;
  FriendsManager* friends = world.FindObjectOfType<FriendsManager>();
  if (!friends) friends = &b.Object("FriendsManager").AddComponent<FriendsManager>();
  BuildFriendsScreen(b, *friends, *canvas, *middle);
  BuildLeaderboardScreen(b, *canvas);
  if (holder->PlayerInfoPopupObject) PlayerInfoPopup::Build(world, *holder->PlayerInfoPopupObject);
  BuildChatPanel(b, *canvas);
  BuildPush(b, *canvas);
  if (holder->VSScreen) {
    // "RollOut" slides the versus screen away; its end hands the menu back.
    AddSlide(AnimatorOf(*holder->VSScreen), "RollOut", kSlideSeconds, "TurnOff");
    auto& trigger = holder->VSScreen->AddComponent<VSAnimationTrigger>();
    if (ui) {
      trigger.LowerMenu = ui->LowerMenu;
      trigger.NoEdgeTab = ui->NoEdgeMenu;
    }
  }
}

}  // namespace dustup::scenes
