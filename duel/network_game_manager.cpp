#include "duel/network_game_manager.h"

#include "common/scene_objects.h"
#include "duel/ai_manager.h"
#include "duel/count_down.h"
#include "duel/game_transition_manager.h"
#include "duel/shooting_manager.h"
#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "duel_net/scene_sync_manager.h"
#include "matchmaking/match_making_manager.h"
#include "matchmaking/room_property_values.h"
#include "menu/set_arabic_text_example.h"
#include "menu/ui_manager.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "shop/character_parts_manager.h"

namespace dustup {

namespace {

using Mode = MatchMakingManager::MatchMode;

using scene_objects::Decimal;
using scene_objects::SetLabel;
using scene_objects::Show;

}  // namespace

const engine::MethodTable* NetworkGameManager::Methods() const {
  // Invoke is given these names as strings, so renaming a scheduled method means changing its
  // entry here and its Invoke calls together.
  static const auto table = ScheduledMethods<NetworkGameManager>({
      {"AIOpponentIsReady", &NetworkGameManager::AIOpponentIsReady},
      {"DelayedRoudnsNumberOff", &NetworkGameManager::DelayedRoudnsNumberOff},
      {"AIOpponentDraw", &NetworkGameManager::AIOpponentDraw},
      {"AIShootingBalancer", &NetworkGameManager::AIShootingBalancer},
      {"DelayedMatchResultDisplay", &NetworkGameManager::DelayedMatchResultDisplay},
      {"delayedTextDisplay", &NetworkGameManager::delayedTextDisplay},
      {"delayedContinueButtonDisplay", &NetworkGameManager::delayedContinueButtonDisplay},
      {"RoundsChecker", &NetworkGameManager::RoundsChecker},
      {"DelayedRoundResult", &NetworkGameManager::DelayedRoundResult},
      {"DelayedAimObjectDisbaled", &NetworkGameManager::DelayedAimObjectDisbaled},
      {"LateDimmer", &NetworkGameManager::LateDimmer},
      {"ReinitializeRound", &NetworkGameManager::ReinitializeRound},
      {"DecideLethalHits", &NetworkGameManager::DecideLethalHits},
  });
  return &table;
}

// Without an AIManager the answer is false, and the duel follows the path for two phones.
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
    // In a computer match both avatars are created on this phone, so the IsAI mark set in
    // InitNetworkAI tells them apart. Between phones ownership does, since OnNetworkObjectCreated
    // marks the other phone's avatar with SetMine(false).
    if (computer ? avatar->IsAI : !avatar->IsMine()) avatars.push_back(avatar);
  }
  return avatars;
}

// ----- Scene start -----

void NetworkGameManager::AwakeInstance() { subscription_.Start(world(), *this); }

// The subscription was started with this object as its listener, so it has to end along with it.
void NetworkGameManager::OnDestroyInstance() { subscription_.Stop(); }

void NetworkGameManager::Start() {
  TakeParticipants();
  Show(AnimatedPhoneTraining, false);
  if (IsComputerMatch()) {
    InitNetworkAI();
  } else if (auto* sync = SceneSyncManager::instance()) {
    sync->MySceneLoaded();
  }
  // Has to come before ShowRoundCounters, which writes the limit into both labels: a limit of 5
  // shows as "0/5".
  SetRoundsLimitByMode();
  ShowRoundCounters();
}

void NetworkGameManager::TakeParticipants() {
  const ParticipantsData* participants = ParticipantsData::instance();
  // With no participants, health and damage stay at the zeros they start with.
  if (!participants) return;
  const Participant& local = participants->LocalPlayer;
  const Participant& opponent = participants->OpponentPlayer;
  // The full value is stored beside the current one so that the starting health is still known
  // after hits lower the other.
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
      // A room made by a broken client must not stop the duel: a bad value counts as none.
      const auto rounds = room_values::ReadNumber(props, "ro", room_values::kRounds, 4);
      if (rounds.malformed) world().log().Log(room_values::RefusedLine("ro", props));
      MatchRoundsLimit = rounds.value;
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
  // A missing menu, object or component counts as not finished, so play cannot start without a
  // completed countdown.
  if (!ui || !ui->CountDownTextObject) return false;
  const CountDown* countDown = ui->CountDownTextObject->GetComponent<CountDown>();
  return countDown && countDown->CountDownFinished;
}

void NetworkGameManager::Update() {
  // Holds on every frame until the countdown is done, so the show call repeats. By the time
  // CountDownHandler hides the object, one step past zero, CountDownFinished is set and this block
  // no longer brings it back.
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
    // The computer declares itself ready between 0.5 and 1.5 seconds after the player, in place of
    // the message another phone would send.
    Invoke("AIOpponentIsReady", world().random().Range(0.5f, 1.5f));
    return;
  }
  SendToOthers("OpponentIsReady");
  // If the opponent was ready first, this call hides the weapon prompt at once; it goes no further
  // while the countdown is still to run.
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
  // Setting the flag is enough here: Update sees both sides ready and shows the countdown, and the
  // countdown's last step calls CheckGameStart.
  IsOpponentPlayerReady = true;
  for (PlayersValuesSync* avatar : OpponentAvatars()) avatar->CharacterStrafing(Starfing::Left);
}

// Called when either side becomes ready between phones and at the end of the countdown, in
// whatever order these come. Play begins on the call that finds both flags and the countdown
// complete; earlier calls only hide the prompt or do nothing.
void NetworkGameManager::CheckGameStart() {
  if (!IsLocalPlayerReady || !IsOpponentPlayerReady) return;
  UIManager* ui = UIManager::instance();
  if (ui) Show(ui->DrawYourWeaponTextObject, false);
  if (!CountDownFinished()) return;
  if (IsTutorial() && AnimatedPhoneTraining) {
    if (engine::Camera* camera = engine::Camera::Main(world())) {
      // As a child of the camera the phone model keeps its place in the view while the player
      // turns: a little to the right, below the centre and about three quarters of a unit ahead.
      AnimatedPhoneTraining->transform().SetParent(&camera->transform(), false);
      AnimatedPhoneTraining->transform().SetLocalPosition({0.13f, -0.25f, 0.76f});
      AnimatedPhoneTraining->transform().SetLocalRotation(engine::math::Identity());
    }
    Show(AnimatedPhoneTraining, true);
    Show(TiltDeviceToDrawObject, true);
    Show(AimAndShootObject, false);
  }
  // Reset together with the start of play, so that FastestKillTimer counts from the bell and
  // leaves out the wait for readiness.
  FastestKillTimer = 0.0f;
  GameIsActive = true;
  IsFastestKillBegin = true;
  if (SoundsObject) {
    if (auto* audio = SoundsObject->GetComponent<engine::AudioSource>()) audio->PlayOneShot(BeginBellSound);
  }
  // The tutorial's opponent gets no clock, so it never draws on its own from here.
  if (IsComputerMatch() && !IsTutorial()) StartComputerOpponentClock();
}

void NetworkGameManager::StartComputerOpponentClock() {
  const AIManager* ai = AIManager::instance();
  if (!ai) return;
  const auto& tuning = ai->AISupportValuesInstance;
  AIAccuracyTimeout = world().random().Range(tuning.MinKill, tuning.MaxKill);
  world().log().Log("AIDrawDelay: " + Decimal(AIAccuracyTimeout));
  AIDrawDelay = 0.5f * AIAccuracyTimeout;
  Invoke("AIOpponentDraw", AIDrawDelay);
}

// ----- The draw -----

void NetworkGameManager::LocalPlayerWeaponDraw() {
  // The computer opponent has no other phone that would need to show this draw.
  if (!IsComputerMatch()) SendToOthers("OpponentWeaponDraw");
}

void NetworkGameManager::OpponentWeaponDraw() {
  // Plays the draw on this phone's copy of the opponent: the gun appears in the hand as the
  // holstered one disappears.
  for (PlayersValuesSync* avatar : OpponentAvatars()) {
    if (avatar->OpponentAnimator) avatar->OpponentAnimator->SetTrigger("Draw");
    Show(avatar->OpponentWeaponHand, true);
    Show(avatar->OpponentWeaponHolster, false);
  }
}

void NetworkGameManager::AIOpponentDraw() {
  world().log().Log("AIOpponentDraw");
  // Shares the handler of the remote call, so a computer's draw looks the same as a player's.
  OpponentWeaponDraw();
  // The second half of AIAccuracyTimeout, counted from the draw.
  Invoke("AIShootingBalancer", AIDrawDelay);
}

// ----- Rounds and shooting -----

void NetworkGameManager::IncrementRounds() {
  if (RoundsNumberText) RoundsNumberText->gameObject().SetActive(true);
  // Counts from 0 and is raised before the text is built, so the first call announces round 1.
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
  // The banner turns itself off after a second, which is why each call has to activate it again
  // first.
  Invoke("DelayedRoudnsNumberOff", 1.0f);
}

void NetworkGameManager::DelayedRoudnsNumberOff() {
  if (RoundsNumberText) RoundsNumberText->gameObject().SetActive(false);
}

void NetworkGameManager::SuspendShooting(bool _isSuspend) {
  // The flag is inverted on the way: true here means shooting becomes unavailable.
  if (auto* shooting = ShootingManager::instance()) shooting->ToggleShootingAvailability(!_isSuspend);
}

// ----- The avatars -----

engine::GameObject* NetworkGameManager::CreateAvatar(const std::string& gender, const Object& place) {
  // Any value other than "Female" selects the male character.
  const std::string path = gender == "Female" ? "NetworkCharacters/NetworkPlayer_FemaleCharacter"
                                              : "NetworkCharacters/NetworkPlayer_MaleCharacter";
  engine::Vector3 position{0.0f};
  engine::Quaternion rotation = engine::math::Identity();
  // Without a place the avatar stands at the origin, unrotated.
  if (place) {
    position = place->transform().Position();
    rotation = place->transform().Rotation();
  }
  return world().Instantiate(path, position, rotation);
}

void NetworkGameManager::InitNetworkAI() {
  world().log().Log("InitNetworkAI");
  const ParticipantsData* participants = ParticipantsData::instance();
  // Stands in when there are no participants, so the two references below stay valid for the whole
  // method.
  const Participant empty;
  const Participant& local = participants ? participants->LocalPlayer : empty;
  const Participant& opponent = participants ? participants->OpponentPlayer : empty;
  engine::GameObject* localAvatar = CreateAvatar(local.Gender, LocalPlayerPos);
  LocalPlayer = localAvatar ? localAvatar->ref() : Object();
  engine::GameObject* draw = world().FindWithTag("Draw");
  DrawCollider = draw ? draw->ref() : Object();
  engine::GameObject* aiAvatar = CreateAvatar(opponent.Gender, OpponentPlayerPos);
  AIOpponent = aiAvatar ? aiAvatar->ref() : Object();
  if (aiAvatar) CharacterPartsManager::DressFighter(*aiAvatar, opponent);
  world().log().Log("mid1 of Init Network AI");
  world().log().Log("mid2 of Init Network AI");
  auto* localSync = localAvatar ? localAvatar->GetComponent<PlayersValuesSync>() : nullptr;
  if (localSync) localSync->WeaponAttachment();
  world().log().Log("mid3 of Init Network AI");
  if (localAvatar) TakeLocalAvatar(*localAvatar);
  // An empty name leaves the label's present text alone.
  if (!local.name.empty()) SetLabel(P1NameText, world().Shape(local.name));
  if (!IsTutorial()) {
    // In the tutorial the opponent is named as the coach instead: through the Arabic text
    // component when the language is Arabic and the label has one, otherwise by the plain English
    // word.
    SetLabel(P2NameText, opponent.name);
  } else if (auto* arabic = P2NameText ? P2NameText->gameObject().GetComponent<SetArabicTextExample>() : nullptr;
             world().IsArabic() && arabic) {
    arabic->SetEnabled(true);
  } else {
    SetLabel(P2NameText, "Coach");
  }
  world().log().Log("End of Init Network AI");
  if (aiAvatar) {
    // OpponentAvatars and DeclareLocalAvatarsReady rely on this mark to tell the two avatars of a
    // computer match apart, so it has to be set before readiness is handled.
    if (auto* aiSync = aiAvatar->GetComponent<PlayersValuesSync>()) aiSync->IsAI = true;
  }
  if (UIManager* ui = UIManager::instance()) Show(ui->Loading, false);
}

void NetworkGameManager::TakeLocalAvatar(engine::GameObject& avatar) {
  auto* sync = avatar.GetComponent<PlayersValuesSync>();
  if (!sync) return;
  // The ready button belongs to the avatar, so StartGame has one to show only after this has run.
  // It stays hidden until then.
  ReadyButton = sync->ReadyButton;
  Show(ReadyButton, false);
  if (auto* transition = GameTransitionManager::instance()) {
    // DrawWeapon swaps these two objects, and they too exist only once the avatar has been built.
    transition->WeaponHolster = sync->LocalWeaponHolster;
    transition->FPSWeapon = sync->FPSWeapon;
  }
}

void NetworkGameManager::InitNetworkPlayer() {
  platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  // Needs a second player in the room; in any other case no avatar is built and only the loading
  // screen is taken down.
  if (!IsComputerMatch() && realtime && realtime->InRoom() && realtime->PlayerCount() > 1) {
    const ParticipantsData* participants = ParticipantsData::instance();
    const Participant empty;
    const Participant& local = participants ? participants->LocalPlayer : empty;
    const Participant& opponent = participants ? participants->OpponentPlayer : empty;
    const std::string path = local.Gender == "Female" ? "NetworkCharacters/NetworkPlayer_FemaleCharacter"
                                                      : "NetworkCharacters/NetworkPlayer_MaleCharacter";
    engine::Vector3 position{0.0f};
    engine::Quaternion rotation = engine::math::Identity();
    if (LocalPlayerPos) {
      position = LocalPlayerPos->transform().Position();
      rotation = LocalPlayerPos->transform().Rotation();
    }
    // The other phone builds its copy from the service's notice; this phone builds its own.
    if (realtime->Instantiate(path, position, rotation, 0, nlohmann::json::array())) {
      // Reached only when the service accepted the request; otherwise no local avatar is built and
      // LocalPlayer keeps its earlier value.
      if (engine::GameObject* avatar = world().Instantiate(path, position, rotation)) {
        LocalPlayer = avatar->ref();
        if (auto* sync = avatar->GetComponent<PlayersValuesSync>()) sync->WeaponAttachment();
        TakeLocalAvatar(*avatar);
      }
    }
    engine::GameObject* draw = world().FindWithTag("Draw");
    DrawCollider = draw ? draw->ref() : Object();
    if (!local.name.empty()) SetLabel(P1NameText, world().Shape(local.name));
    if (!opponent.name.empty()) SetLabel(P2NameText, world().Shape(opponent.name));
  }
  if (UIManager* ui = UIManager::instance()) Show(ui->Loading, false);
}

void NetworkGameManager::OnNetworkObjectCreated(const platform::NetworkObject& object, const platform::MessageInfo&) {
  // The resource name comes with the notice from the other side, so only the two character paths
  // are built. Anything else is logged and dropped.
  if (object.Resource != "NetworkCharacters/NetworkPlayer_FemaleCharacter" &&
      object.Resource != "NetworkCharacters/NetworkPlayer_MaleCharacter") {
    world().log().Log("OnNetworkObjectCreated: unknown resource \"" + object.Resource + "\"");
    return;
  }
  // Stays in scope until the method returns, so SetMine below runs while the build is still open.
  engine::World::Build build(world());
  engine::GameObject* avatar = world().Instantiate(object.Resource, object.Position, object.Rotation);
  if (!avatar) return;
  // Set before the avatar's first frame, when it decides which side of itself to show.
  if (auto* sync = avatar->GetComponent<PlayersValuesSync>()) sync->SetMine(false);
}

// ----- Peer messages -----

void NetworkGameManager::SendToOthers(const std::string& message, const nlohmann::json& args) {
  // Recorded before the client is looked up, so the list grows in the order of the calls even when
  // there is no client to send through.
  SentToOthers.push_back(message);
  if (auto* realtime = world().Service<platform::RealtimeClient>()) {
    realtime->RPC(network_views::kReferee, message, args, platform::RpcTarget::OthersBuffered);
  }
}

void NetworkGameManager::OnRemoteCall(const platform::RemoteCall& call, const platform::MessageInfo& info) {
  // Calls addressed to other views are left alone without a log line, unlike an unknown method on
  // the referee's own view.
  if (call.ViewId != network_views::kReferee) return;
  // These strings are the protocol between the phones: each must equal the name the sender passes
  // to SendToOthers, so both ends have to change together.
  if (call.Method == "OpponentIsReady") {
    OpponentIsReady(info);
  } else if (call.Method == "OpponentWeaponDraw") {
    OpponentWeaponDraw();
  } else if (call.Method == "OpponentSingleSuccessfulShot") {
    OpponentSingleSuccessfulShot(info);
  } else if (call.Method == "OpponentFailedShot") {
    OpponentFailedShot();
  } else if (call.Method == "OpponentSuccessfulShot") {
    OpponentSuccessfulShot(info);
  } else if (call.Method == "LethalHitVerdict") {
    ReceiveLethalHitVerdict(call, info);
  } else {
    world().log().Log("NetworkGameManager: unknown remote call \"" + call.Method + "\"");
  }
}

}  // namespace dustup
