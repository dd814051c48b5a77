#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "backend/play_fab_manager.h"
#include "bot/duel_bot.h"
#include "bot/online_phone.h"
#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "matchmaking/custom_challenge_element.h"
#include "matchmaking/custom_room_creation.h"
#include "matchmaking/custom_room_item.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "platform/text/arabic_text_shaper.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"

namespace dustup::bot {

// What a phone does to find its opponent in a duel between two named players.
enum class RoomRole {
  CreateRoom,       // opens a custom room from the creation popup and waits in it
  JoinRoom,         // finds that room in the list and taps its join button
  Challenge,        // challenges the other player by name and waits for the answer
  AcceptChallenge,  // waits for the challenge popup and accepts it
};

// One phone of a custom-room or friend-challenge duel, played by a bot through the
// menu's buttons: the start-up chain, a display name, the search of its role, the duel
// and the way back to the menu. Step it once per frame; the caller owns the services.
class RoomDuelPhone {
 public:
  enum class Stage { Booting, Naming, Connecting, Searching, WaitingForDuel, Dueling, Returning, Done };

  // `name` is this player's display name, `other` the other player's.
  RoomDuelPhone(engine::World& world, std::string name, std::string other, RoomRole role, BotSkill skill,
                std::uint64_t seed, std::ostream* log)
      : world_(world), name_(std::move(name)), other_(std::move(other)), role_(role), bot_(world, skill, seed) {
    result_.device = world.options().deviceId;
    world_.SetShaper(std::make_shared<platform::ArabicTextShaper>());
    world_.log().SetKeepLines(false);
    if (log) world_.log().SetSink([this, log](const std::string& line) { *log << "[" << name_ << "] " << line << '\n'; });
    // A player who has been through the tutorial: the menu opens on its lobby.
    world_.settings().SetInt("Tut", 1);
    scenes::RegisterScenes(world_);
    scenes::StartAtMenu(world_);
  }

  void BeforeFrame() {
    engine::World::Scope scope(world_);
    switch (stage_) {
      case Stage::Booting: Boot(); break;
      case Stage::Naming: Name(); break;
      case Stage::Connecting: Connect(); break;
      case Stage::Searching: Search(); break;
      case Stage::WaitingForDuel: WaitForDuel(); break;
      case Stage::Dueling: Duel(); break;
      case Stage::Returning: Return(); break;
      case Stage::Done: break;
    }
  }

  Stage stage() const { return stage_; }
  const OnlinePhoneResult& result() const { return result_; }
  const std::string& name() const { return name_; }

 private:
  static constexpr double kRetrySeconds = 1.0;

  platform::RealtimeClient* Realtime() const { return world_.Service<platform::RealtimeClient>(); }
  bool Shown(const std::string& object) const { return world_.Find(object) != nullptr; }
  bool Press(const std::string& button) { return engine::PressButton(world_, button); }

  // A new player picks a body at the popup, as a person would.
  bool ChoosingCharacter() {
    if (!Shown("MaleCharacterButton")) return false;
    Press("MaleCharacterButton");
    return true;
  }

  void Boot() {
    if (ChoosingCharacter() || Shown("Loading")) return;
    if (const PlayFabManager* backend = PlayFabManager::instance()) result_.playerId = backend->PlayfabPlayerID;
    stage_ = Stage::Naming;
  }

  void Name() {
    PlayFabManager* backend = PlayFabManager::instance();
    if (!backend) return;
    if (backend->PlayerDisplayName == name_) {
      if (!ChoosingCharacter()) stage_ = Stage::Connecting;
      return;
    }
    if (!name_sent_) backend->UpdateDisplayName(name_);
    name_sent_ = true;
  }

  void Connect() {
    platform::RealtimeClient* realtime = Realtime();
    if (realtime && realtime->InLobby()) stage_ = Stage::Searching;
  }

  void Search() {
    switch (role_) {
      case RoomRole::CreateRoom: CreateRoom(); break;
      case RoomRole::JoinRoom: JoinListedRoom(); break;
      case RoomRole::Challenge: ChallengeOther(); break;
      case RoomRole::AcceptChallenge: AcceptChallenge(); break;
    }
  }

  void Searched() {
    result_.searched = true;
    stage_ = Stage::WaitingForDuel;
  }

  void CreateRoom() {
    // The popup starts from the title's first presets pair, in the player's name.
    if (CustomRoomCreation* popup = CustomRoomCreation::instance()) popup->InitValues();
    if (!Press("OnlineRoomsButton")) return;
    if (!Press(Shown("FooterCreateRoomButton") ? "FooterCreateRoomButton" : "NoRoomsCreateRoomButton")) return;
    if (Press("CreateRoomButton")) Searched();
  }

  // The list again now and then until the other player's room shows up.
  void JoinListedRoom() {
    if (world_.Time() < next_try_) return;
    next_try_ = world_.Time() + kRetrySeconds;
    if (!Shown("RoomsSelection") && !Press("OnlineRoomsButton")) return;
    if (Shown("RefreshRoomsButton")) Press("RefreshRoomsButton");
    const CustomRoomsManager* rooms = CustomRoomsManager::instance();
    if (!rooms) return;
    for (const auto& row : rooms->ActiveRooms) {
      CustomRoomItem* item = row ? row->GetComponent<CustomRoomItem>() : nullptr;
      if (!item || item->Name != other_ || item->IsFull) continue;
      if (item->JoinButton && item->JoinButton->GetComponent<engine::Button>()->Click()) Searched();
      return;
    }
  }

  void ChallengeOther() {
    if (MatchMakingManager* mm = MatchMakingManager::instance()) mm->BeginCustomChallengeMatchMaking(other_);
    Searched();
  }

  void AcceptChallenge() {
    if (Press("AcceptChallengeButton")) Searched();
  }

  void WaitForDuel() {
    if (!NetworkGameManager::instance()) return;
    const AIManager* ai = AIManager::instance();
    result_.vsComputer = ai && ai->AIIsActive;
    stage_ = Stage::Dueling;
  }

  void Duel() {
    bot_.BeforeFrame();
    const NetworkGameManager* referee = NetworkGameManager::instance();
    if (referee && (referee->GameIsFinished || Shown("OpponentLeft")) && !result_.decided) {
      result_.decided = true;
      // Rounds decide a match as often as a kill does: the referee says who won.
      result_.won = referee->GameIsFinished ? referee->LocalPlayerWon : Shown("OpponentLeft");
    }
    if (!referee && result_.decided) stage_ = Stage::Returning;
  }

  void Return() {
    if (world_.ActiveSceneIndex() != scenes::kMenuSceneIndex) return;
    result_.backAtMenu = true;
    stage_ = Stage::Done;
  }

  engine::World& world_;
  std::string name_;
  std::string other_;
  RoomRole role_;
  DuelBot bot_;
  Stage stage_ = Stage::Booting;
  OnlinePhoneResult result_;
  bool name_sent_ = false;
  double next_try_ = 0.0;
};

// Which way two players meet.
enum class RoomFlow { CustomRoom, FriendChallenge };

// Plays one custom-room or friend-challenge duel between two phones whose Worlds already
// have their backend and realtime services. `beforeFrame` runs before every frame (a
// relay clock that follows the frames); both phones step at 60 frames a second of World
// time for at most `maxSeconds`. Returns the first phone's result, then the second's.
inline std::vector<OnlinePhoneResult> PlayRoomDuel(RoomFlow flow, engine::World& first, engine::World& second,
                                                   BotSkill skill, std::uint64_t seed, std::ostream* log,
                                                   float maxSeconds, const std::function<void()>& beforeFrame = {}) {
  const bool room = flow == RoomFlow::CustomRoom;
  const std::string firstName = "Rider" + std::to_string(seed) + "A";
  const std::string secondName = "Rider" + std::to_string(seed) + "B";
  RoomDuelPhone a(first, firstName, secondName, room ? RoomRole::CreateRoom : RoomRole::Challenge, skill, seed * 31,
                  log);
  RoomDuelPhone b(second, secondName, firstName, room ? RoomRole::JoinRoom : RoomRole::AcceptChallenge, skill,
                  seed * 31 + 1, log);
  constexpr float kFrame = 1.0f / 60.0f;
  const int frames = static_cast<int>(maxSeconds / kFrame);
  for (int f = 0; f < frames; ++f) {
    if (a.stage() == RoomDuelPhone::Stage::Done && b.stage() == RoomDuelPhone::Stage::Done) break;
    if (beforeFrame) beforeFrame();
    a.BeforeFrame();
    first.Tick(kFrame);
    b.BeforeFrame();
    second.Tick(kFrame);
  }
  return {a.result(), b.result()};
}

}  // namespace dustup::bot
