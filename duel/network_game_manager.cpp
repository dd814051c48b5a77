#include "duel/network_game_manager.h"

#include <sstream>

#include "duel/ai_manager.h"
#include "duel/count_down.h"
#include "duel/game_transition_manager.h"
#include "duel/shooting_manager.h"
#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "duel_net/scene_sync_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/set_arabic_text_example.h"
#include "menu/ui_manager.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"

namespace dustup {

namespace {

using Mode = MatchMakingManager::MatchMode;

void Show(const engine::Ref<engine::GameObject>& object, bool visible) {
  if (object) object->SetActive(visible);
}

void SetLabel(const engine::Ref<engine::Text>& label, const std::string& text) {
  if (label) label->text = text;
}

std::string Decimal(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

}  // namespace

const engine::MethodTable* NetworkGameManager::Methods() const {
  static const auto table = ScheduledMethods<NetworkGameManager>({
      {"AIOpponentIsReady", &NetworkGameManager::AIOpponentIsReady},
      {"DelayedRoudnsNumberOff", &NetworkGameManager::DelayedRoudnsNumberOff},
      {"AIOpponentDraw", &NetworkGameManager::AIOpponentDraw},
      {"DelayedMatchResultDisplay", &NetworkGameManager::DelayedMatchResultDisplay},
      {"delayedTextDisplay", &NetworkGameManager::delayedTextDisplay},
      {"delayedContinueButtonDisplay", &NetworkGameManager::delayedContinueButtonDisplay},
  });
  return &table;
}

bool NetworkGameManager::IsComputerMatch() {
  const AIManager* ai = AIManager::instance();
  return ai && ai->AIIsActive;
}

bool NetworkGameManager::IsTutorial() {
  const TrainingManager* training = TrainingManager::instance();
  return training && training->IsTrainingActive;
}

std::vector<PlayersValuesSync*> NetworkGameManager::OpponentAvatars() const {
  std::vector<PlayersValuesSync*> avatars;
  const bool computer = IsComputerMatch();
  for (PlayersValuesSync* avatar : world().FindObjectsOfType<PlayersValuesSync>()) {
    if (computer ? avatar->IsAI : !avatar->IsMine()) avatars.push_back(avatar);
  }
  return avatars;
}

// ----- Scene start -----

void NetworkGameManager::Start() {
  TakeParticipants();
  Show(AnimatedPhoneTraining, false);
  if (IsComputerMatch()) {
    InitNetworkAI();
  } else if (auto* sync = SceneSyncManager::instance()) {
    sync->MySceneLoaded();
  }
  SetRoundsLimitByMode();
  ShowRoundCounters();
}

void NetworkGameManager::TakeParticipants() {
  const ParticipantsData* participants = ParticipantsData::instance();
  if (!participants) return;
  const Participant& local = participants->LocalPlayer;
  const Participant& opponent = participants->OpponentPlayer;
  LocalPlayerHealth = FullLocalPlayerHealth = static_cast<float>(local.TotalHealth);
  OpponentPlayerHealth = FullOpponentPlayerHealth = static_cast<float>(opponent.TotalHealth);
  LocalPlayerGender = local.Gender;
  OpponentPlayerGender = opponent.Gender;
  LocalPlayerDamage = local.TotalDamage;
  OpponentPlayerDamage = opponent.TotalDamage;
}

void NetworkGameManager::SetRoundsLimitByMode() {
  const MatchMakingManager* mm = MatchMakingManager::instance();
  if (!mm) return;
  switch (mm->CurrentMatchMode) {
    case Mode::Rockey: MatchRoundsLimit = mm->RookieRounds; break;
    case Mode::Pro: MatchRoundsLimit = mm->ProRounds; break;
    case Mode::Newbie: MatchRoundsLimit = mm->NewbieRounds; break;
    case Mode::CustomRoom: {
      const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
      if (!realtime || !realtime->InRoom()) break;
      const auto& props = realtime->RoomCustomProperties();
      auto ro = props.find("ro");
      if (ro == props.end()) {
        MatchRoundsLimit = 4;
        break;
      }
      try {
        MatchRoundsLimit = std::stoi(ro->second);
      } catch (...) {
        // A room made by a broken client must not stop the duel: keep the default.
        world().log().Log("Rounds limit: bad room value \"" + ro->second + "\"");
      }
      break;
    }
    case Mode::None: MatchRoundsLimit = IsTutorial() ? 3 : mm->FriendlyRounds; break;
  }
}

void NetworkGameManager::ShowRoundCounters() {
  const std::string text = "0/" + std::to_string(MatchRoundsLimit);
  SetLabel(P1RoundsCounterText, text);
  SetLabel(P2RoundsCounterText, text);
}

// ----- Every frame -----

bool NetworkGameManager::CountDownFinished() const {
  const UIManager* ui = UIManager::instance();
  if (!ui || !ui->CountDownTextObject) return false;
  const CountDown* countDown = ui->CountDownTextObject->GetComponent<CountDown>();
  return countDown && countDown->CountDownFinished;
}

void NetworkGameManager::Update() {
  if (IsLocalPlayerReady && IsOpponentPlayerReady && !GameIsActive && !CountDownFinished()) {
    if (UIManager* ui = UIManager::instance()) {
      Show(ui->DrawYourWeaponTextObject, false);
      Show(ui->CountDownTextObject, true);
    }
  }
  if (world().input().GetKeyDown(engine::KeyCode::F) && CanFinishSessionFromKeyboard) {
    FinishSessionAndLoadMainMenu();
  }
  if (IsFastestKillBegin) FastestKillTimer += world().DeltaTime();
}

// ----- Readiness -----

void NetworkGameManager::LocalPlayerIsReady() {
  IsLocalPlayerReady = true;
  ReportLocalPlayerIsReady();
}

void NetworkGameManager::ReportLocalPlayerIsReady() {
  if (IsComputerMatch()) {
    Invoke("AIOpponentIsReady", world().random().Range(0.5f, 1.5f));
    return;
  }
  // Telling the other phone ("OpponentIsReady", buffered) comes with the wire protocol.
  CheckGameStart();
}

void NetworkGameManager::OpponentIsReady(const platform::MessageInfo& info) {
  world().log().Log("OpponentIsReady: " + Decimal(info.SentServerTime));
  IsOpponentPlayerReady = true;
  for (PlayersValuesSync* avatar : OpponentAvatars()) {
    avatar->CharacterStrafing(avatar->IsStrafingFlipped ? Starfing::Right : Starfing::Left);
  }
  CheckGameStart();
}

void NetworkGameManager::AIOpponentIsReady() {
  IsOpponentPlayerReady = true;
  for (PlayersValuesSync* avatar : OpponentAvatars()) avatar->CharacterStrafing(Starfing::Left);
}

void NetworkGameManager::CheckGameStart() {
  if (!IsLocalPlayerReady || !IsOpponentPlayerReady) return;
  UIManager* ui = UIManager::instance();
  if (ui) Show(ui->DrawYourWeaponTextObject, false);
  if (!CountDownFinished()) return;
  if (IsTutorial() && AnimatedPhoneTraining) {
    if (engine::Camera* camera = engine::Camera::Main(world())) {
      AnimatedPhoneTraining->transform().SetParent(&camera->transform(), false);
      AnimatedPhoneTraining->transform().SetLocalPosition({0.13f, -0.25f, 0.76f});
      AnimatedPhoneTraining->transform().SetLocalRotation(engine::math::Identity());
    }
    Show(AnimatedPhoneTraining, true);
    Show(TiltDeviceToDrawObject, true);
    Show(AimAndShootObject, false);
  }
  FastestKillTimer = 0.0f;
  GameIsActive = true;
  IsFastestKillBegin = true;
  if (SoundsObject) {
    if (auto* audio = SoundsObject->GetComponent<engine::AudioSource>()) audio->PlayOneShot(BeginBellSound);
  }
  if (IsComputerMatch() && !IsTutorial()) StartComputerOpponentClock();
}

void NetworkGameManager::StartComputerOpponentClock() {
  const AIManager* ai = AIManager::instance();
  if (!ai) return;
  const auto& tuning = ai->AISupportValuesInstance;
  AIAccuracyTimeout = world().random().Range(tuning.MinKill, tuning.MaxKill);
  world().log().Log("AIDrawDelay: " + Decimal(static_cast<double>(AIAccuracyTimeout)));
  AIDrawDelay = 0.5f * AIAccuracyTimeout;
  Invoke("AIOpponentDraw", AIDrawDelay);
}

// ----- The draw -----

void NetworkGameManager::LocalPlayerWeaponDraw() {
  // Outside a computer match the draw is told to the other phone with the wire protocol.
}

void NetworkGameManager::OpponentWeaponDraw() {
  for (PlayersValuesSync* avatar : OpponentAvatars()) {
    if (avatar->OpponentAnimator) avatar->OpponentAnimator->SetTrigger("Draw");
    Show(avatar->OpponentWeaponHand, true);
    Show(avatar->OpponentWeaponHolster, false);
  }
}

void NetworkGameManager::AIOpponentDraw() {
  world().log().Log("AIOpponentDraw");
  OpponentWeaponDraw();
}

// ----- Rounds and shooting -----

void NetworkGameManager::IncrementRounds() {
  if (RoundsNumberText) RoundsNumberText->gameObject().SetActive(true);
  ++roundsCounter;
  auto* arabic = RoundsNumberText ? RoundsNumberText->gameObject().GetComponent<SetArabicTextExample>() : nullptr;
  if (world().IsArabic() && arabic) {
    arabic->text = " الجولة " + std::to_string(roundsCounter);
    arabic->SetEnabled(true);
    // Enabling an already enabled component shapes nothing; without this the banner
    // of every round after the first would still name the first.
    arabic->FixCustom();
  } else {
    SetLabel(RoundsNumberText, "Round " + std::to_string(roundsCounter));
  }
  Invoke("DelayedRoudnsNumberOff", 1.0f);
}

void NetworkGameManager::DelayedRoudnsNumberOff() {
  if (RoundsNumberText) RoundsNumberText->gameObject().SetActive(false);
}

void NetworkGameManager::SuspendShooting(bool _isSuspend) {
  if (auto* shooting = ShootingManager::instance()) shooting->ToggleShootingAvailability(!_isSuspend);
}

// ----- The avatars -----

engine::GameObject* NetworkGameManager::CreateAvatar(const std::string& gender, const Object& place) {
  const std::string path = gender == "Female" ? "NetworkCharacters/NetworkPlayer_FemaleCharacter"
                                              : "NetworkCharacters/NetworkPlayer_MaleCharacter";
  engine::Vector3 position{0.0f};
  engine::Quaternion rotation = engine::math::Identity();
  if (place) {
    position = place->transform().Position();
    rotation = place->transform().Rotation();
  }
  return world().Instantiate(path, position, rotation);
}

void NetworkGameManager::InitNetworkAI() {
  world().log().Log("InitNetworkAI");
  const ParticipantsData* participants = ParticipantsData::instance();
  const Participant empty;
  const Participant& local = participants ? participants->LocalPlayer : empty;
  const Participant& opponent = participants ? participants->OpponentPlayer : empty;
  engine::GameObject* localAvatar = CreateAvatar(local.Gender, LocalPlayerPos);
  LocalPlayer = localAvatar ? localAvatar->ref() : Object();
  engine::GameObject* draw = world().FindWithTag("Draw");
  DrawCollider = draw ? draw->ref() : Object();
  engine::GameObject* aiAvatar = CreateAvatar(opponent.Gender, OpponentPlayerPos);
  AIOpponent = aiAvatar ? aiAvatar->ref() : Object();
  // Dressing the computer's character (its CharacterPartsManager) comes with the
  // customization.
  world().log().Log("mid1 of Init Network AI");
  world().log().Log("mid2 of Init Network AI");
  auto* localSync = localAvatar ? localAvatar->GetComponent<PlayersValuesSync>() : nullptr;
  if (localSync) localSync->WeaponAttachment();
  world().log().Log("mid3 of Init Network AI");
  if (localSync) {
    ReadyButton = localSync->ReadyButton;
    Show(ReadyButton, false);
    if (auto* transition = GameTransitionManager::instance()) {
      transition->WeaponHolster = localSync->LocalWeaponHolster;
      transition->FPSWeapon = localSync->FPSWeapon;
    }
  }
  if (!local.name.empty()) SetLabel(P1NameText, world().Shape(local.name));
  if (!IsTutorial()) {
    SetLabel(P2NameText, opponent.name);
  } else if (auto* arabic = P2NameText ? P2NameText->gameObject().GetComponent<SetArabicTextExample>() : nullptr;
             world().IsArabic() && arabic) {
    arabic->SetEnabled(true);
  } else {
    SetLabel(P2NameText, "Coach");
  }
  world().log().Log("End of Init Network AI");
  if (aiAvatar) {
    if (auto* aiSync = aiAvatar->GetComponent<PlayersValuesSync>()) aiSync->IsAI = true;
  }
  if (UIManager* ui = UIManager::instance()) Show(ui->Loading, false);
}

void NetworkGameManager::InitNetworkPlayer() {
  // The networked creation of the local avatar comes with the relay; without a room of
  // two there is nothing to create and only the loading screen goes.
  if (UIManager* ui = UIManager::instance()) Show(ui->Loading, false);
}

// ----- The end of the match -----

void NetworkGameManager::FinishGame(bool _isP1Player) {
  Show(YouLostMatch, false);
  Show(YouWonMatch, false);
  Show(YouWonTextObject, false);
  Show(YouLostTextObject, false);
  if (_isP1Player) {
    YouWonMatchCallback();
  } else {
    YouLostMatchCallback();
  }
  GameIsFinished = true;
}

void NetworkGameManager::ShowPrize(int amount, const std::string& currency, const Object& silverIcon,
                                   const Object& goldIcon, const Label& label) {
  SetLabel(label, "+" + std::to_string(amount));
  if (currency == "ch") {
    Show(silverIcon, true);
    Show(goldIcon, false);
  } else if (currency == "gd") {
    Show(silverIcon, false);
    Show(goldIcon, true);
  }
  // Granting the prize on the backend comes with the backend's currency operations.
}

void NetworkGameManager::PayMatchPrize(const Object& silverIcon, const Object& goldIcon, const Label& label) {
  const MatchMakingManager* mm = MatchMakingManager::instance();
  if (!mm) return;
  switch (mm->CurrentMatchMode) {
    case Mode::Rockey: ShowPrize(mm->RockeyRewared, mm->RockeyRewardCurrency, silverIcon, goldIcon, label); break;
    case Mode::Pro: ShowPrize(mm->ProRewared, mm->ProRewardCurrency, silverIcon, goldIcon, label); break;
    case Mode::Newbie: ShowPrize(mm->NewbieReward, mm->NewbieRewardCurrency, silverIcon, goldIcon, label); break;
    case Mode::None: ShowPrize(mm->FriendlyReward, mm->FriendlyRewardCurrecy, silverIcon, goldIcon, label); break;
    case Mode::CustomRoom: {
      int amount = 0;
      bool silver = true;
      const platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
      if (realtime && realtime->InRoom()) {
        const auto& props = realtime->RoomCustomProperties();
        if (auto s = props.find("s"); s != props.end()) silver = s->second.find("true") != std::string::npos;
        if (auto r = props.find("r"); r != props.end()) {
          try {
            amount = std::stoi(r->second);
          } catch (...) {
            world().log().Log("Prize: bad room value \"" + r->second + "\"");
          }
        }
      }
      ShowPrize(amount, silver ? "ch" : "gd", silverIcon, goldIcon, label);
      break;
    }
  }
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
    if (prizeText) prizeText->gameObject().SetActive(false);
    if (YouWonEnglish) {
      if (auto* label = YouWonEnglish->GetComponent<engine::Text>()) label->text = "You Did It !!";
    }
    Show(AimAndShootObject, false);
    world().settings().SetInt("Tut", 1);
    TrainingManager::instance()->IsTrainingActive = false;
  } else {
    if (participants) participants->MissionsKills = true;
    if (MatchMakingManager::instance()) {
      PayMatchPrize(SilverIcon, GoldIcon, prizeText);
      if (MatchMakingManager::instance()->CurrentMatchMode == Mode::None && participants) {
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
  // The bloody camera comes with the shooting.
  Invoke("DelayedMatchResultDisplay", 1.5f);
  Show(YouWonMatch, false);
  Show(YouLostMatch, false);
  Show(DrawMatch, false);
  Invoke("delayedTextDisplay", 0.5f);
  Show(GoldIcon, false);
  Show(SilverIcon, false);
  if (prizeText) prizeText->gameObject().SetActive(false);
  CanFinishSessionFromKeyboard = true;
  // The "Deaths" statistic is sent with the backend's statistics.
  ParticipantsData* participants = ParticipantsData::instance();
  const MatchMakingManager* mm = MatchMakingManager::instance();
  if (mm && mm->CurrentMatchMode == Mode::None && participants) participants->MissionsFriendlyMatch = true;
  if (participants) participants->MissionsFastestKill = Missions_FastestKill;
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
  if (AIManager* ai = AIManager::instance(); ai && ai->AIIsActive) {
    ai->AIIsActive = false;
  }
  // Leaving the room of a two-phone match comes with the relay.
  world().LoadScene(0);
}

}  // namespace dustup
