#include "backend/play_fab_manager.h"

#include "common/scene_objects.h"
#include "duel_net/participants_data.h"
#include "menu/nickname_validation.h"
#include "menu/ui_manager.h"
#include "progression/missions_manager.h"
#include "social/friends_manager.h"
#include "social/photon_chat_manager.h"

namespace dustup {

using scene_objects::Show;

namespace {

// Takes a pointer to the popup member instead of the popup itself, so the member is read only
// after the manager is known to exist.
void ShowFriendsPopup(engine::Ref<engine::GameObject> FriendsManager::*popup) {
  if (FriendsManager* friends = FriendsManager::instance()) Show(friends->*popup, true);
}

}  // namespace

void PlayFabManager::CallServerFunction(
    const std::string& name, nlohmann::json argument,
    void (PlayFabManager::*success)(const platform::ExecuteServerFunctionResult&),
    void (PlayFabManager::*failure)(const platform::BackendError&)) {
  // The server finds the function by this string, so a misspelt name compiles and shows up only in
  // the answer. The handlers judge this call alone; the request that led to it has already
  // finished.
  platform::ExecuteServerFunctionRequest request;
  request.FunctionName = name;
  request.FunctionParameter = std::move(argument);
  request.GenerateEvent = true;
  Send(&platform::BackendClient::ExecuteServerFunction, request, success, failure);
}

// --- Adding a friend ---

void PlayFabManager::AddFriend(const std::string& _friendPlayfabID) {
  // Stored before the send, because the answer does not hand the id to the handlers and both later
  // steps need it.
  targetfriendID = _friendPlayfabID;
  Send(&platform::BackendClient::AddFriend, platform::AddFriendRequest{_friendPlayfabID},
       &PlayFabManager::AddFriendSuccess, &PlayFabManager::AddFriendFailed);
}

void PlayFabManager::AddFriendSuccess(const platform::AddFriendResult&) {
  world().log().Log("AddFriendSuccess");
  ShowFriendsPopup(&FriendsManager::FriendAddedPopup);
  // The nested braces make a JSON object with one key, such as {"targetid": "ABC"}. JSON keys are
  // case-sensitive: this one is "targetid", while SendPush uses "targetId". The popup above does
  // not wait for this call, since the friend is already on the player's own list.
  CallServerFunction("AddFriend", {{"targetid", targetfriendID}}, &PlayFabManager::CloudFriendSuccess,
                     &PlayFabManager::CloudFriendFailed);
  if (FriendsManager* friends = FriendsManager::instance()) friends->ClearSearch();
}

void PlayFabManager::AddFriendFailed(const platform::BackendError& _error) {
  LogFailure("AddFriendFailed: ", _error);
  // An existing friendship gets its own popup; the other codes are split between the no-internet
  // and the general popup.
  switch (_error.Error) {
    case platform::BackendErrorCode::UsersAlreadyFriends: ShowFriendsPopup(&FriendsManager::AlreadyFriendsPopup); break;
    case platform::BackendErrorCode::ServiceUnavailable: ShowNoInternet(); break;
    default:
      ShowSomethingWentWrong();
      HideSemiFullLoading();
      break;
  }
}

// The mission and the push wait for the server function, so an add that stops halfway triggers
// neither. The push goes to the id that AddFriend stored.
void PlayFabManager::CloudFriendSuccess(const platform::ExecuteServerFunctionResult&) {
  world().log().Log("CloudFriendSuccess");
  if (MissionsManager* missions = MissionsManager::instance()) missions->MissionTrigger(MissionsManager::MissionCatType::AddFriend, -1);
  SendPush(targetfriendID, CloudPushType::Friend);
}

// Logged without a popup, because the player has already been told that the friend was added.
void PlayFabManager::CloudFriendFailed(const platform::BackendError& _error) {
  LogFailure("CloudFriendFailed: ", _error);
}

// --- Removing a friend ---

void PlayFabManager::RemoveFriend(const std::string& _friendPlayfabID) {
  // Adding and removing share this field, so the id belongs to whichever of the two was asked for
  // last.
  targetfriendID = _friendPlayfabID;
  Send(&platform::BackendClient::RemoveFriend, platform::RemoveFriendRequest{_friendPlayfabID},
       &PlayFabManager::RemoveFriendSuccess, &PlayFabManager::RemoveFriendFailed);
}

void PlayFabManager::RemoveFriendSuccess(const platform::RemoveFriendResult&) {
  world().log().Log("RemoveFriendSuccess");
  CallServerFunction("RemoveFriend", {{"targetid", targetfriendID}}, &PlayFabManager::CloudRemoveFriendSuccess,
                     &PlayFabManager::CloudRemoveFriendFailed);
  // The friends view is selected right after the server function is sent, without waiting for its
  // answer.
  if (FriendsManager* friends = FriendsManager::instance()) friends->MyFriendsSelection();
}

void PlayFabManager::RemoveFriendFailed(const platform::BackendError& _error) {
  LogFailure("RemoveFriendFailed: ", _error);
  StandardErrorReaction(_error);
}

void PlayFabManager::CloudRemoveFriendSuccess(const platform::ExecuteServerFunctionResult&) {
  world().log().Log("CloudRemoveFriendSuccess");
}

// Reads the list again from the backend when the second step fails. A successful read also runs
// GetSpinnerRewardsValues, as it does at start-up.
void PlayFabManager::CloudRemoveFriendFailed(const platform::BackendError& _error) {
  LogFailure("CloudRemoveFriendFailed: ", _error);
  GetFriendList();
}

// --- Push messages to another player ---

std::pair<std::string, std::string> PlayFabManager::PushTexts(CloudPushType _type, const std::string& _senderName) {
  // For a sender called Player7, Friend gives "New Friend!" and "Player7 added you as a friend!".
  // None, or a value outside the enum, gives two empty strings.
  switch (_type) {
    case CloudPushType::Challenge: return {"Challenge!", _senderName + " sent you a challenge!"};
    case CloudPushType::Friend: return {"New Friend!", _senderName + " added you as a friend!"};
    case CloudPushType::None: break;
  }
  return {"", ""};
}

void PlayFabManager::SendPush(const std::string& _targetPlayfabId, CloudPushType _type) {
  // The sender's name is PlayerDisplayName at the moment of sending, so a name change shows in
  // later pushes and not in ones already sent.
  const auto [subject, body] = PushTexts(_type, PlayerDisplayName);
  CallServerFunction("SendPush", {{"targetId", _targetPlayfabId}, {"subject", subject}, {"body", body}},
                     &PlayFabManager::SendPushSuccess, &PlayFabManager::SendPushFailed);
}

void PlayFabManager::SendPushSuccess(const platform::ExecuteServerFunctionResult&) {
  world().log().Log("SendPushSuccess");
}

void PlayFabManager::SendPushFailed(const platform::BackendError& _error) { LogFailure("SendPushFailed: ", _error); }

// --- Step 11: the friends list ---

void PlayFabManager::GetFriendList() {
  platform::GetFriendsListRequest request;
  request.IncludeExternalFriends = false;
  Send(&platform::BackendClient::GetFriendsList, request,
       &PlayFabManager::GetFriendListSuccess, &PlayFabManager::GetFriendListFailed);
}

void PlayFabManager::GetFriendListSuccess(const platform::GetFriendsListResult& _result) {
  world().log().Log("GetFriendListSuccess");
  FriendsManager* friends = FriendsManager::instance();
  // Cleared before the new entries are created; without this, a second read would list each friend
  // twice.
  if (friends) friends->ClearFriendsList();
  // With no friends there is nothing to create below, so the loading sign is swapped for the
  // no-results object here.
  if (_result.Friends.empty() && friends) {
    Show(friends->FriendsLoading, false);
    Show(friends->NoResultMyFriendsObject, true);
  }
  for (const auto& friendInfo : _result.Friends) {
    world().log().Log("Display Name: " + friendInfo.TitleDisplayName + " PlayfabId: " + friendInfo.FriendPlayFabId);
    if (friends) friends->CreateFriend(friendInfo.TitleDisplayName, friendInfo.FriendPlayFabId);
  }
  // The next link of the start-up chain. It runs after an empty list and without a friends manager
  // too, so neither case holds up the start.
  GetSpinnerRewardsValues();
}

// The spinner rewards are not requested on this path, so this handler does not carry the chain on.
void PlayFabManager::GetFriendListFailed(const platform::BackendError& _error) {
  LogFailure("GetFriendListFailed: ", _error);
  StandardErrorReaction(_error);
}

// --- The display name ---

void PlayFabManager::UpdateDisplayName(const std::string& _name) {
  // The braces build the request in place. Its type comes from the operation pointer, since a
  // braced list takes no part in template deduction.
  Send(&platform::BackendClient::UpdateUserTitleDisplayName, {_name},
       &PlayFabManager::UpdateDisplayNameSuccess, &PlayFabManager::UpdateDisplayNameFailed);
}

void PlayFabManager::UpdateDisplayNameSuccess(const platform::UpdateUserTitleDisplayNameResult& _result) {
  world().log().Log("UpdateDisplayNameSuccess");
  // The name is taken from the answer and not from what was typed, so the game shows what the
  // backend stored. The participant record gets the same value to keep both in step.
  PlayerDisplayName = _result.DisplayName;
  if (ParticipantsData* participants = ParticipantsData::instance()) {
    participants->LocalPlayer.name = _result.DisplayName;
  }
  // The name step hands over to the character choice here, so the second popup appears only after
  // the backend has accepted a name.
  if (UIManager* ui = UIManager::instance()) {
    Show(ui->DisplayNamePopup, false);
    Show(ui->ChooseCharacterPopup, true);
  }
}

void PlayFabManager::UpdateDisplayNameFailed(const platform::BackendError& _error) {
  LogFailure("UpdateDisplayNameFailed: ", _error);
  switch (_error.Error) {
    case platform::BackendErrorCode::NameNotAvailable:
      // The popup stays open and says the name is taken.
      if (UIManager* ui = UIManager::instance()) ui->DisplayNameError(NicknameValidation::ErrorType::Exist);
      break;
    case platform::BackendErrorCode::ServiceUnavailable: ShowNoInternet(); break;
    default:
      ShowSomethingWentWrong();
      HideSemiFullLoading();
      break;
  }
}

// --- The backend's clock ---

void PlayFabManager::GetPlayfabTime() {
  Send(&platform::BackendClient::GetTime, platform::GetTimeRequest{}, &PlayFabManager::GetPlayfabTimeSuccess,
       &PlayFabManager::GetPlayfabTimeFailed);
}

// The time in the answer is not kept. Code that needs the value itself goes through
// WithServerTime, which passes it to a callback.
void PlayFabManager::GetPlayfabTimeSuccess(const platform::GetTimeResult&) {
  world().log().Log("GetPlayfabTimeSuccess");
}

void PlayFabManager::GetPlayfabTimeFailed(const platform::BackendError& _error) {
  LogFailure("GetPlayfabTimeFailed: ", _error);
  ShowSomethingWentWrong();
}

// --- The chat's admission ---

void PlayFabManager::StartGlobalChat() {
  // Without a chat manager there is neither a panel to switch nor a connection to start.
  PhotonChatManager* chat = PhotonChatManager::instance();
  if (!chat) return;
  Show(chat->ChatObject, IsGlobalChat);
  if (IsGlobalChat) chat->InitChatConnection();
}

// The token is requested for RealtimeApplicationId, so that field must hold its final value before
// this call.
void PlayFabManager::RequestChatAuthentication() {
  Send(&platform::BackendClient::GetRealtimeAuthenticationToken,
       platform::GetRealtimeAuthenticationTokenRequest{RealtimeApplicationId},
       &PlayFabManager::ChatAuthenticationSuccess, &PlayFabManager::ChatAuthenticationFailed);
}

void PlayFabManager::ChatAuthenticationSuccess(const platform::GetRealtimeAuthenticationTokenResult& _result) {
  // The token and its key are secrets: they go to the chat client and nowhere else.
  if (PhotonChatManager* chat = PhotonChatManager::instance()) {
    chat->ConnectAs(PlayfabPlayerID, _result.AuthenticationToken, _result.SessionKey);
  }
}

// ConnectAs is not reached without a token. The failure is logged without a popup, so it does not
// interrupt the player.
void PlayFabManager::ChatAuthenticationFailed(const platform::BackendError& _error) {
  LogFailure("ChatAuthenticationFailed: ", _error);
}

}  // namespace dustup
