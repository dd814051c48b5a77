// The referee's round mechanism: each fighter's first body hit of a round is a timed hit
// on the room's shared clock, the two stamps decide the round, the master client (or this
// phone, against the computer) counts the rounds and publishes them, and the first to the
// rounds limit wins the match. Between rounds the scene is set up again; health carries over.

#include "duel/network_game_manager.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "duel/count_down.h"
#include "duel/game_transition_manager.h"
#include "duel_net/disable_rigidbodies.h"
#include "duel_net/participants_data.h"
#include "matchmaking/photon_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/animator.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "progression/missions_progress.h"

namespace dustup {

namespace {

using scene_objects::SetLabel;
using scene_objects::Show;

constexpr std::array<const char*, 3> kTutorialPraise{"Good Work!!", "Fantastic!!", "Nicely Done"};

void ScaleUp(const NetworkGameManager::Label& label) {
  if (!label) return;
  if (auto* animator = label->gameObject().GetComponent<engine::Animator>()) animator->SetTrigger("scaleUp");
}

// A stamp as its label shows it: every digit the shared clock gave, none invented.
std::string StampText(double stamp) {
  std::array<char, 32> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), stamp);
  return std::string(buffer.data(), written.ptr);
}

void HideUiObject(engine::Ref<engine::GameObject> UIManager::*field) {
  if (UIManager* ui = UIManager::instance()) Show(ui->*field, false);
}

}  // namespace

// ----- Small questions -----

bool NetworkGameManager::StampsDraw(double _a, double _b) {
  const float a = static_cast<float>(_a);
  const float b = static_cast<float>(_b);
  const float scale = std::max(std::fabs(a), std::fabs(b));
  const float tolerance = std::max(1e-6f * scale, 8.0f * std::numeric_limits<float>::denorm_min());
  return std::fabs(a - b) < tolerance;
}

std::string NetworkGameManager::DrawMasterFragment(float _seconds) {
  if (_seconds < 0.2f) return "Draw Master 3";
  if (_seconds < 0.5f) return "Draw Master 2";
  if (_seconds < 1.0f) return "Draw Master 1";
  return {};
}

bool NetworkGameManager::IsMasterClient() const {
  const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  return realtime && realtime->IsMasterClient();
}

bool NetworkGameManager::HasPeer() const {
  const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  return realtime && realtime->InRoom() && realtime->PlayerCount() > 1;
}

double NetworkGameManager::SharedTime() const {
  const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  return realtime ? realtime->Time() : 0.0;
}

// ----- The timed hits -----

void NetworkGameManager::ReportLocalPlayerSuccessfulShot() {
  LocalPlayerSuccessfulShot = true;
  if (IsComputerMatch()) {
    LocalPlayerWonRound();
  } else {
    LocalSuccessfulShotTimeStamp = SharedTime();
    SetLabel(LocalTimeStampText, StampText(LocalSuccessfulShotTimeStamp));
    if (OpponentSuccessfulShotTimeStamp != -1.0) {
      EvaluateShot();
    } else {
      LocalPlayerWonRound();  // until the opponent's timed hit says otherwise
    }
    SendToOthers("OpponentSuccessfulShot");
  }
  Invoke("DelayedRoundResult", 1.2f);
}

void NetworkGameManager::OpponentSuccessfulShot(const platform::MessageInfo& info) {
  world().log().Log("OpponentSuccessfulShot: " + scene_objects::Decimal(info.SentServerTime));
  if (GameIsFinished) return;  // a timed hit that comes after the match changes no round
  OpponentSuccessfulShotTimeStamp = info.SentServerTime;
  SetLabel(OpponentTimeStampText, StampText(OpponentSuccessfulShotTimeStamp));
  if (LocalSuccessfulShotTimeStamp != -1.0) {
    EvaluateShot();
  } else {
    LocalPlayerLostRound();
  }
  PlayOpponentShot();
  OpponentPlayerSuccessfulShot = true;
  Invoke("DelayedRoundResult", 1.2f);
}

void NetworkGameManager::EvaluateShot() {
  if (StampsDraw(LocalSuccessfulShotTimeStamp, OpponentSuccessfulShotTimeStamp)) {
    PlayersDrawMatch();
  } else if (OpponentSuccessfulShotTimeStamp < LocalSuccessfulShotTimeStamp) {
    LocalPlayerLostRound();
  } else {
    LocalPlayerWonRound();
  }
}

// ----- Round results -----
//
// A phone may learn a round's result twice: first from the timed hit it knows of, then
// from both stamps. A result that the stamps confirm is taken once (one point, one
// statistic); a result that they overturn takes back the point counted for the first.

void NetworkGameManager::ShowRoundCaption(const Object& caption) {
  Show(YouWonTextObject, caption == YouWonTextObject);
  Show(YouLostTextObject, caption == YouLostTextObject);
  Show(DrawTextObject, caption == DrawTextObject);
}

void NetworkGameManager::FallOpponentCharacter() {
  if (DisableRigidbodies* character = world().FindObjectOfType<DisableRigidbodies>()) character->EnableRagdoll();
}

void NetworkGameManager::LocalPlayerWonRound() {
  if (roundOutcome_ == RoundOutcome::Won) return;
  const RoundOutcome before = roundOutcome_;
  roundOutcome_ = RoundOutcome::Won;
  Show(TiltDeviceToDrawObject, false);
  Show(AnimatedPhoneTraining, false);
  if (IsTutorial()) {
    Show(AimAndShootCheckMark, true);
    Invoke("DelayedAimObjectDisbaled", 1.0f);
  }
  HideUiObject(&UIManager::DrawYourGunNowText);
  world().log().Log("Local Player Won");
  if (IsTutorial() && YouWonEnglishTextObject) {
    const auto pick = static_cast<std::size_t>(world().random().Range(0, static_cast<int>(kTutorialPraise.size())));
    if (auto* label = YouWonEnglishTextObject->GetComponent<engine::Text>()) label->text = kTutorialPraise[pick];
  }
  ShowRoundCaption(YouWonTextObject);
  SuspendShooting(true);
  FallOpponentCharacter();
  if (before == RoundOutcome::None) RecordKillTime();
  if (IsComputerMatch() || IsMasterClient()) {
    WithdrawRoundPoint(false);
    UpdateMatchRounds(true, false);
  }
}

void NetworkGameManager::RecordKillTime() {
  IsFastestKillBegin = false;
  if (FastestKillTimer < Missions_FastestKill) {
    Missions_FastestKill = FastestKillTimer;
    if (MissionsProgress* progress = MissionsProgress::instance()) progress->AnnounceFastestKill(FastestKillTimer);
  }
  const ParticipantsData* participants = ParticipantsData::instance();
  const float record = participants ? participants->LocalPlayer.fastestKill : 0.0f;
  if (FastestKillTimer <= record || record <= 0.0f) {
    if (PlayFabManager* backend = PlayFabManager::instance()) {
      backend->UpdatePlayerStats({{"FastestKill", static_cast<int>(FastestKillTimer * 100.0f)}});
    }
  }
}

void NetworkGameManager::LocalPlayerLostRound() {
  if (roundOutcome_ == RoundOutcome::Lost) return;
  roundOutcome_ = RoundOutcome::Lost;
  Show(DrawCollider, false);
  HideUiObject(&UIManager::DrawYourGunNowText);
  DeadCamera();
  world().log().Log("Local Player Lost");
  ShowRoundCaption(YouLostTextObject);
  SuspendShooting(true);
  if (IsComputerMatch() || IsMasterClient()) {
    WithdrawRoundPoint(true);
    UpdateMatchRounds(false, false);
  }
  Invoke("DelayedRoundResult", 1.2f);
}

void NetworkGameManager::PlayersDrawMatch() {
  if (roundOutcome_ == RoundOutcome::Draw) return;
  roundOutcome_ = RoundOutcome::Draw;
  HideUiObject(&UIManager::DrawYourGunNowText);
  world().log().Log("Both Players Draw");
  ShowRoundCaption(DrawTextObject);
  SuspendShooting(true);
  UpdateMatchRounds(false, true);
  FallOpponentCharacter();
  DeadCamera();
  Correction();
  Invoke("DelayedRoundResult", 1.2f);
}

void NetworkGameManager::DelayedRoundResult() { Show(RoundResult, true); }

void NetworkGameManager::DelayedAimObjectDisbaled() {
  Show(AimAndShootObject, false);
  Show(AimAndShootCheckMark, false);
}

// ----- The counters -----

void NetworkGameManager::WriteRoundCounters() {
  // A char, not a one-letter string: GCC 12 at -O3 reports a false -Wrestrict for that
  // in front of a temporary string.
  const std::string limit = '/' + std::to_string(MatchRoundsLimit);
  SetLabel(P1RoundsCounterText, std::to_string(MatchRoundsCounterP1) + limit);
  SetLabel(P2RoundsCounterText, std::to_string(MatchRoundsCounterP2) + limit);
}

void NetworkGameManager::WithdrawRoundPoint(bool _isFirstPlayer) {
  bool& added = _isFirstPlayer ? ScoreAddedP1 : ScoreAddedP2;
  if (!added) return;
  int& counter = _isFirstPlayer ? MatchRoundsCounterP1 : MatchRoundsCounterP2;
  --counter;
  added = false;
}

void NetworkGameManager::PublishRoundCounters() {
  // Only the master client's write reaches the room; the other phone waits for it.
  if (PhotonManager* photon = PhotonManager::instance()) {
    photon->UpdateRoomCustomProperties(
        {{"P1", std::to_string(MatchRoundsCounterP1)}, {"P2", std::to_string(MatchRoundsCounterP2)}});
  }
  // The master checks the rounds itself as well: its own notice of the write is skipped
  // while a correction is in progress, and a round settled within one frame would
  // otherwise never be checked. The checker runs once, after the last change.
  if (IsMasterClient()) delayedRoundsChecker();
}

void NetworkGameManager::UpdateMatchRounds(bool _isFirstPlayer, bool _isDraw) {
  if (!_isDraw) {
    if (_isFirstPlayer) {
      ++MatchRoundsCounterP1;
      ScaleUp(P1RoundsCounterText);
      ScoreAddedP1 = true;
    } else {
      ++MatchRoundsCounterP2;
      ScaleUp(P2RoundsCounterText);
      ScoreAddedP2 = true;
    }
  }
  WriteRoundCounters();
  if (IsComputerMatch()) {
    RoundsChecker();
    return;
  }
  PublishRoundCounters();
}

void NetworkGameManager::Correction() {
  if (ScoreAddedP1) {
    --MatchRoundsCounterP1;
    if (ScoreAddedP2) --MatchRoundsCounterP2;
  } else if (ScoreAddedP2) {
    --MatchRoundsCounterP2;
  } else {
    return;
  }
  WriteRoundCounters();
  isCorrection = true;
  if (!IsComputerMatch()) PublishRoundCounters();
}

void NetworkGameManager::SetRoundsForPlayer(int _localPlayer, int _opponentPlayer) {
  MatchRoundsCounterP1 = _localPlayer;
  MatchRoundsCounterP2 = _opponentPlayer;
  WriteRoundCounters();
  delayedRoundsChecker();
}

void NetworkGameManager::delayedRoundsChecker() {
  CancelInvoke("RoundsChecker");
  Invoke("RoundsChecker", 0.5f);
}

void NetworkGameManager::RoundsChecker() {
  // A decided match, or one whose lethal hit waits for the master's decision, is past rounds.
  if (GameIsFinished || LethalHitPending) return;
  const bool p1 = MatchRoundsCounterP1 >= MatchRoundsLimit;
  const bool p2 = MatchRoundsCounterP2 >= MatchRoundsLimit;
  // A notice of room properties that no round result caused must not stop a round in play.
  if (!p1 && !p2 && roundOutcome_ == RoundOutcome::None) return;
  GameIsActive = false;
  if (p1) {
    FinishGame(true);
  } else if (p2) {
    FinishGame(false);
  } else {
    // However many checks a round needs, it is followed by one next round.
    CancelInvoke("LateDimmer");
    CancelInvoke("ReinitializeRound");
    Invoke("LateDimmer", 1.5f);
    Invoke("ReinitializeRound", 2.0f);
  }
}

// ----- The next round -----

void NetworkGameManager::LateDimmer() { Show(MovieDimmer, true); }

void NetworkGameManager::ReinitializeRound() {
  if (GameIsFinished) return;
  ScoreAddedP1 = ScoreAddedP2 = isCorrection = false;
  roundOutcome_ = RoundOutcome::None;
  ResetDeadCamera();
  IncrementRounds();
  HideUiObject(&UIManager::DrawYourGunNowText);
  IsLocalPlayerReady = IsOpponentPlayerReady = false;
  Show(MiniCalibrate, true);
  LocalSuccessfulShotTimeStamp = OpponentSuccessfulShotTimeStamp = -1.0;
  LocalPlayerSuccessfulShot = OpponentPlayerSuccessfulShot = false;
  ShowRoundCaption(Object());
  SuspendShooting(true);
  // The computer's chain of the last round may still have a step to come.
  CancelInvoke("AIOpponentDraw");
  CancelInvoke("AIShootingBalancer");
  ResetLocalAvatarForRound();
  ResetTransitionForRound();
  RebuildOpponentAvatars();
  Show(RoundResult, false);
  Show(MovieDimmer, false);
  if (DrawCollider) Show(DrawCollider, true);
}

void NetworkGameManager::ResetLocalAvatarForRound() {
  if (!LocalPlayer) return;
  auto* sync = LocalPlayer->GetComponent<PlayersValuesSync>();
  if (!sync) return;
  Show(sync->ReadyButton, true);
  Show(sync->FPSWeapon, false);
  Show(sync->LocalWeaponHolster, true);
}

void NetworkGameManager::ResetTransitionForRound() {
  if (GameTransitionManager* transition = GameTransitionManager::instance()) {
    transition->ReadyTimer = 0.0f;
    transition->BeginReadyTimeoutTimer = true;
    transition->WeaponDrawen = false;
    transition->BeginDetection = false;
    transition->BeginGame = false;
  }
  const UIManager* ui = UIManager::instance();
  if (ui && ui->CountDownTextObject) {
    if (auto* countDown = ui->CountDownTextObject->GetComponent<CountDown>()) countDown->ResetCountDown();
  }
}

void NetworkGameManager::RebuildOpponentAvatars() {
  const bool computer = IsComputerMatch();
  const ParticipantsData* participants = ParticipantsData::instance();
  const std::string gender = participants ? participants->OpponentPlayer.Gender : std::string();
  for (PlayersValuesSync* avatar : OpponentAvatars()) {
    if (computer) world().log().Log("AI Is Destroyed");
    // The avatar stands up a fresh character where the fallen one started the duel.
    avatar->RebuildCharacter(gender, computer);
    avatar->DressOpponent();
    avatar->WeaponAttachment();
  }
}

}  // namespace dustup
