#pragma once

#include <memory>
#include <string>

#include "menu/scene_objects_holder.h"
#include "platform/engine/ui.h"
#include "platform/text/arabic_text_shaper.h"
#include "progression/leaderboard_manager.h"
#include "progression/player_info_popup.h"
#include "scenes/scene_settings.h"
#include "scenes/scenes.h"
#include "scenes/social_content.h"
#include "services/chat/backend_chat_directory.h"
#include "services/chat/chat_core.h"
#include "social/firebase_manager.h"
#include "social/friend_element.h"
#include "social/friends_manager.h"
#include "social/message_item.h"
#include "social/photon_chat_manager.h"
#include "social/stranger_item.h"
#include "tests/support/profile_world.h"
#include "wiring/in_process_chat_client.h"
#include "wiring/in_process_push_client.h"

namespace dustup::testing {

// One embedded backend with its push channel and a chat service in front of it: what
// the phones of a social test share. The chat's clock is the test's, so its rate bounds
// are measured in the time the test lets pass.
class SocialServices {
 public:
  explicit SocialServices(services::chat::ChatOptions chat_options = {}, const core::TitleContent& title = DefaultTitle())
      : embedded(title) {
    push = wiring::InProcessPushHub::Attach(*embedded.backend);
    chat_options.log = [](const std::string&) {};
    chat = wiring::InProcessChatHub::Create(chat_options, services::chat::ChatDirectoryFor(*embedded.backend),
                                            [this] { return chat_seconds; });
  }

  // A player the tests need besides the phones: an account with a name and statistics.
  std::string Player(const std::string& device, const std::string& name, std::vector<std::pair<std::string, int>> stats = {}) {
    auto login = embedded.backend->LoginWithDevice({device, true});
    EXPECT_TRUE(login.ok());
    const std::string ticket = login.value().session_ticket;
    EXPECT_TRUE(embedded.backend->UpdateDisplayName(ticket, name).ok());
    std::vector<core::StatisticValue> values;
    for (const auto& [statistic, value] : stats) values.push_back({statistic, value});
    if (!values.empty()) {
      EXPECT_TRUE(embedded.backend->UpdateStatistics(ticket, values).ok());
    }
    return login.value().player_id;
  }

  EmbeddedBackend embedded;
  std::shared_ptr<wiring::InProcessPushHub> push;
  std::shared_ptr<wiring::InProcessChatHub> chat;
  double chat_seconds = 0.0;
};

// A phone whose menu has the social screens, a push client and a chat client.
class SocialPhone : public ProfilePhone {
 public:
  SocialPhone(SocialServices& services, const std::string& device, bool arabic = false)
      : ProfilePhone(services.embedded, Phone(device, "1.0.0", 1)) {
    push_ = std::make_shared<wiring::InProcessPushClient>(services.push, world().inbox(), "push-" + device);
    world().SetService<platform::PushClient>(push_);
    world().SetService<platform::ChatClientFactory>(std::make_shared<wiring::InProcessChatClientFactory>(services.chat));
    if (arabic) {
      world().SetSystemLanguage("Arabic");
      world().SetShaper(std::make_shared<platform::ArabicTextShaper>());
    }
  }

  // Starts the game for a player who has played before on this device, answering the
  // character choice when the record asks for it.
  void StartReturning() {
    StartAtMenu();
    Run(0.5f);
    if (Shown(ui().ChooseCharacterPopup)) {
      EXPECT_TRUE(Press("MaleCharacterButton"));
    }
    Run(3.0f);
  }

  // Starts the game on a new device and answers its first popups as a player would: the
  // display name, then the character.
  void StartAs(const std::string& name) {
    StartAtMenu();
    Run(0.2f);
    engine::World::Scope scope(world());
    auto* field = FindComponent<engine::InputField>("NickNameInput");
    EXPECT_NE(field, nullptr);
    if (field) field->text = name;
    EXPECT_TRUE(Press("SubmitDisplayNameButton"));
    Run(0.2f);
    EXPECT_TRUE(Press("MaleCharacterButton"));
    Run(3.0f);
  }

  bool Press(const std::string& button) {
    engine::World::Scope scope(world());
    return engine::PressButton(world(), button);
  }
  void Type(const std::string& field, const std::string& text) {
    engine::World::Scope scope(world());
    auto* input = FindComponent<engine::InputField>(field);
    ASSERT_NE(input, nullptr) << field;
    input->SetTextAndSubmit(text);
  }

  template <class T>
  T* FindComponent(const std::string& objectName) {
    engine::GameObject* object = world().Find(objectName);
    return object ? object->GetComponent<T>() : nullptr;
  }

  // This phone's single instance of a component, whichever World is current.
  template <class T>
  T& Of() {
    engine::World::Scope scope(world());
    T* live = T::instance();
    EXPECT_NE(live, nullptr);
    return *live;
  }
  PlayFabManager& backend() { return Of<PlayFabManager>(); }
  UIManager& ui() { return Of<UIManager>(); }
  FriendsManager& friends() { return Of<FriendsManager>(); }
  LeaderboardManager& leaderboards() { return Of<LeaderboardManager>(); }
  PhotonChatManager& chat() { return Of<PhotonChatManager>(); }
  FirebaseManager& firebase() { return *world().FindObjectOfType<FirebaseManager>(); }
  PlayerInfoPopup& profile() { return *backend().PlayerInfoPopupObject->GetComponent<PlayerInfoPopup>(); }
  const std::string& PlayerId() { return backend().PlayfabPlayerID; }

  // The friend entries shown, in list order (the template first).
  std::vector<FriendElement*> FriendEntries() {
    std::vector<FriendElement*> entries;
    FriendsManager& f = friends();
    if (Shown(f.FriendElementTemplate)) entries.push_back(f.FriendElementTemplate->GetComponent<FriendElement>());
    for (const auto& copy : f.FriendsList) {
      if (copy && !copy->destroyed()) entries.push_back(copy->GetComponent<FriendElement>());
    }
    return entries;
  }
  std::vector<std::string> FriendNames() {
    std::vector<std::string> names;
    for (FriendElement* entry : FriendEntries()) names.push_back(entry->PlayerNameText->text);
    return names;
  }
  StrangerItem& stranger() { return *friends().StrangerElementTemplate->GetComponent<StrangerItem>(); }

  // Opens the social screen on its friends tab with the menu's social button (or the
  // tab's button when the screen is open already), and waits for the list.
  void OpenFriends() {
    EXPECT_TRUE(Press(Shown(ui().UI_SocialAndFriends) ? "MyFriendsTabButton" : "SocialButton"));
    Run(0.2f);
  }
  // Searches by name on the search tab and waits for the answer.
  void SearchFor(const std::string& name) {
    if (!Shown(ui().UI_SocialAndFriends)) {
      EXPECT_TRUE(Press("SocialButton"));
    }
    EXPECT_TRUE(Press("SearchTabButton"));
    Type("SearchFriendInput", name);
    Run(0.2f);
  }

 private:
  std::shared_ptr<wiring::InProcessPushClient> push_;
};

}  // namespace dustup::testing
