#pragma once

#include <memory>
#include <string>
#include <vector>

#include "menu/scene_objects_holder.h"
#include "menu/ui_manager.h"
#include "platform/device/recording_browser.h"
#include "platform/device/recording_share_sheet.h"
#include "progression/mission_item.h"
#include "progression/missions_manager.h"
#include "progression/missions_progress.h"
#include "progression/spinner_manager.h"
#include "scenes/progression_content.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {

// What the menu's scene hand-over does for the missions each time the menu starts:
// the screen's entries and badge go to the long-lived missions component, which then
// asks for the stored missions.
class MissionsHandOver : public engine::Component {
 protected:
  void Start() override {
    SceneObjectsHolder* holder = SceneObjectsHolder::instance();
    MissionsManager* missions = MissionsManager::instance();
    if (!holder || !missions) return;
    missions->TakeSceneObjects(holder->MissionItems, holder->MissionsBadge);
    missions->CheckForNewStats();
  }
};

// A phone whose menu carries the missions screen, the mission banner and the spinner
// (added here while the game's menu scene does not build them itself), with a share
// sheet and a browser that record what they are asked.
class ProgressionPhone : public ProfilePhone {
 public:
  explicit ProgressionPhone(EmbeddedBackend& embedded, const PhoneOptions& options = {})
      : ProfilePhone(embedded, options) {
    world().RegisterScene(scenes::kMenuSceneIndex, "Lobby", [](engine::World& w) {
      scenes::BuildMenuScene(w);
      SceneObjectsHolder& holder = *w.Find("SceneObjectsHolder")->GetComponent<SceneObjectsHolder>();
      // A menu scene that carries the missions screen already hands it over too.
      if (!holder.MissionItems.empty()) return;
      scenes::SceneBuilder b(w);
      UIManager& ui = *w.Find("UIManager")->GetComponent<UIManager>();
      scenes::BuildProgressionContent(b, ui, holder, *w.Find("MainCanvas"));
      b.Object("MissionsHandOver").AddComponent<MissionsHandOver>();
    });
    world().SetService<platform::ShareSheet>(share);
    world().SetService<platform::Browser>(browser);
  }

  // The menu up and the start-up chain through its missions read.
  void StartAndLoad() {
    StartAtMenu();
    Run(3.0f);
  }
  // Back to the menu, as after a duel, and its reads done.
  void ReturnToMenu() {
    world().LoadScene(scenes::kMenuSceneIndex);
    Run(3.0f);
  }

  MissionsManager& missions() { return *MissionsManager::instance(); }
  MissionsProgress& progress() { return *MissionsProgress::instance(); }
  SpinnerManager& spinner() { return *SpinnerManager::instance(); }

  MissionItem& Entry(const std::string& name) {
    for (const auto& item : missions().missionItems) {
      if (item && item->Name == name) return *item;
    }
    ADD_FAILURE() << "no mission entry " << name;
    return *missions().missionItems.front();
  }
  const MissionsProgress::MissionProgressItem& Record(const std::string& name) {
    for (const auto& record : progress().Missions) {
      if (record.Name == name) return record;
    }
    ADD_FAILURE() << "no mission record " << name;
    return progress().Missions.front();
  }
  // The missions record the backend now holds, read back through the stored format.
  std::vector<MissionsProgress::MissionProgressItem> StoredMissions() {
    auto data = StoredData({"Missions"});
    if (!data.count("Missions")) return {};
    std::string problem;
    auto list = MissionsProgress::FromJson(data.at("Missions"), problem);
    EXPECT_TRUE(list.has_value()) << problem;
    return list ? *list : std::vector<MissionsProgress::MissionProgressItem>{};
  }
  int StoredProgress(const std::string& name) {
    for (const auto& record : StoredMissions()) {
      if (record.Name == name) return record.Progress;
    }
    return -1;
  }
  bool Press(const std::string& button) { return engine::PressButton(world(), button); }
  void OpenMissions() { ASSERT_TRUE(Press("MissionsButton")); }
  std::size_t MissionSaves() const { return client->Count("UpdateUserData Missions"); }
  bool BannerShown() { return Shown(ui().MissionSideBannerObject); }
  std::string BannerTitle() {
    return ui().MissionSideBannerObject->transform().Find("MissionTitle")->gameObject().GetComponent<engine::Text>()->text;
  }

  std::shared_ptr<platform::RecordingShareSheet> share = std::make_shared<platform::RecordingShareSheet>();
  std::shared_ptr<platform::RecordingBrowser> browser = std::make_shared<platform::RecordingBrowser>();
};

}  // namespace dustup::testing
