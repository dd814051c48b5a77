#include "matchmaking/photon_manager.h"

#include "backend/play_fab_manager.h"
#include "duel/ai_manager.h"
#include "duel/network_game_manager.h"
#include "duel/training_manager.h"
#include "common/scene_objects.h"
#include "matchmaking/custom_challenge_element.h"
#include "matchmaking/custom_room_creation.h"
#include "matchmaking/custom_rooms_manager.h"
#include "matchmaking/match_making_manager.h"
#include "matchmaking/playfab_content_reciever.h"
#include "menu/ui_manager.h"
#include "social/friends_manager.h"

namespace dustup {

namespace {

using Mode = MatchMakingManager::MatchMode;

// The game scene's build index: the only scene a room loads.
constexpr int kGameScene = 1;

// Without a manager the mode counts as None, which has no mode key and lets the dispatch fall
// through to a random room.
Mode CurrentMode() {
  const MatchMakingManager* mm = MatchMakingManager::instance();
  return mm ? mm->CurrentMatchMode : Mode::None;
}

bool FriendChallengeActive() {
  const FriendsManager* friends = FriendsManager::instance();
  return friends && friends->isFriendChallengeActive;
}

void SetMatchSpecs(const std::string& text) {
  const UIManager* ui = UIManager::instance();
  if (ui && ui->MatchSpecsText) ui->MatchSpecsText->text = text;
}

// A round counter from the room: a broken value counts as none rather than stopping the duel.
bool ParseCount(const std::string& text, int& out) {
  try {
    std::size_t used = 0;
    // stoi throws on text without a number and on overflow, and stops at the first character that
    // does not fit: "3x" gives 3 with one of two characters used, so it is refused.
    out = std::stoi(text, &used);
    return used == text.size();
  } catch (...) {
    return false;
  }
}

}  // namespace

// ----- Lifetime -----

void PhotonManager::AwakeInstance() { subscription_.Start(world(), *this); }

// The subscription was started with a reference to this instance, so it ends with it.
void PhotonManager::OnDestroyInstance() { subscription_.Stop(); }

platform::RealtimeClient* PhotonManager::Realtime() const { return world().Service<platform::RealtimeClient>(); }

bool PhotonManager::InRoom() const {
  const platform::RealtimeClient* realtime = Realtime();
  return realtime && realtime->InRoom();
}

// ----- Connection and lobby -----

void PhotonManager::ConnectToPhotonMasterUsingSettings() {
  if (platform::RealtimeClient* realtime = Realtime()) realtime->ConnectUsingSettings(PhotonGameVersion);
}

void PhotonManager::JoinLobby() {
  if (platform::RealtimeClient* realtime = Realtime()) realtime->JoinLobby();
}

void PhotonManager::CheckForPhotonConnection() {
  platform::RealtimeClient* realtime = Realtime();
  // The challenge scan calls this on each round, so a lost connection is taken up again while the
  // scan runs. A client in a room is left alone.
  if (realtime && !realtime->IsConnectedAndReady() && !realtime->InRoom()) ConnectToPhotonMasterUsingSettings();
}

void PhotonManager::OnConnectedToMaster() {
  world().log().Log("OnConnectedToMaster Success");
  // Joining the lobby is a separate step after the connection; its callback is what switches the
  // challenge scan on.
  JoinLobby();
}

void PhotonManager::OnJoinedLobby() {
  const platform::RealtimeClient* realtime = Realtime();
  world().log().Log("OnJoinedLobby Success");
  world().log().Log(std::to_string(realtime ? realtime->CountOfPlayers() : 0));
  // Entering the lobby starts the scan afresh, even if the pause after a closed challenge popup
  // has not run out.
  IsCheckingForChallenges = true;
  challengesTimerChecker = 0.0f;
  if (UIManager* ui = UIManager::instance()) ui->GetCurrentOnlinePlayersNumbers();
}

// ----- Every frame -----

void PhotonManager::Update() {
  StepMatchMakingTimer();
  StepChallengesChecker();
}

void PhotonManager::StepMatchMakingTimer() {
  if (!startTimer) return;
  matchMakingTimer += world().DeltaTime();
  if (matchMakingTimer < MatchMakingTimeout) return;
  // Timer and flag are reset before the fallback, so one wait leads to one computer match.
  matchMakingTimer = 0.0f;
  startTimer = false;
  CheckAndLoad(true);
}

void PhotonManager::StepChallengesChecker() {
  if (!IsCheckingForChallenges) return;
  challengesTimerChecker += world().DeltaTime();
  if (challengesTimerChecker < ChallengesCheckerLoopTimeout) return;
  // The connection is checked before the rooms are read. The timer is zeroed, not reduced by the
  // interval, so any overshoot is dropped and scans are at least one full interval apart.
  CheckForPhotonConnection();
  CheckForCustomChallenges();
  challengesTimerChecker = 0.0f;
}

// ----- The dispatch -----

void PhotonManager::MatchMakingDispatch() {
  // The order of the tests decides the path: training needs no room and comes first, and a friend
  // challenge comes before the mode because it does not set one.
  const TrainingManager* training = TrainingManager::instance();
  if (training && training->IsTrainingActive) {
    AIMatchMaking();
    return;
  }
  // A repeated dispatch inside a room must not ask for a second one.
  if (InRoom()) return;
  if (FriendChallengeActive()) {
    CustomChallengeElement* popup = ChallengePopup();
    // isInvited tells the two phones apart: the invited one joins the room that carries its own
    // name, the other creates a room named after its friend. It is cleared after use so the next
    // challenge does not start as an accepted one.
    if (popup && popup->isInvited) {
      JoinCustomChallenge();
      popup->isInvited = false;
    } else if (const MatchMakingManager* mm = MatchMakingManager::instance()) {
      CreateCustomChallenge(mm->CustomChallengeTargetName, 2);
    }
    return;
  }
  if (CurrentMode() == Mode::CustomRoom) {
    DispatchCustomRoom();
    return;
  }
  JoinRandomRoom();
}

// ----- Custom rooms -----

platform::RoomOptions PhotonManager::CustomRoomOptions(int fees, int reward, int totalHealth, int totalDamage,
                                                       int rounds, bool isSilver, int maxPlayers) {
  const std::string f = std::to_string(fees), r = std::to_string(reward), th = std::to_string(totalHealth),
                    td = std::to_string(totalDamage), ro = std::to_string(rounds), s = isSilver ? "true" : "false";
  platform::RoomOptions options;
  options.MaxPlayers = maxPlayers;
  options.IsOpen = true;
  options.IsVisible = true;
  // "cr" marks the room as a custom one for RefreshCustomRoomsList, and the other keys are those
  // CreateRoomInstance reads back. A fee of 25 in silver is stored as "f" with "25" and "s" with
  // "true".
  options.CustomRoomProperties = {{"cr", "cr"}, {"f", f}, {"r", r}, {"th", th}, {"td", td}, {"ro", ro}, {"s", s}};
  // These are the properties meant for the lobby. A key missing here could leave the list row with
  // its default instead of the room's value.
  options.CustomRoomPropertiesForLobby = {"cr", "cr", "f", f, "r", r, "th", th, "td", td, "ro", ro, "s", s};
  return options;
}

bool PhotonManager::CreateCustomRoom(const std::string& _roomName, int _roomFees, int _roomReward, int _totalHealth,
                                     int _totalDamage, int _roomRounds, bool _isSilver, int _maxPlayers) {
  platform::RealtimeClient* realtime = Realtime();
  if (!realtime) return false;
  return realtime->CreateRoom(world().Shape(_roomName),
                              CustomRoomOptions(_roomFees, _roomReward, _totalHealth, _totalDamage, _roomRounds,
                                                _isSilver, _maxPlayers));
}

bool PhotonManager::JoinCustomRoom(const std::string& _roomName) {
  platform::RealtimeClient* realtime = Realtime();
  // The name is passed on unshaped: it comes from a lobby entry, and CreateCustomRoom already
  // shaped it when the room was made.
  return realtime && realtime->JoinRoom(_roomName);
}

void PhotonManager::DispatchCustomRoom() {
  const CustomRoomsManager* rooms = CustomRoomsManager::instance();
  if (!rooms) return;
  using Phase = CustomRoomsManager::CustomRoomPhase;
  // Joining without a chosen name does nothing; it does not turn into creating a room.
  if (rooms->CurrentPhase == Phase::Joining && !rooms->SelectedJoiningRoomName.empty()) {
    JoinCustomRoom(rooms->SelectedJoiningRoomName);
  } else if (rooms->CurrentPhase == Phase::Creating) {
    const CustomRoomCreation* popup = CustomRoomCreation::instance();
    if (!popup) return;
    CreateCustomRoom(popup->RoomName, popup->SelectedFees, popup->SelectedReward, popup->TotalHealth,
                     popup->TotalDamage, popup->SelectedRounds, popup->SelectedCurrencyIsSilver, 2);
  }
}

void PhotonManager::RefreshCustomRoomsList() {
  const platform::RealtimeClient* realtime = Realtime();
  CustomRoomsManager* rooms = CustomRoomsManager::instance();
  // Outside the lobby the existing rows stay as they are.
  if (!realtime || !realtime->InLobby() || !rooms) return;
  // Assumed empty until the first room with the "cr" key turns up; the flag then chooses between
  // the empty-list notice and the footer's create button.
  NoCustomRooms = true;
  rooms->ClearActiveRoomsList();
  const std::vector<platform::RoomInfo> list = realtime->RoomList();
  world().log().Log("CustomRoomsListCount: " + std::to_string(list.size()));
  for (const platform::RoomInfo& room : list) {
    if (room.CustomProperties.count("cr") == 0) continue;
    NoCustomRooms = false;
    rooms->CreateRoomInstance(room);
  }
  scene_objects::Show(rooms->NoRoomsAvailable, NoCustomRooms);
  scene_objects::Show(rooms->FooterCreateRoomButton, !NoCustomRooms);
  scene_objects::Show(rooms->RoomsSelectionLoading, false);
}

// ----- Friend challenges -----

CustomChallengeElement* PhotonManager::ChallengePopup() {
  const CustomRoomsManager* rooms = CustomRoomsManager::instance();
  if (!rooms || !rooms->CustomChallengeSidePopup) return nullptr;
  return rooms->CustomChallengeSidePopup->GetComponent<CustomChallengeElement>();
}

std::string PhotonManager::OwnDisplayName() const {
  const PlayFabManager* backend = PlayFabManager::instance();
  return backend ? backend->PlayerDisplayName : std::string();
}

platform::RoomOptions PhotonManager::ChallengeRoomOptions(const std::string& challengerName, int maxPlayers) {
  platform::RoomOptions options;
  options.MaxPlayers = maxPlayers;
  options.IsOpen = true;
  options.IsVisible = true;
  // The room is named after the challenged player and carries the challenger's name as a property
  // key. When A challenges B, the room is called B and holds A, so B's scan finds it by name and
  // reads from the key who is asking.
  options.CustomRoomProperties = {{challengerName, challengerName}};
  options.CustomRoomPropertiesForLobby = {challengerName, challengerName};
  return options;
}

bool PhotonManager::CreateCustomChallenge(const std::string& _opponentDisplayName, int _maxPlayers) {
  platform::RealtimeClient* realtime = Realtime();
  if (!realtime) return false;
  return realtime->CreateRoom(_opponentDisplayName, ChallengeRoomOptions(OwnDisplayName(), _maxPlayers));
}

bool PhotonManager::JoinCustomChallenge() {
  platform::RealtimeClient* realtime = Realtime();
  // The invited phone needs no room name from the popup: the challenge room was created under this
  // player's own name.
  return realtime && realtime->JoinRoom(world().Shape(OwnDisplayName()));
}

void PhotonManager::CheckForCustomChallenges() {
  const platform::RealtimeClient* realtime = Realtime();
  if (!realtime || realtime->InRoom()) return;
  const std::string own = world().Shape(OwnDisplayName());
  // Every name contains the empty one: a player without a name yet has no challenges.
  if (own.empty()) return;
  for (const platform::RoomInfo& room : realtime->RoomList()) {
    if (room.Name.find(own) == std::string::npos) continue;
    // A random or custom room ends the whole scan, not just its own turn in the loop.
    if (!ScanChallengeRoom(room)) return;
  }
}

namespace {

// The keys that mark a random or custom room, never a challenge.
bool MarksAnotherKind(const std::string& text) { return text == "cr" || text == "r" || text == "p" || text == "n"; }

}  // namespace

// False when the room is a random or custom one: then the scan stops there.
bool PhotonManager::ScanChallengeRoom(const platform::RoomInfo& room) {
  // Both halves of each pair are tested before the popup is touched, so a room of another kind
  // never fills it.
  for (const auto& [key, value] : room.CustomProperties) {
    if (MarksAnotherKind(key) || MarksAnotherKind(value)) return false;
  }
  world().log().Log("CustomDataChallenges: " + std::to_string(room.CustomProperties.size()));
  CustomChallengeElement* popup = ChallengePopup();
  if (!popup) {
    world().log().Log("CheckForCustomChallenges: the menu has no challenge popup");
    return true;
  }
  for (const auto& entry : room.CustomProperties) {
    popup->FillData(entry.first);
    popup->gameObject().SetActive(true);
    // Scanning stops while the popup is up, so the same challenge is not shown again on each
    // round. The popup's animation trigger, or joining the lobby again, turns it back on.
    IsCheckingForChallenges = false;
  }
  return true;
}

// ----- Random rooms -----

std::string PhotonManager::ModeKey(int mode) {
  // A custom room and None have no key here: custom rooms are marked by "cr" instead, and None
  // searches without a mode filter.
  switch (static_cast<Mode>(mode)) {
    case Mode::Rockey: return "r";
    case Mode::Pro: return "p";
    case Mode::Newbie: return "n";
    default: return "";
  }
}

platform::RoomOptions PhotonManager::RandomRoomOptions(int maxPlayers, int mode) {
  platform::RoomOptions options;
  options.MaxPlayers = maxPlayers;
  options.IsOpen = true;
  options.IsVisible = true;
  const std::string key = ModeKey(mode);
  // The key doubles as its own value, the same pair JoinRandomRoom expects: a Pro room holds "p"
  // with "p", and a Pro search asks for exactly that.
  if (!key.empty()) options.CustomRoomProperties = {{key, key}};
  options.CustomRoomPropertiesForLobby = {key, key};
  return options;
}

// The search and, when nobody of the mode waits, the room the player then waits in are
// one request: two players searching the same mode at once always meet in one room.
bool PhotonManager::JoinRandomRoom() {
  platform::RealtimeClient* realtime = Realtime();
  if (!realtime) return false;
  const int mode = static_cast<int>(CurrentMode());
  const std::string key = ModeKey(mode);
  Properties expected;
  if (!key.empty()) expected[key] = key;
  randomJoinPending_ = realtime->JoinOrCreateRandomRoom(expected, 2, RandomRoomOptions(2, mode));
  return randomJoinPending_;
}

void PhotonManager::OnJoinRandomFailed(platform::RealtimeErrorCode, const std::string&) {
  randomJoinPending_ = false;
  world().log().Log("OnPhotonRandomJoinFailed");
  CreateRoom(2);
}

bool PhotonManager::CreateRoom(int _maxPlayers) {
  platform::RealtimeClient* realtime = Realtime();
  if (!realtime) return false;
  const int mode = static_cast<int>(CurrentMode());
  world().log().Log(ModeKey(mode));
  return realtime->CreateRoom("", RandomRoomOptions(_maxPlayers, mode));
}

void PhotonManager::OnCreatedRoom() {
  if (randomJoinPending_) {
    // The relay found no room of the mode and opened this one in the same step: the
    // failed join and the creation of the mode's room, as a search tells them.
    world().log().Log("OnPhotonRandomJoinFailed");
    world().log().Log(ModeKey(static_cast<int>(CurrentMode())));
  }
  randomJoinPending_ = false;
  const platform::RealtimeClient* realtime = Realtime();
  world().log().Log("OnCreatedRoom: " + (realtime ? realtime->RoomName() : std::string()));
}

void PhotonManager::OnCreateRoomFailed(platform::RealtimeErrorCode code, const std::string& message) {
  world().log().Log("OnPhotonCreateRoomFailed: " + std::to_string(static_cast<int>(code)) + " " + message);
  // BeginMatchMaking hid the cancel button, and without a room OnJoinedRoom will not bring it
  // back, so the player would have no way out of the search.
  ShowCancelButton(true);
}

void PhotonManager::OnJoinRoomFailed(platform::RealtimeErrorCode, const std::string&) {
  world().log().Log("OnPhotonJoinRoomFailed");
  if (UIManager* ui = UIManager::instance()) ui->CancelMatchMaking();
  const UIManager* ui = UIManager::instance();
  if (ui && ui->RoomIsFullPopup) ui->RoomIsFullPopup->SetActive(true);
  RefreshCustomRoomsList();
}

// ----- In a room -----

void PhotonManager::ShowCancelButton(bool visible) {
  const UIManager* ui = UIManager::instance();
  if (ui && ui->CancelMatchButton) ui->CancelMatchButton->SetActive(visible);
}

void PhotonManager::OnJoinedRoom() {
  randomJoinPending_ = false;
  opponentAttsArrived_ = false;
  sceneLoadAsked_ = false;
  duelBegun_ = false;
  const platform::RealtimeClient* realtime = Realtime();
  const int players = realtime ? realtime->PlayerCount() : 0;
  if (players <= 1) ShowCancelButton(true);
  if (players > 1 || FriendChallengeActive() || CurrentMode() == Mode::CustomRoom) {
    CheckAndLoad(false);
  } else {
    startTimer = true;
    matchMakingTimer = 0.0f;
  }
  ShowRoomSpecs();
}

void PhotonManager::ShowRoomSpecs() {
  // On the challenger's phone the friendly countdown writes to the same label each frame while it
  // runs, and so replaces this text.
  if (FriendChallengeActive()) SetMatchSpecs("Friendly Challenge");
  if (CurrentMode() != Mode::CustomRoom) return;
  const PlayFabManager* backend = PlayFabManager::instance();
  const std::string name = backend ? backend->PlayerDisplayName : std::string();
  SetMatchSpecs(world().IsArabic() ? world().Shape(" غرفة " + name) : world().Shape(name) + " Room");
}

void PhotonManager::OnPlayerEnteredRoom(const platform::RealtimePlayer&) {
  world().log().Log("OnPhotonPlayerConnected");
  CheckAndLoad(false);
}

void PhotonManager::CheckAndLoad(bool isAI) {
  // Set before any early return, because LoadScene and SettleOpponentGone read it to tell a
  // computer match from one between two phones.
  if (AIManager* ai = AIManager::instance()) ai->AIIsActive = isAI;
  platform::RealtimeClient* realtime = Realtime();
  if (isAI) {
    if (!realtime || !realtime->InRoom()) return;
    ShowCancelButton(false);
    // The room is left before the computer opponent is fetched, so that nobody can join a player
    // who is no longer waiting.
    realtime->LeaveRoom();
    AIMatchMaking();
    return;
  }
  // A lone player stops here and keeps waiting; the timer, if running, is not touched.
  if (!realtime || realtime->PlayerCount() < 2) return;
  // Only the master changes the room. Closing it keeps a third player out, while a custom room
  // stays visible so the list can show it as full; the other kinds disappear from the lobby.
  if (realtime->IsMasterClient()) {
    realtime->SetRoomOpen(false);
    realtime->SetRoomVisible(CurrentMode() == Mode::CustomRoom);
  }
  // Both phones reach this line and send their own attributes. With an opponent present, the wait
  // for a computer one is then called off.
  if (PlayfabContentReciever* reciever = PlayfabContentReciever::instance()) reciever->SendMyAttsOfLocalPlayer();
  matchMakingTimer = 0.0f;
  startTimer = false;
}

void PhotonManager::AIMatchMaking() {
  world().log().Log("AIMatchMaking");
  const AIManager* ai = AIManager::instance();
  if (!ai) return;
  // Every mode except Pro draws from the normal list, training included unless the mode is Pro.
  const auto& ids = CurrentMode() == Mode::Pro ? ai->HardAiIdsList : ai->NormalAiIdsList;
  if (ids.empty()) {
    // The title gave no computer account for this mode: the search waits for the cancel.
    world().log().Log("AIMatchMaking: no computer opponent listed for this mode");
    ShowCancelButton(true);
    return;
  }
  // With three ids the index has to be 0, 1 or 2, so this relies on Range leaving out its upper
  // bound.
  const int index = world().random().Range(0, static_cast<int>(ids.size()));
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->GetAIPlayerData(ids[static_cast<std::size_t>(index)]);
}

// ----- Room properties and players -----

void PhotonManager::UpdateRoomCustomProperties(const Properties& _dataProp) {
  platform::RealtimeClient* realtime = Realtime();
  // The other phone's calls are dropped here, so the shared room values have a single writer.
  if (!realtime || !realtime->InRoom() || !realtime->IsMasterClient()) return;
  realtime->SetRoomCustomProperties(_dataProp);
}

void PhotonManager::OnRoomPropertiesUpdate(const std::map<std::string, std::string>& changed) {
  NetworkGameManager* referee = NetworkGameManager::instance();
  if (!referee) return;
  const platform::RealtimeClient* realtime = Realtime();
  // The master does not read the counters back from the room: an update only prompts its own round
  // check, and not while a correction is under way. The other phone takes its counters from the
  // room below.
  if (realtime && realtime->IsMasterClient()) {
    if (!referee->isCorrection) referee->delayedRoundsChecker();
    return;
  }
  auto p1 = changed.find("P1");
  auto p2 = changed.find("P2");
  // An update may carry only the changed properties, so one without both counters is ignored.
  if (p1 == changed.end() || p2 == changed.end()) return;
  int master = 0;
  int other = 0;
  if (!ParseCount(p1->second, master) || !ParseCount(p2->second, other)) {
    world().log().Log("OnRoomPropertiesUpdate: bad round counters \"" + p1->second + "\", \"" + p2->second + "\"");
    return;
  }
  // P1 counts the master's rounds and P2 the other player's. This code runs on the other phone, so
  // its own count goes first: P1 "2" and P2 "1" call SetRoundsForPlayer(1, 2).
  referee->SetRoundsForPlayer(other, master);
}

bool PhotonManager::LoadGameSceneForRoom() {
  // Recorded before any check, even if the load then fails: OpponentLeftBeforeTheDuel needs to
  // know whether the delayed load has already come and will not settle the match itself.
  sceneLoadAsked_ = true;
  platform::RealtimeClient* realtime = Realtime();
  if (!realtime || !realtime->InRoom() || realtime->PlayerCount() < 2) return false;
  // The relay takes the load only from the master; the other phone loads when it is told.
  if (!realtime->IsMasterClient()) return true;
  return realtime->LoadLevel(kGameScene);
}

void PhotonManager::OnLoadScene(int scene_index) {
  if (scene_index != kGameScene) {
    world().log().Log("OnLoadScene: no scene " + std::to_string(scene_index) + " to load for a room");
    return;
  }
  // From here the duel's own opponent-left path holds, and back in the menu after it the
  // room's last moments are no search to move on.
  duelBegun_ = true;
  // Clearing this also bars SettleOpponentGone, so once the duel loads, no walk-over prize can be
  // paid for the same room.
  opponentAttsArrived_ = false;
  world().LoadScene(scene_index);
}

void PhotonManager::OnPlayerLeftRoom(const platform::RealtimePlayer&) {
  world().log().Log("OnPhotonPlayerDisconnected");
  // A referee means the duel is on and handles the departure itself; after a finished game there
  // is nothing left to decide.
  if (NetworkGameManager* referee = NetworkGameManager::instance()) {
    if (!referee->GameIsFinished) referee->OpponentLeftCallback();
    return;
  }
  OpponentLeftBeforeTheDuel();
}

// Still in the menu: nothing else would ever move this search on, so it must not wait
// for a player who is gone.
void PhotonManager::OpponentLeftBeforeTheDuel() {
  platform::RealtimeClient* realtime = Realtime();
  // Acts only on a player left alone in a room whose duel has not begun.
  if (duelBegun_ || !realtime || !realtime->InRoom() || realtime->PlayerCount() >= 2) return;
  // The button may have been hidden since the search began, and whichever branch follows, the
  // player may have to wait.
  ShowCancelButton(true);
  // The fee is being taken: restarting the search would take it a second time. The
  // delayed scene load that follows the fee settles the match, or settles it now when it
  // has already come and found the opponent still there.
  if (opponentAttsArrived_) {
    // If the load has not been asked for yet, nothing happens here: LoadScene calls
    // SettleOpponentGone itself when it comes.
    if (sceneLoadAsked_) SettleOpponentGone();
    return;
  }
  if (FriendChallengeActive() || CurrentMode() == Mode::CustomRoom) {
    // A named room is closed once full and nobody else is coming to it.
    realtime->LeaveRoom();
    return;
  }
  // Alone again in a random room: wait as the room's first player does, then the computer.
  startTimer = true;
  matchMakingTimer = 0.0f;
}

bool PhotonManager::SettleOpponentGone() {
  platform::RealtimeClient* realtime = Realtime();
  const AIManager* ai = AIManager::instance();
  if ((ai && ai->AIIsActive) || !opponentAttsArrived_ || !realtime || !realtime->InRoom() ||
      realtime->PlayerCount() >= 2) {
    return false;
  }
  world().log().Log("The opponent left before the duel: walk-over");
  opponentAttsArrived_ = false;
  // Paid while still in the room: the prize names the room the match was made in.
  PayWalkOverPrize();
  if (UIManager* ui = UIManager::instance()) ui->CancelMatchMaking();
  ShowCancelButton(false);
  return true;
}

void PhotonManager::PayWalkOverPrize() {
  MatchMakingManager* mm = MatchMakingManager::instance();
  PlayFabManager* backend = PlayFabManager::instance();
  if (!mm || !backend) return;
  const MatchMakingManager::Prize prize = mm->CurrentMatchPrize();
  // A custom room with a missing or malformed reward ends up here with an amount of 0.
  if (prize.amount <= 0) return;
  // Two separate tests and no fallback: {100, "ch"} adds 100 to Cash, {100, "gd"} adds 100 to
  // Gold, and an unknown currency adds nothing.
  if (prize.currency == "ch") backend->AddCurrency(prize.amount, ShopData::CurrencyType::Cash, true, false);
  if (prize.currency == "gd") backend->AddCurrency(prize.amount, ShopData::CurrencyType::Gold, true, false);
}

}  // namespace dustup
