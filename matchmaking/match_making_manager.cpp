#include "matchmaking/match_making_manager.h"

#include "common/scene_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "backend/play_fab_manager.h"
#include "duel/ai_manager.h"
#include "duel_net/participants_data.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/photon_manager.h"
#include "matchmaking/room_property_values.h"
#include "menu/scene_objects_holder.h"
#include "menu/ui_manager.h"
#include "platform/engine/animator.h"
#include "platform/realtime/realtime_client.h"
#include "shop/shop_manager.h"
#include "social/friends_manager.h"

namespace dustup {

namespace {

using scene_objects::Show;

void HideLowerMenu() {
  const UIManager* ui = UIManager::instance();
  if (!ui || !ui->LowerMenu) return;
  if (auto* animator = ui->LowerMenu->GetComponent<engine::Animator>()) animator->SetTrigger("Hide");
}

void SetLabel(const MatchMakingManager::Label& label, int value) {
  scene_objects::SetLabel(label, std::to_string(value));
}

// "ch" shows the silver icon, "gd" the gold one; any other text leaves both as they are.
void ShowCurrency(const std::string& currency, const MatchMakingManager::Object& silver,
                  const MatchMakingManager::Object& gold) {
  if (currency == "ch") {
    Show(silver, true);
    Show(gold, false);
  } else if (currency == "gd") {
    Show(silver, false);
    Show(gold, true);
  }
}

}  // namespace

// The camera's way towards its target stops at this fraction: each step starts from the
// current pose, so the camera eases out and stops short.
constexpr float kMoveEnd = 0.7f;
constexpr int kGameScene = 1;

void MatchMakingManager::LoadScene() {
  const AIManager* ai = AIManager::instance();
  if (ai && ai->AIIsActive) {
    world().LoadScene(kGameScene);
  } else if (PhotonManager* photon = PhotonManager::instance()) {
    // A departed opponent is settled first: when SettleOpponentGone returns true it has paid the
    // walk-over and cancelled the search, so no scene must load.
    if (!photon->SettleOpponentGone()) photon->LoadGameSceneForRoom();
  }
}

// ----- The search -----

void MatchMakingManager::BeginMatchMaking(MatchMode _matchMode) {
  if (!isTranslateToMatchMaking) {
    StartSearch();
    if (ShopManager* shop = ShopManager::instance()) Show(shop->activeGunItem, false);
    if (UIManager* ui = UIManager::instance()) Show(ui->CancelMatchButton, false);
    HideLowerMenu();
  }
  CurrentMatchMode = _matchMode;
}

void MatchMakingManager::BeginCustomChallengeMatchMaking(const std::optional<std::string>& _playerName) {
  // The dispatch tests this flag ahead of the match mode, which a friend challenge leaves
  // untouched.
  if (FriendsManager* friends = FriendsManager::instance()) friends->isFriendChallengeActive = true;
  if (_playerName) {
    CustomChallengeTargetName = *_playerName;
    BeginFriendlyMatchTimeout = true;
    // Each call with a name restarts the full countdown, even while the camera is moving: with the
    // default timeout, 12 seconds left become 30 again.
    FriendlyMatchTimer = FriendlyMatchTimeout;
  }
  if (isTranslateToMatchMaking) return;
  StartSearch();
  if (UIManager* ui = UIManager::instance()) Show(ui->SocialAndFriendsMiddle, false);
  HideLowerMenu();
}

void MatchMakingManager::StartSearch() {
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->FillLocalParticipantData();
  if (ParticipantsData* participants = ParticipantsData::instance()) participants->ToggleOpponentLoading(true);
  StartCameraMove(MatchMakingCameraPos);
  isTranslateToMatchMaking = true;
  isTranslateToMainCharacterPos = false;
  if (UIManager* ui = UIManager::instance()) ui->isVSTransition = true;
}

// The distance is measured once, from where the camera stands now, so turning back halfway gives a
// shorter journey. Without a camera or a target it is 0, which StepCameraMove takes as already
// finished.
void MatchMakingManager::StartCameraMove(const Object& target) {
  startTime = static_cast<float>(world().Time());
  const engine::Camera* camera = engine::Camera::Main(world());
  journeyLength = camera && target ? glm::distance(camera->transform().Position(), target->transform().Position()) : 0.0f;
}

void MatchMakingManager::ReturnToMainCharacterPos() {
  // A repeated call does not restart the move or the screen's roll-out, but the mode and the
  // friendly countdown are reset either way.
  if (!isTranslateToMainCharacterPos) {
    if (UIManager* ui = UIManager::instance()) ui->isVSTransition = false;
    const SceneObjectsHolder* holder = SceneObjectsHolder::instance();
    StartCameraMove(holder ? holder->CameraCharacterPos : Object());
    isTranslateToMatchMaking = false;
    isTranslateToMainCharacterPos = true;
    if (VSScreen) {
      if (auto* animator = VSScreen->GetComponent<engine::Animator>()) animator->SetTrigger("RollOut");
    }
  }
  CurrentMatchMode = MatchMode::None;
  BeginFriendlyMatchTimeout = false;
}

void MatchMakingManager::FriendlyMatchTimedout() {
  if (UIManager* ui = UIManager::instance()) ui->CancelMatchMaking();
  if (const UIManager* ui = UIManager::instance()) Show(ui->FriendlyTimeoutPopup, true);
}

// ----- Every frame -----

void MatchMakingManager::Update() {
  // The flag goes in by reference so that the step itself can end the move.
  if (isTranslateToMatchMaking) StepCameraMove(isTranslateToMatchMaking, MatchMakingCameraPos);
  if (isTranslateToMainCharacterPos) {
    const SceneObjectsHolder* holder = SceneObjectsHolder::instance();
    StepCameraMove(isTranslateToMainCharacterPos, holder ? holder->CameraCharacterPos : Object());
  }
  if (BeginFriendlyMatchTimeout) StepFriendlyCountdown();
}

// The fraction grows with time while each step starts from the pose already reached. With a
// journey of 10 units and a speed of 1, the frame at 3.5 seconds covers 35% of what is left, and
// the move ends at 7 seconds, when the fraction reaches 0.7.
void MatchMakingManager::StepCameraMove(bool& moving, const Object& target) {
  engine::Camera* camera = engine::Camera::Main(world());
  // A zero-length way is already over; so is one without a camera or a target.
  const float covered = (static_cast<float>(world().Time()) - startTime) * LerpingSpeed;
  const float fraction = journeyLength > 0.0f ? covered / journeyLength : 1.0f;
  // Tested before the early return, so a move whose camera or target has vanished still ends;
  // otherwise the flag would stay set and keep new searches from starting.
  if (fraction >= kMoveEnd) moving = false;
  if (!camera || !target) return;
  const float t = std::clamp(fraction, 0.0f, 1.0f);
  engine::Transform& pose = camera->transform();
  pose.SetPosition(glm::mix(pose.Position(), target->transform().Position(), t));
  engine::Quaternion to = target->transform().Rotation();
  const engine::Quaternion from = pose.Rotation();
  if (glm::dot(from, to) < 0.0f) to = -to;  // the short way round
  // A weighted sum of two rotations is shorter than a unit quaternion, hence the normalising. With
  // the dot product made non-negative above, the sum cannot shrink to zero.
  pose.SetRotation(glm::normalize(from * (1.0f - t) + to * t));
}

void MatchMakingManager::StepFriendlyCountdown() {
  FriendlyMatchTimer -= world().DeltaTime();
  const bool expired = FriendlyMatchTimer <= 0.0f;
  if (expired) {
    // Cleared before the time-out handler so that it runs once per countdown; the timer is set to
    // zero so the label below ends on 00:00 and not on a negative time.
    BeginFriendlyMatchTimeout = false;
    FriendlyMatchTimer = 0.0f;
    FriendlyMatchTimedout();
  }
  if (const UIManager* ui = UIManager::instance(); ui && ui->MatchSpecsText) {
    ui->MatchSpecsText->text = CountdownText(FriendlyMatchTimer);
  }
}

std::string MatchMakingManager::CountdownText(float seconds) {
  // 75.4 seconds give 1 whole minute and a remainder of 15.4, rounded to 15, so the text is
  // "01:15".
  const int minutes = static_cast<int>(std::floor(seconds / 60.0f));
  const int rest = static_cast<int>(std::lround(std::fmod(seconds, 60.0f)));
  char text[32];
  std::snprintf(text, sizeof(text), "%02d:%02d", minutes, rest);
  return text;
}

void MatchMakingManager::FillMatchAttributes(
    int _proFees, int _proRewared, int _rockeyFees, int _rockeyRewared, const std::string& _proFeesCurrency,
    const std::string& _proRewardCurrency, const std::string& _rockeyFeesCurrency,
    const std::string& _rockeyRewardCurrency, int _newbiwFees, int _newbieReward,
    const std::string& _newbieFeesCurrency, const std::string& _newbieRewardCurrency, int _friendlyReward,
    const std::string& _friendlyRewardCurrency) {
  ProFees = _proFees;
  ProRewared = _proRewared;
  RockeyFees = _rockeyFees;
  RockeyRewared = _rockeyRewared;
  ProFeesCurrency = _proFeesCurrency;
  ProRewardCurrency = _proRewardCurrency;
  RockeyFeesCurrency = _rockeyFeesCurrency;
  RockeyRewardCurrency = _rockeyRewardCurrency;
  NewbieFees = _newbiwFees;
  NewbieReward = _newbieReward;
  NewbieFeesCurrency = _newbieFeesCurrency;
  NewbieRewardCurrency = _newbieRewardCurrency;
  FriendlyReward = _friendlyReward;
  FriendlyRewardCurrecy = _friendlyRewardCurrency;
  // The friendly reward has no label in this refresh; CurrentMatchPrize is what reads it.
  RefreshMatchAttributes();
  UpdateRoundsText();
}

void MatchMakingManager::RefreshMatchAttributes() {
  SetLabel(ProFeesText, ProFees);
  SetLabel(ProRewaredText, ProRewared);
  SetLabel(RockeyFeesText, RockeyFees);
  SetLabel(RockeyRewaredText, RockeyRewared);
  SetLabel(NewbieFeesText, NewbieFees);
  SetLabel(NewbieRewardText, NewbieReward);
  // The number labels belong to this manager and are already set; only the currency icons need the
  // UI manager.
  const UIManager* ui = UIManager::instance();
  if (!ui) return;
  ShowCurrency(RockeyFeesCurrency, ui->RockeyFeesSilverIcon, ui->RockeyFeesGoldIcon);
  ShowCurrency(RockeyRewardCurrency, ui->RockeyRewardSilverIcon, ui->RockeyRewardGoldIcon);
  ShowCurrency(ProFeesCurrency, ui->ProFeesSilverIcon, ui->ProFeesGoldIcon);
  ShowCurrency(ProRewardCurrency, ui->ProRewardSilverIcon, ui->ProRewardGoldIcon);
  ShowCurrency(NewbieFeesCurrency, ui->NewbieFeesSilverIcon, ui->NewbieFeesGoldIcon);
  ShowCurrency(NewbieRewardCurrency, ui->NewbieRewardSilverIcon, ui->NewbieRewardGoldIcon);
}

void MatchMakingManager::UpdateRoundsText() {
  SetLabel(ProRoundsText, ProRounds);
  SetLabel(RookieRoundsText, RookieRounds);
  SetLabel(NewbieRoundsText, NewbieRounds);
}

MatchMakingManager::Prize MatchMakingManager::CurrentMatchPrize() {
  switch (CurrentMatchMode) {
    case MatchMode::Rockey: return {RockeyRewared, RockeyRewardCurrency};
    case MatchMode::Pro: return {ProRewared, ProRewardCurrency};
    case MatchMode::Newbie: return {NewbieReward, NewbieRewardCurrency};
    case MatchMode::None: return {FriendlyReward, FriendlyRewardCurrecy};
    case MatchMode::CustomRoom: break;
  }
  const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  if (!realtime || !realtime->InRoom()) return {0, "ch"};
  const auto& props = realtime->RoomCustomProperties();
  // A room made by a broken client pays nothing rather than stopping the duel, and in the
  // same currency the joiner's fee was read in.
  const auto currency = room_values::ReadSilver(props, room_values::SilverReading::Contains);
  if (currency.malformed) world().log().Log(room_values::RefusedLine("s", props));
  const auto reward = room_values::ReadNumber(props, "r", room_values::kAmount, 0);
  if (reward.malformed) world().log().Log(room_values::RefusedLine("r", props));
  return {reward.value, currency.value ? "ch" : "gd"};
}

}  // namespace dustup
