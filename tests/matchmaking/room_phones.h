#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duel/training_manager.h"
#include "matchmaking/custom_challenge_element.h"
#include "matchmaking/custom_room_creation.h"
#include "matchmaking/custom_room_item.h"
#include "matchmaking/custom_rooms_manager.h"
#include "menu/ui_manager.h"
#include "shop/local_player_inventory.h"
#include "social/friends_manager.h"
#include "tests/support/online_phones.h"

namespace dustup::testing {

// Phones on one relay that use the custom-room screens and the challenge popup as a
// player does: buttons by name, rows by their own join buttons.
class RoomPhones : public OnlinePhones {
 protected:
  // A lobby phone whose player has taken `name` as display name.
  OnlinePhone& NamedPhone(const std::string& device, const std::string& name) {
    OnlinePhone& phone = LobbyPhone(device);
    // A player who has been through the tutorial: the menu's canvas is up.
    phone.world.settings().SetInt("Tut", 1);
    phone.With([] {
      const TrainingManager* training = TrainingManager::instance();
      training->WelcomeCanvas->SetActive(false);
      training->MainCanvas->SetActive(true);
    });
    phone.With([&] { PlayFabManager::instance()->UpdateDisplayName(name); });
    EXPECT_TRUE(StepUntil([&] { return phone.LogCount("UpdateDisplayNameSuccess") == 1; })) << Dump(phone);
    // The name's answer opens the character choice again; the player keeps the body.
    if (phone.world.Find("MaleCharacterButton")) Press(phone, "MaleCharacterButton");
    // The title's presets are in; the popup starts from its first pair in the player's name.
    phone.With([] { CustomRoomCreation::instance()->InitValues(); });
    Step(10);
    return phone;
  }

  static bool Press(OnlinePhone& phone, const std::string& button) {
    return phone.With([&] { return engine::PressButton(phone.world, button); });
  }

  static bool Shown(OnlinePhone& phone, const std::string& object) { return phone.world.Find(object) != nullptr; }

  static CustomRoomsManager& Rooms(OnlinePhone& phone) {
    return *phone.With([] { return CustomRoomsManager::instance(); });
  }
  static CustomRoomCreation& Creation(OnlinePhone& phone) {
    return *phone.With([] { return CustomRoomCreation::instance(); });
  }
  static LocalPlayerInventory& Inventory(OnlinePhone& phone) {
    return *phone.With([] { return LocalPlayerInventory::instance(); });
  }
  static MatchMakingManager& Matchmaking(OnlinePhone& phone) {
    return *phone.With([] { return MatchMakingManager::instance(); });
  }
  static UIManager& Ui(OnlinePhone& phone) { return *phone.With([] { return UIManager::instance(); }); }
  static CustomChallengeElement& ChallengePopup(OnlinePhone& phone) {
    return *Rooms(phone).CustomChallengeSidePopup->GetComponent<CustomChallengeElement>();
  }

  // The rows the list shows now.
  static std::vector<CustomRoomItem*> Rows(OnlinePhone& phone) {
    std::vector<CustomRoomItem*> rows;
    for (const auto& row : Rooms(phone).ActiveRooms) {
      if (row && row->activeInHierarchy()) rows.push_back(row->GetComponent<CustomRoomItem>());
    }
    return rows;
  }
  static CustomRoomItem* Row(OnlinePhone& phone, const std::string& name) {
    for (CustomRoomItem* row : Rows(phone)) {
      if (row->Name == name) return row;
    }
    return nullptr;
  }
  // The row's own join button, as the player taps it.
  static bool PressJoin(OnlinePhone& phone, CustomRoomItem& row) {
    return phone.With([&] { return row.JoinButton->GetComponent<engine::Button>()->Click(); });
  }

  // The lobby's rooms button: the list as the lobby has it now.
  void OpenRoomList(OnlinePhone& phone) {
    ASSERT_TRUE(Press(phone, "OnlineRoomsButton"));
    Step();
  }

  // The title's presets as the popup holds them once the backend has handed them over.
  static void GivePresets(OnlinePhone& phone, std::vector<int> fees, std::vector<int> rewards) {
    CustomRoomCreation& popup = Creation(phone);
    popup.FeesList = std::move(fees);
    popup.RewardList = std::move(rewards);
    phone.With([&] { popup.InitValues(); });
  }

  // From the list's create button to the popup's create button, after `increases` steps
  // up the presets and in gold when asked.
  void CreateRoom(OnlinePhone& phone, int increases = 0, bool gold = false) {
    OpenRoomList(phone);
    const std::string open = Shown(phone, "FooterCreateRoomButton") ? "FooterCreateRoomButton" : "NoRoomsCreateRoomButton";
    ASSERT_TRUE(Press(phone, open));
    Step();
    for (int i = 0; i < increases; ++i) ASSERT_TRUE(Press(phone, "FeesIncreaseButton"));
    if (gold) {
      ASSERT_TRUE(Press(phone, "CurrencyToggleButton"));
    }
    ASSERT_TRUE(Press(phone, "CreateRoomButton"));
  }
};

}  // namespace dustup::testing
