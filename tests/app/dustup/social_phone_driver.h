#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "backend/play_fab_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"
#include "platform/text/arabic_text_shaper.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"
#include "social/firebase_manager.h"
#include "social/friends_manager.h"
#include "social/message_item.h"
#include "social/photon_chat_manager.h"
#include "social/stranger_item.h"

namespace dustup::testing {

// A phone with the whole menu, wired by the test to the services it plays on, and worked
// through its buttons and fields as a player does. Frames are 1/60 s of game time; for
// phones on a real server, `pause` lets the network answer between frames.
class DrivenPhone {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;
  using Wiring = std::function<void(engine::World&)>;

  DrivenPhone(const std::string& device, const Wiring& wire) : world_(Options(device)) {
    world_.SetShaper(std::make_shared<platform::ArabicTextShaper>());
    // A player who has finished the tutorial: the menu comes up without the welcome.
    world_.settings().SetInt("Tut", 1);
    wire(world_);
    scenes::SceneSettings settings;
    settings.gunIds = {"gun_rsilver", "gun_navy", "gun_peacemaker", "gun_schofield", "gun_goldeagle", "gun_colt"};
    scenes::RegisterScenes(world_, settings);
    for (const char* id : {"character_mustachebrown", "character_blackhat", "character_outlaw", "character_sheriff"}) {
      const std::string name = id;
      if (world_.resources().Has("characters/" + name)) continue;
      world_.resources().Register("characters/" + name,
                                  [name](engine::World& w) -> engine::GameObject& { return w.CreateGameObject(name); });
    }
  }

  engine::World& world() { return world_; }

  void Frame(std::chrono::microseconds pause = {}) {
    world_.Tick(kFrame);
    if (pause.count() > 0) std::this_thread::sleep_for(pause);
  }

  // Runs frames until `done` holds (true) or `frames` have passed (false).
  bool RunUntil(const std::function<bool()>& done, int frames, std::chrono::microseconds pause = {}) {
    for (int f = 0; f < frames; ++f) {
      {
        engine::World::Scope scope(world_);
        if (done()) return true;
      }
      Frame(pause);
    }
    engine::World::Scope scope(world_);
    return done();
  }

  // A new player's start: the menu, the display name and the male character.
  bool StartAs(const std::string& name, int frames, std::chrono::microseconds pause = {}) {
    {
      engine::World::Scope scope(world_);
      scenes::StartAtMenu(world_);
    }
    if (!RunUntil([this] { return Showing("NickNameInput"); }, frames, pause)) return false;
    {
      engine::World::Scope scope(world_);
      world_.Find("NickNameInput")->GetComponent<engine::InputField>()->text = name;
      if (!engine::PressButton(world_, "SubmitDisplayNameButton")) return false;
    }
    if (!RunUntil([this] { return Showing("MaleCharacterButton"); }, frames, pause)) return false;
    {
      engine::World::Scope scope(world_);
      if (!engine::PressButton(world_, "MaleCharacterButton")) return false;
    }
    return RunUntil([] {
      const PlayFabManager* backend = PlayFabManager::instance();
      const UIManager* ui = UIManager::instance();
      return backend && ui && !backend->SelectedGender.empty() && !ui->Loading->activeSelf();
    }, frames, pause);
  }

  bool Press(const std::string& button) {
    engine::World::Scope scope(world_);
    return engine::PressButton(world_, button);
  }
  bool Type(const std::string& field, const std::string& text) {
    engine::World::Scope scope(world_);
    engine::GameObject* object = world_.Find(field);
    engine::InputField* input = object ? object->GetComponent<engine::InputField>() : nullptr;
    if (input) input->SetTextAndSubmit(text);
    return input != nullptr;
  }
  bool Showing(const std::string& name) {
    engine::World::Scope scope(world_);
    engine::GameObject* object = world_.Find(name);
    return object && object->activeInHierarchy();
  }

  // The chat has let this phone onto the public channel.
  bool OnPublicChannel() { return world_.log().Contains("OnSubscribed: PublicLobby"); }

  // The public chat: the panel opened, the text typed and sent.
  bool Say(const std::string& text) { return Press("ChatOpenButton") && Type("ChatInputField", text) && Press("ChatSendButton"); }

  struct Entry {
    std::string name;  // as shown
    std::string body;
    bool isMe = false;
    bool operator==(const Entry& other) const {
      return name == other.name && body == other.body && isMe == other.isMe;
    }
  };
  std::vector<Entry> ChatEntries() {
    engine::World::Scope scope(world_);
    std::vector<Entry> entries;
    const PhotonChatManager* chat = PhotonChatManager::instance();
    for (const auto& object : chat ? chat->MessageItems : std::vector<engine::Ref<engine::GameObject>>{}) {
      const MessageItem* item = object ? object->GetComponent<MessageItem>() : nullptr;
      if (item) entries.push_back({item->PlayerDisplayName, item->MessageBody, item->IsMe});
    }
    return entries;
  }

  // Finds a player by name on the social screen's search tab and adds the one found.
  bool AddFriendByName(const std::string& name, int frames, std::chrono::microseconds pause = {}) {
    if (!Press("SocialButton") || !Press("SearchTabButton") || !Type("SearchFriendInput", name)) return false;
    const bool found = RunUntil([&name] {
      const FriendsManager* friends = FriendsManager::instance();
      const StrangerItem* stranger =
          friends ? friends->StrangerElementTemplate->GetComponent<StrangerItem>() : nullptr;
      return stranger && stranger->PlayerNameText->text == name && stranger->AddFriendButtonObject &&
             stranger->AddFriendButtonObject->activeInHierarchy();
    }, frames, pause);
    return found && Press("AddFriendButton");
  }

  std::string LastPush() {
    engine::World::Scope scope(world_);
    const FirebaseManager* firebase = world_.FindObjectOfType<FirebaseManager>();
    return firebase ? firebase->lastMsg : std::string();
  }

 private:
  static engine::WorldOptions Options(const std::string& device) {
    engine::WorldOptions options;
    options.deviceId = device;
    options.applicationVersion = "1.0.0";
    return options;
  }

  engine::World world_;
};

}  // namespace dustup::testing
