#pragma once

#include <map>
#include <string>

#include "common/realtime_subscription.h"
#include "common/single_instance.h"
#include "platform/engine/game_object.h"
#include "platform/realtime/realtime_client.h"
#include "platform/realtime/realtime_listener.h"

namespace dustup {

class CustomChallengeElement;

// The connection to the realtime service, the lobby, room creation and joining for the
// random modes, the matchmaking time-out that brings in the computer opponent, and the
// service's notifications about rooms and players. Long-lived.
class PhotonManager : public SingleInstance<PhotonManager>, public platform::RealtimeListener {
 public:
  using Properties = platform::RealtimeClient::Properties;

  std::string PhotonGameVersion = "1.0";
  float MatchMakingTimeout = 10.0f;
  bool startTimer = false;
  float matchMakingTimer = 0.0f;
  bool IsCheckingForChallenges = false;
  float ChallengesCheckerLoopTimeout = 5.0f;
  float challengesTimerChecker = 0.0f;
  engine::Ref<engine::GameObject> ScenesSyncManagerObject;
  bool NoCustomRooms = true;

  void ConnectToPhotonMasterUsingSettings();
  void JoinLobby();
  bool JoinRandomRoom();
  bool CreateRoom(int _maxPlayers);
  void UpdateRoomCustomProperties(const Properties& _dataProp);
  void CheckAndLoad(bool isAI);
  void AIMatchMaking();
  void CheckForPhotonConnection();
  // The periodic lobby scan for a challenge room named after this player.
  void CheckForCustomChallenges();
  // The tail of the statistics handler: the tutorial, a friend challenge, a custom room,
  // or a random room.
  void MatchMakingDispatch();

  // --- Custom rooms ---
  bool CreateCustomRoom(const std::string& _roomName, int _roomFees, int _roomReward, int _totalHealth,
                        int _totalDamage, int _roomRounds, bool _isSilver, int _maxPlayers);
  bool JoinCustomRoom(const std::string& _roomName);
  // Rebuilds the room list from the lobby: custom rooms only, full ones too.
  void RefreshCustomRoomsList();
  static platform::RoomOptions CustomRoomOptions(int fees, int reward, int totalHealth, int totalDamage, int rounds,
                                                 bool isSilver, int maxPlayers);

  // --- Friend challenges ---
  bool CreateCustomChallenge(const std::string& _opponentDisplayName, int _maxPlayers);
  bool JoinCustomChallenge();
  static platform::RoomOptions ChallengeRoomOptions(const std::string& challengerName, int maxPlayers);

  // The room options of a random room of the current mode, as the lobby must see them.
  static platform::RoomOptions RandomRoomOptions(int maxPlayers, int mode);
  // The lobby-visible key of a public mode ("n", "p", "r"); empty for any other mode.
  static std::string ModeKey(int mode);

  // --- The realtime service's notifications ---
  void OnConnectedToMaster() override;
  void OnJoinedLobby() override;
  void OnCreatedRoom() override;
  void OnJoinedRoom() override;
  void OnCreateRoomFailed(platform::RealtimeErrorCode code, const std::string& message) override;
  void OnJoinRoomFailed(platform::RealtimeErrorCode code, const std::string& message) override;
  void OnJoinRandomFailed(platform::RealtimeErrorCode code, const std::string& message) override;
  void OnPlayerEnteredRoom(const platform::RealtimePlayer& player) override;
  void OnPlayerLeftRoom(const platform::RealtimePlayer& player) override;
  void OnRoomPropertiesUpdate(const std::map<std::string, std::string>& changed) override;
  void OnLoadScene(int scene_index) override;

  // The master client's request that both phones of a full room load the game scene;
  // false when this phone is not in such a room or is not its master.
  bool LoadGameSceneForRoom();

  // The opponent's attributes have come in this search (their fee is on its way).
  void OpponentAttributesArrived() { opponentAttsArrived_ = true; }
  // The delayed scene load found the room without its opponent: the one who stayed paid
  // the fee for a duel that will never start, so it is settled as a walk-over and the
  // player goes back to the menu. False when there is nothing to settle.
  bool SettleOpponentGone();

  std::string_view ClassName() const override { return "PhotonManager"; }

 protected:
  void AwakeInstance() override;
  void OnDestroyInstance() override;
  void Update() override;

 private:
  platform::RealtimeClient* Realtime() const;
  bool InRoom() const;
  void StepMatchMakingTimer();
  void StepChallengesChecker();
  void ShowCancelButton(bool visible);
  void ShowRoomSpecs();
  std::string OwnDisplayName() const;
  void DispatchCustomRoom();
  static CustomChallengeElement* ChallengePopup();
  bool ScanChallengeRoom(const platform::RoomInfo& room);
  void OpponentLeftBeforeTheDuel();
  void PayWalkOverPrize();
  bool opponentAttsArrived_ = false;
  // A random search is out; a room created in answer is the mode's new room.
  bool randomJoinPending_ = false;
  bool sceneLoadAsked_ = false;
  bool duelBegun_ = false;  // the room's game scene loaded since it was joined
  RealtimeSubscription subscription_;
};

}  // namespace dustup
