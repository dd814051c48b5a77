#pragma once

#include <functional>
#include <ostream>
#include <string>

#include "common/scene_objects.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"
#include "progression/mission_item.h"
#include "progression/missions_manager.h"
#include "progression/spinner_manager.h"
#include "shop/local_player_inventory.h"

namespace dustup::bot {

// A player on the menu's missions screen and spinner page: reads the missions, shares
// the game, collects what is completed and spins the wheel until the spins run out.
// Everything goes through the buttons, and each step writes a line for the transcript.
// `run` advances the phone by some seconds (the caller's frame loop).
class ProgressionBot {
 public:
  using Run = std::function<void(float seconds)>;

  ProgressionBot(engine::World& world, Run run, std::ostream& out) : world_(world), run_(std::move(run)), out_(out) {}

  // One line per mission with progress: its count and limit, and whether it is done.
  // The count is the entry's own: a finished entry hides its bar, whose label is not
  // written again when the stored missions load.
  void ShowMissions() {
    MissionsManager* missions = MissionsManager::instance();
    if (!missions) return;
    out_ << "Missions:\n";
    for (const auto& ref : missions->missionItems) {
      const MissionItem* item = ref.get();
      if (!item || (item->ProgressNumber <= 0.0f && !item->IsCompleted)) continue;
      out_ << "  " << item->Name << " " << scene_objects::Decimal(item->ProgressNumber) << "/"
           << scene_objects::Decimal(item->Limit)
           << (item->IsCollected ? " (collected)" : item->IsCompleted ? " (completed)" : "") << '\n';
    }
  }

  // Presses the share button of the sharing mission and waits for it to count.
  bool ShareTheGame() {
    MissionsManager* missions = MissionsManager::instance();
    if (!missions || !Press("MissionsButton")) return false;
    for (const auto& ref : missions->missionItems) {
      MissionItem* item = ref.get();
      if (!item || !item->ShareTheGameButton || !item->ShareTheGameButton->activeInHierarchy()) continue;
      if (!Press(item->ShareTheGameButton->name())) return false;
      out_ << "Shared the game for \"" << item->Name << "\"\n";
      run_(5.5f);
      return item->IsCompleted;
    }
    return false;
  }

  // Collects every completed mission; returns the gold the balance gained.
  int CollectCompleted() {
    MissionsManager* missions = MissionsManager::instance();
    if (!missions || !Press("MissionsButton")) return 0;
    const int before = Gold();
    for (const auto& ref : std::vector<engine::Ref<MissionItem>>(missions->missionItems)) {
      MissionItem* item = ref.get();
      if (!item || !item->IsCompleted || item->IsCollected || !item->CollectButton) continue;
      if (!Press(item->CollectButton->name())) continue;
      run_(0.5f);
      out_ << "Collected \"" << item->Name << "\": " << item->Reward << " gold\n";
    }
    Press("CloseMissionsButton");
    const int gained = Gold() - before;
    out_ << "Gold " << before << " -> " << Gold() << '\n';
    return gained;
  }

  // Spins until the spinner locks or refuses; returns the spins made.
  int SpinWithinLimit(int atMost = 10) {
    SpinnerManager* spinner = SpinnerManager::instance();
    if (!spinner || !Press("SpinnerButton")) return 0;
    int spins = 0;
    while (spins < atMost && spinner->SpinnerPage && spinner->SpinnerPage->activeInHierarchy() &&
           spinner->SpinCount() < spinner->spinLimit) {
      const int silver = Balance(ShopData::CurrencyType::Cash), gold = Gold();
      if (!Press("SpinButton")) break;
      for (int i = 0; i < 300 && spinner->IsSpinning(); ++i) run_(0.1f);
      run_(0.5f);
      ++spins;
      out_ << "Spin " << spinner->SpinNumberText->text << ": +" << Balance(ShopData::CurrencyType::Cash) - silver
           << " silver, +" << Gold() - gold << " gold\n";
    }
    if (spinner->LockedObject && spinner->LockedObject->activeInHierarchy()) {
      out_ << "The spinner is locked for " << spinner->TimerText->text << '\n';
    }
    return spins;
  }

 private:
  bool Press(const std::string& name) { return engine::PressButton(world_, name); }
  static int Balance(ShopData::CurrencyType type) {
    const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
    return inventory ? inventory->GetCurrencyBalance(type) : 0;
  }
  static int Gold() { return Balance(ShopData::CurrencyType::Gold); }

  engine::World& world_;
  Run run_;
  std::ostream& out_;
};

}  // namespace dustup::bot
