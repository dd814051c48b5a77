#pragma once

#include <string>
#include <vector>

#include "common/single_instance.h"
#include "platform/engine/game_object.h"

namespace dustup {

class FriendElement;

// The friends screen: the player's friends as entries copied from one template, and the
// search for a stranger by display name with its single result entry. One per menu scene.
class FriendsManager : public SingleInstance<FriendsManager> {
 public:
  using Object = engine::Ref<engine::GameObject>;

  Object FriendsSelectionBox, SearchSelectionBox;
  Object MyFriendsMenu, SearchMenu;
  Object FriendElementTemplate;
  Object StrangerElementTemplate;
  std::vector<Object> FriendsList;
  std::vector<std::string> FriendsIDs;
  bool isFriendChallengeActive = false;
  Object FriendsLoading;
  Object NoResultMyFriendsObject;
  Object NoResultSearchObject;
  // The shell's friend-added and already-friends popups, which the backend component shows
  // after an add request.
  Object FriendAddedPopup, AlreadyFriendsPopup;

  void MyFriendsSelection();
  void SearchForFriendsSelection();
  void Search(const std::string& _displayName);
  void CreateFriend(const std::string& _displayName, const std::string& _playfabID);
  void ClearFriendsList();
  void CreateStranger(const std::string& _displayName, const std::string& _playfabID);
  void ClearSearch();

  bool IsFriend(const std::string& playfabID) const;

  std::string_view ClassName() const override { return "FriendsManager"; }

 protected:
  void Start() override;

 private:
  FriendElement* TemplateElement() const;
};

}  // namespace dustup
