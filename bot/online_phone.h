#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "backend/play_fab_manager.h"
#include "bot/duel_bot.h"
#include "bot/duel_transcript.h"
#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "matchmaking/match_making_manager.h"
#include "matchmaking/photon_manager.h"
#include "menu/ui_manager.h"
#include "platform/backend_client/backend_client.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "platform/text/arabic_text_shaper.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"

namespace dustup::bot {

// What one phone of an online duel ended with.
struct OnlinePhoneResult {
  std::string device;
  std::string playerId;
  bool searched = false;
  bool vsComputer = false;
  bool decided = false;
  bool won = false;
  bool backAtMenu = false;
};

// One phone of an online duel, played by a bot: the start-up chain, the connection to
// the relay, a random search of one mode, the duel, and the way back to the menu.
// Step it once per frame; the caller owns the World's services.
class OnlinePhone {
 public:
  enum class Stage { Booting, Connecting, WaitingForDuel, Dueling, Returning, Done };

  // `searchAfter`: seconds the player looks at the menu in the lobby before pressing the
  // mode button (two phones pressing in the same frame would each open a room).
  OnlinePhone(engine::World& world, std::string name, MatchMakingManager::MatchMode mode, BotSkill skill,
              std::uint64_t seed, std::ostream* log, double searchAfter = 0.0)
      : world_(world), name_(std::move(name)), mode_(mode), bot_(world, skill, seed), search_after_(searchAfter) {
    result_.device = world.options().deviceId;
    world_.SetShaper(std::make_shared<platform::ArabicTextShaper>());
    world_.log().SetKeepLines(false);
    if (log) {
      log_ = [this, log](const std::string& line) { *log << "[" << name_ << "] " << line << '\n'; };
      world_.log().SetSink(log_);
    }
    scenes::RegisterScenes(world_);
    scenes::StartAtMenu(world_);
  }

  // Work between two frames of the World.
  void BeforeFrame() {
    engine::World::Scope scope(world_);
    // Between two frames: what the last one showed, then what the bot does next.
    if (transcript_) transcript_->AfterFrame();
    switch (stage_) {
      case Stage::Booting: Boot(); break;
      case Stage::Connecting: Connect(); break;
      case Stage::WaitingForDuel: WaitForDuel(); break;
      case Stage::Dueling: Duel(); break;
      case Stage::Returning: Return(); break;
      case Stage::Done: break;
    }
  }

  // Tells this phone's duel as a spectator would (see DuelTranscript) on `out`, from now
  // on; the log lines still go where the constructor sent them.
  // The transcript hears the World's log lines and hands each on to `forward` (by
  // default this phone's own printing of them).
  void TellDuel(std::ostream& out, engine::DebugLog::Sink forward = {}) {
    transcript_ = std::make_unique<DuelTranscript>(world_, out, forward ? std::move(forward) : log_, name_, "");
  }
  const DuelTranscript* transcript() const { return transcript_.get(); }

  Stage stage() const { return stage_; }
  const OnlinePhoneResult& result() const { return result_; }
  const std::string& name() const { return name_; }

 private:
  platform::RealtimeClient* Realtime() const { return world_.Service<platform::RealtimeClient>(); }

  bool ChoosingCharacter() const {
    const UIManager* ui = UIManager::instance();
    return ui && ui->ChooseCharacterPopup && ui->ChooseCharacterPopup->activeInHierarchy();
  }

  // The start-up chain is over once the loading screen is gone.
  void Boot() {
    // A new player picks a body first, as a person at the popup would.
    if (ChoosingCharacter()) {
      engine::PressButton(world_, "MaleCharacterButton");
      return;
    }
    if (world_.Find("Loading") != nullptr) return;
    if (const PlayFabManager* backend = PlayFabManager::instance()) result_.playerId = backend->PlayfabPlayerID;
    stage_ = Stage::Connecting;
  }

  void Connect() {
    platform::RealtimeClient* realtime = Realtime();
    if (!realtime) return;
    // The start-up chain may already have connected; otherwise the phone does it now,
    // and again now and then while the relay cannot be reached.
    if (!realtime->IsConnected() && world_.Time() >= next_connect_) {
      next_connect_ = world_.Time() + kReconnectSeconds;
      if (PhotonManager* photon = PhotonManager::instance()) photon->ConnectToPhotonMasterUsingSettings();
    }
    if (!realtime->InLobby()) {
      lobby_since_.reset();
      return;
    }
    if (!lobby_since_) lobby_since_ = world_.Time();
    if (world_.Time() - *lobby_since_ < search_after_) return;
    // The mode button: its balance check passes for a fresh player's silver.
    if (MatchMakingManager* mm = MatchMakingManager::instance()) mm->BeginMatchMaking(mode_);
    result_.searched = true;
    stage_ = Stage::WaitingForDuel;
  }

  void WaitForDuel() {
    const MatchMakingManager* mm = MatchMakingManager::instance();
    const platform::RealtimeClient* realtime = Realtime();
    if (realtime && realtime->InRoom()) in_room_once_ = true;
    // The opponent vanished after both paid: the walk-over took the phone back to the menu
    // with the win, and no duel is coming.
    if (in_room_once_ && mm && mm->CurrentMatchMode == MatchMakingManager::MatchMode::None && realtime &&
        !realtime->InRoom() && !NetworkGameManager::instance()) {
      result_.decided = true;
      result_.won = true;
      result_.backAtMenu = true;
      stage_ = Stage::Done;
      return;
    }
    if (!NetworkGameManager::instance()) return;
    const AIManager* ai = AIManager::instance();
    result_.vsComputer = ai && ai->AIIsActive;
    stage_ = Stage::Dueling;
  }

  void Duel() {
    bot_.BeforeFrame();
    const NetworkGameManager* referee = NetworkGameManager::instance();
    if (referee && (referee->GameIsFinished || world_.Find("OpponentLeft")) && !result_.decided) {
      result_.decided = true;
      result_.won = referee->GameIsFinished ? referee->LocalPlayerWon : world_.Find("OpponentLeft") != nullptr;
    }
    if (!referee && result_.decided) stage_ = Stage::Returning;
  }

  // Back in the menu, and in the lobby again.
  void Return() {
    if (world_.ActiveSceneIndex() != scenes::kMenuSceneIndex) return;
    result_.backAtMenu = true;
    stage_ = Stage::Done;
  }

  engine::World& world_;
  std::string name_;
  MatchMakingManager::MatchMode mode_;
  DuelBot bot_;
  Stage stage_ = Stage::Booting;
  bool in_room_once_ = false;  // since the search began
  OnlinePhoneResult result_;
  double search_after_ = 0.0;
  std::optional<double> lobby_since_;
  static constexpr double kReconnectSeconds = 6.0;
  double next_connect_ = 0.0;
  engine::DebugLog::Sink log_;
  std::unique_ptr<DuelTranscript> transcript_;
};

}  // namespace dustup::bot
