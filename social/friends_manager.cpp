/*
 * Switches between the friends and search tabs and fills their lists from backend answers. Opening
 * a tab or searching only sends the request; the results come in through CreateFriend and
 * CreateStranger, which also end the loading indicator. The template entry doubles as the first
 * friend's row, and its IsTemplate flag tells whether it is still free. FriendsIDs is the list
 * that IsFriend consults, kept apart from the row objects in FriendsList.
 */
#include "social/friends_manager.h"

#include <algorithm>

#include "backend/play_fab_manager.h"
#include "backend/text_values.h"
#include "common/scene_objects.h"
#include "matchmaking/match_making_manager.h"
#include "social/friend_element.h"
#include "social/stranger_item.h"

namespace dustup {

using scene_objects::Show;

void FriendsManager::Start() {
  if (MatchMakingManager* mm = MatchMakingManager::instance()) {
    mm->CurrentMatchMode = MatchMakingManager::MatchMode::None;
  }
}

bool FriendsManager::IsFriend(const std::string& playfabID) const {
  return std::find(FriendsIDs.begin(), FriendsIDs.end(), playfabID) != FriendsIDs.end();
}

FriendElement* FriendsManager::TemplateElement() const {
  return FriendElementTemplate ? FriendElementTemplate->GetComponent<FriendElement>() : nullptr;
}

void FriendsManager::MyFriendsSelection() {
  Show(FriendsLoading, true);
  Show(FriendsSelectionBox, true);
  Show(MyFriendsMenu, true);
  Show(SearchSelectionBox, false);
  Show(SearchMenu, false);
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->GetFriendList();
}

void FriendsManager::SearchForFriendsSelection() {
  Show(SearchSelectionBox, true);
  Show(SearchMenu, true);
  Show(FriendsSelectionBox, false);
  Show(MyFriendsMenu, false);
  Show(FriendsLoading, false);
}

void FriendsManager::Search(const std::string& _displayName) {
  // A name too short to look up is never sent, so no answer would end the loading
  // indicator: the screen stays as it is.
  if (text_values::ShorterThanUtf16Units(_displayName, 4)) return;
  Show(FriendsLoading, true);
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->GetStrangerUserAccountInfo(_displayName);
}

void FriendsManager::ClearFriendsList() {
  FriendsIDs.clear();
  // FriendsList holds only the built copies. The template is not in it and survives, to be marked
  // free and hidden below.
  for (const Object& copy : FriendsList) {
    if (copy) world().Destroy(*copy);
  }
  FriendsList.clear();
  if (FriendElement* first = TemplateElement()) first->IsTemplate = true;
  Show(FriendElementTemplate, false);
}

void FriendsManager::CreateFriend(const std::string& _displayName, const std::string& _playfabID) {
  Show(FriendsLoading, false);
  // Recorded before the template is checked, so IsFriend knows the player even when no row can be
  // shown.
  FriendsIDs.push_back(_playfabID);
  FriendElement* first = TemplateElement();
  if (!first) {
    world().log().Log("CreateFriend: the friends list has no entry template");
    return;
  }
  // After a clear, three friends A, B and C give A the template itself and B and C a copy each, so
  // FriendsList ends with two objects and FriendsIDs with three ids.
  if (first->IsTemplate) {
    Show(FriendElementTemplate, true);
    first->IsTemplate = false;
    first->FillData(_displayName, _playfabID);
    return;
  }
  // The copy goes beside the template under the same parent; a template at the top level has none,
  // and nullptr is passed on.
  engine::Transform* parent = FriendElementTemplate->transform().Parent();
  FriendElement& copy =
      FriendElement::Build(world(), FriendElementTemplate->name(), parent ? &parent->gameObject() : nullptr);
  copy.transform().SetPosition(transform().Position());
  copy.transform().SetRotation(transform().Rotation());
  copy.IsTemplate = false;
  copy.FillData(_displayName, _playfabID);
  FriendsList.push_back(copy.gameObject().ref());
}

void FriendsManager::CreateStranger(const std::string& _displayName, const std::string& _playfabID) {
  Show(FriendsLoading, false);
  if (!StrangerElementTemplate) return;
  // There is one result entry, so a later result overwrites the earlier one.
  Show(StrangerElementTemplate, true);
  if (StrangerItem* item = StrangerElementTemplate->GetComponent<StrangerItem>()) {
    item->IsTemplate = false;
    item->FillData(_displayName, _playfabID);
  }
}

void FriendsManager::ClearSearch() { Show(StrangerElementTemplate, false); }

}  // namespace dustup
