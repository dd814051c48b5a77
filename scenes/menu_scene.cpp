#include "duel/ai_manager.h"
#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "duel_net/scene_sync_manager.h"
#include "matchmaking/custom_room_creation.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/ui_manager.h"
#include "scenes/scene_builder.h"
#include "scenes/scenes.h"
#include "shop/shop_data.h"
#include "shop/shop_manager.h"
#include "social/friends_manager.h"

namespace dustup::scenes {

namespace {

// A long-lived component on an object of its own, kept across scene loads. On every
// later menu load the copy built here finds the live one and removes itself.
template <class T>
T& LongLived(SceneBuilder& b, const std::string& name) {
  engine::GameObject& object = b.Object(name);
  b.world().DontDestroyOnLoad(object);
  return object.AddComponent<T>();
}

void BuildVersusScreen(SceneBuilder& b, UIManager& ui, ParticipantsData& participants,
                       MatchMakingManager& mm, engine::GameObject& canvas) {
  engine::GameObject& vs = b.Object("VSScreen", &canvas, false);
  mm.VSScreen = vs.ref();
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
  participants.OpponentAttsBox = box.ref();
  auto opponentLabel = [&](const std::string& name) { return RefOf(b.Label(name, "", &box)); };
  ui.OpponentNameText = opponentLabel("OpponentNameText");
  ui.OpponentKillsText = opponentLabel("OpponentKillsText");
  ui.OpponentDeathsText = opponentLabel("OpponentDeathsText");
  ui.OpponentFastestKillText = opponentLabel("OpponentFastestKillText");
  ui.OpponentSilverCountText = opponentLabel("OpponentSilverCountText");
  ui.OpponentGoldCountText = opponentLabel("OpponentGoldCountText");
  ui.OpponentHealthText = opponentLabel("OpponentHealthText");
  ui.OpponentDamageText = opponentLabel("OpponentDamageText");
  participants.Loadings = {b.Object("OpponentLoading", &vs).ref()};
  engine::GameObject& place = b.At("OpponentCharacterPos", {1.5f, 0.0f, 4.0f}, {0.0f, 200.0f, 0.0f});
  participants.OpponentCharacterPos = mm.OpponentCharacterPos = place.ref();
}

}  // namespace

void BuildMenuScene(engine::World& world) {
  SceneBuilder b(world);
  auto& participants = LongLived<ParticipantsData>(b, "ParticipantsData");
  LongLived<AIManager>(b, "AIManager");
  LongLived<TrainingManager>(b, "TrainingManager");
  LongLived<SceneSyncManager>(b, "SceneSyncManager");
  LongLived<ShopData>(b, "ShopData");
  LongLived<ShopManager>(b, "ShopManager");
  auto& mm = LongLived<MatchMakingManager>(b, "MatchMakingManager");

  auto& ui = b.Object("UIManager").AddComponent<UIManager>();
  b.Object("FriendsManager").AddComponent<FriendsManager>();
  b.Object("CustomRoomsManager").AddComponent<CustomRoomsManager>();
  engine::GameObject& canvas = b.Object("MainCanvas");
  b.Object("CustomRoomCreationPopup", &canvas, false).AddComponent<CustomRoomCreation>();
  ui.Loading = b.Object("Loading", &canvas).ref();
  ui.MainMenu = b.Object("MainMenu", &canvas).ref();
  // On later loads these components are the copies that remove themselves; the live
  // ones get this scene's objects from the re-linking after a duel.
  BuildVersusScreen(b, ui, participants, mm, canvas);
}

}  // namespace dustup::scenes
