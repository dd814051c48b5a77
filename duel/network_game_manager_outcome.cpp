// The referee's end of the match: the result screens, the prize, the loser's death,
// the opponent leaving, and the way back to the menu.

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "matchmaking/match_making_manager.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"

namespace dustup {

namespace {

using Mode = MatchMakingManager::MatchMode;
using scene_objects::SetLabel;
using scene_objects::Show;

void HideLabelObject(const engine::Ref<engine::Text>& label) {
  if (label) label->gameObject().SetActive(false);
}

void Grant(int amount, ShopData::CurrencyType type) {
  if (auto* backend = PlayFabManager::instance()) backend->AddCurrency(amount, type, true, false);
}

}  // namespace

void NetworkGameManager::FinishGame(bool _isP1Player) {
  // Each phone decides the match on the first lethal hit it learns of. When both
  // fighters' lethal hits cross on the way, the second one to arrive finds the match
  // decided and changes nothing: one result per phone, never a won and a lost screen
  // at once, never a second prize or a second death.
  if (GameIsFinished) {
    world().log().Log("FinishGame: the match is already decided");
    return;
  }
  // Whatever the round mechanism had planned next is over with the match.
  CancelInvoke("RoundsChecker");
  CancelInvoke("LateDimmer");
  CancelInvoke("ReinitializeRound");
  Show(YouLostMatch, false);
  Show(YouWonMatch, false);
  Show(YouWonTextObject, false);
  Show(YouLostTextObject, false);
  // Who won, for whoever reads the referee rather than its screens (bots, the demo).
  LocalPlayerWon = _isP1Player;
  OpponentPlayerWon = !_isP1Player;
  if (_isP1Player) {
    YouWonMatchCallback();
  } else {
    YouLostMatchCallback();
  }
  GameIsFinished = true;
}

void NetworkGameManager::ShowPrize(int amount, const std::string& currency, const Object& silverIcon,
                                   const Object& goldIcon, const Label& label) {
  // A char, not a one-letter string: GCC 12 at -O3 reports a false -Wrestrict for that
  // in front of a temporary string.
  SetLabel(label, '+' + std::to_string(amount));
  if (currency == "ch") {
    Show(silverIcon, true);
    Show(goldIcon, false);
    Grant(amount, ShopData::CurrencyType::Cash);
  } else if (currency == "gd") {
    Show(silverIcon, false);
    Show(goldIcon, true);
    Grant(amount, ShopData::CurrencyType::Gold);
  }
}

void NetworkGameManager::PayMatchPrize(const Object& silverIcon, const Object& goldIcon, const Label& label) {
  MatchMakingManager* mm = MatchMakingManager::instance();
  if (!mm) return;
  const MatchMakingManager::Prize prize = mm->CurrentMatchPrize();
  ShowPrize(prize.amount, prize.currency, silverIcon, goldIcon, label);
}

void NetworkGameManager::YouWonMatchCallback() {
  Show(YouLostTextObject, false);
  Show(YouWonTextObject, false);
  Show(DrawTextObject, false);
  Show(YouWonMatch, true);
  Show(YouLostMatch, false);
  Show(DrawMatch, false);
  Show(ContinueButtonUI, true);
  ParticipantsData* participants = ParticipantsData::instance();
  if (IsTutorial()) {
    Show(SilverIcon, false);
    Show(GoldIcon, false);
    HideLabelObject(prizeText);
    if (YouWonEnglish) {
      if (auto* label = YouWonEnglish->GetComponent<engine::Text>()) label->text = "You Did It !!";
    }
    Show(AimAndShootObject, false);
    world().settings().SetInt("Tut", 1);
    TrainingManager::instance()->IsTrainingActive = false;
  } else {
    if (participants) participants->MissionsKills = true;
    if (const MatchMakingManager* mm = MatchMakingManager::instance()) {
      PayMatchPrize(SilverIcon, GoldIcon, prizeText);
      if (mm->CurrentMatchMode == Mode::None && participants) {
        participants->MissionsFriendlyKills = true;
        participants->MissionsFriendlyMatch = true;
      }
    }
  }
  if (participants) participants->MissionsFastestKill = Missions_FastestKill;
  CanFinishSessionFromKeyboard = true;
  Invoke("DelayedMatchResultDisplay", 1.5f);
}

void NetworkGameManager::YouLostMatchCallback() {
  BloodyCamera();
  Invoke("DelayedMatchResultDisplay", 1.5f);
  Show(YouWonMatch, false);
  Show(YouLostMatch, false);
  Show(DrawMatch, false);
  Invoke("delayedTextDisplay", 0.5f);
  Show(GoldIcon, false);
  Show(SilverIcon, false);
  HideLabelObject(prizeText);
  CanFinishSessionFromKeyboard = true;
  ParticipantsData* participants = ParticipantsData::instance();
  if (participants) {
    if (auto* backend = PlayFabManager::instance()) {
      backend->UpdatePlayerStats({{"Deaths", participants->LocalPlayer.deaths + 1}});
    }
  }
  const MatchMakingManager* mm = MatchMakingManager::instance();
  if (mm && mm->CurrentMatchMode == Mode::None && participants) participants->MissionsFriendlyMatch = true;
  if (participants) participants->MissionsFastestKill = Missions_FastestKill;
}

void NetworkGameManager::OpponentLeftCallback() {
  // Leaving a decided match is no walk-over: the result already paid what was due.
  if (GameIsFinished) return;
  ParticipantsData* participants = ParticipantsData::instance();
  if (const MatchMakingManager* mm = MatchMakingManager::instance()) {
    PayMatchPrize(OpponentLeftSilverIcon, OpponentLeftGoldIcon, OpponentLeftPrizeText);
    if (mm->CurrentMatchMode == Mode::None && participants) participants->MissionsFriendlyMatch = true;
  }
  if (participants) participants->MissionsFastestKill = Missions_FastestKill;
  CanFinishSessionFromKeyboard = true;
  Show(OpponentLeft, true);
}

void NetworkGameManager::DelayedMatchResultDisplay() { Show(MatchResulObject, true); }

void NetworkGameManager::delayedTextDisplay() {
  Show(YouLostMatch, true);
  Show(YouWonTextObject, false);
  Show(YouLostTextObject, false);
  Show(DrawTextObject, false);
  Invoke("delayedContinueButtonDisplay", 0.3f);
}

void NetworkGameManager::delayedContinueButtonDisplay() { Show(ContinueButtonUI, true); }

void NetworkGameManager::ContinueButton() { FinishSessionAndLoadMainMenu(); }

void NetworkGameManager::FinishSessionAndLoadMainMenu() {
  platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  if (AIManager* ai = AIManager::instance(); ai && ai->AIIsActive) {
    ai->AIIsActive = false;
  } else if (realtime && realtime->InRoom()) {
    realtime->LeaveRoom();
  }
  world().LoadScene(0);
}

void NetworkGameManager::MainMenuButton() {
  if (auto* realtime = world().Service<platform::RealtimeClient>()) realtime->Disconnect();
  world().LoadScene(0);
}

}  // namespace dustup
