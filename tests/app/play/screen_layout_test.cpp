#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "duel/training_manager.h"
#include "duel_net/players_values_sync.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui.h"
#include "scenes/duel_setup.h"
#include "scenes/scenes.h"
#include "scenes/ui_layout.h"

namespace dustup::app_test {
namespace {

using engine::GameObject;

// Depth first, a parent before its children. It appends without clearing, so several roots can
// share one list.
void Collect(GameObject& object, std::vector<GameObject*>& out) {
  out.push_back(&object);
  for (engine::Transform* child : object.transform().Children()) Collect(child->gameObject(), out);
}

// Every object of the scene's UI trees, hidden ones too.
std::vector<GameObject*> UiTrees(const std::vector<GameObject*>& roots) {
  std::vector<GameObject*> all;
  for (GameObject* root : roots) {
    // A canvas that was not found is skipped, so it surfaces as entries naming no object rather
    // than as a null dereference.
    if (root) Collect(*root, all);
  }
  return all;
}

// Whether a layout's name ("Name", "Prefix*", "Parent/Name") names one of the objects.
bool NamesOne(const std::vector<GameObject*>& objects, std::string_view entry) {
  for (const GameObject* o : objects) {
    if (scenes::MatchesObject(entry, *o)) return true;
  }
  return false;
}

class ScreenLayouts : public ::testing::Test {
 protected:
  ScreenLayouts() : scope_(world_) {
    world_.log().SetKeepLines(false);
    scenes::RegisterScenes(world_);
    scenes::StartAtMenu(world_);
  }

  std::vector<GameObject*> MenuTrees() {
    // A hidden canvas is laid out when it shows: the welcome shows for a new player.
    TrainingManager::instance()->WelcomeCanvas->SetActive(true);
    scenes::ApplyLayouts(world_);
    return UiTrees({world_.Find("MainCanvas"), TrainingManager::instance()->WelcomeCanvas.get()});
  }

  std::vector<GameObject*> GameTrees() {
    scenes::PrepareDuel(world_, {"Local", "p1"}, {"Rival", "p2"}, MatchMakingManager::MatchMode::Newbie, true);
    // Whatever these two frames create exists before the layouts are applied and the roots are
    // looked up.
    world_.Tick(1.0f / 60.0f);
    world_.Tick(1.0f / 60.0f);
    scenes::ApplyLayouts(world_);
    std::vector<GameObject*> roots{world_.Find("Canvas"), world_.Find("DuelHud")};
    for (PlayersValuesSync* avatar : world_.FindObjectsOfType<PlayersValuesSync>()) {
      roots.push_back(avatar->WorldCanvas.get());
    }
    return UiTrees(roots);
  }

  engine::World world_;
  engine::World::Scope scope_;
};

TEST_F(ScreenLayouts, EveryObjectOfTheMenusScreensGetsALayoutAndEveryEntryNamesOne) {
  const auto trees = MenuTrees();
  ASSERT_GT(trees.size(), 50u);
  for (const GameObject* o : trees) EXPECT_NE(o->GetComponent<engine::RectTransform>(), nullptr) << o->name();
  for (const scenes::UiLayout& entry : scenes::MenuLayouts()) {
    // A room's row is made when the lobby lists a room, an outfit's entry when its list opens.
    if (entry.name.starts_with("CustomRoomRow") || entry.name.starts_with("Entry_")) continue;
    EXPECT_TRUE(NamesOne(trees, entry.name)) << "no menu object " << entry.name;
  }
}

TEST_F(ScreenLayouts, EveryObjectOfTheDuelsScreensGetsALayoutAndEveryEntryNamesOne) {
  const auto trees = GameTrees();
  ASSERT_GT(trees.size(), 50u);
  for (const GameObject* o : trees) EXPECT_NE(o->GetComponent<engine::RectTransform>(), nullptr) << o->name();
  for (const scenes::UiLayout& entry : scenes::GameLayouts()) {
    EXPECT_TRUE(NamesOne(trees, entry.name)) << "no duel object " << entry.name;
  }
}

TEST_F(ScreenLayouts, TheDuelsButtonsShowOnTheScreenAndAClickInTheirMiddleHitsThem) {
  // Called for the laid-out duel it leaves in the world; the returned list is not needed.
  GameTrees();
  const std::vector<engine::Button*> buttons = world_.FindObjectsOfType<engine::Button>();
  ASSERT_FALSE(buttons.empty());
  for (engine::Button* button : buttons) {
    GameObject& object = button->gameObject();
    const engine::Rect r = engine::ReferenceRect(object);
    EXPECT_GT(r.width, 40.0f) << object.name();
    EXPECT_GT(r.height, 40.0f) << object.name();
    EXPECT_GE(r.x, 0.0f) << object.name();
    EXPECT_LE(r.x + r.width, engine::kReferenceWidth) << object.name();
    EXPECT_LE(r.y + r.height, engine::kReferenceHeight) << object.name();
  }
  GameObject* start = world_.Find("StartGameButton");
  ASSERT_NE(start, nullptr);
  // Compared by address: an object lying over the button would be returned in its place and fail
  // this.
  EXPECT_EQ(engine::HitTest(world_, engine::ReferenceRect(*start).Center()), start);
}

TEST_F(ScreenLayouts, LayingOutAgainLeavesTheLayoutsAsTheyAre) {
  MenuTrees();
  // ApplyLayouts returns how many objects it newly laid out. MenuTrees has already made a pass, so
  // nothing is left for this one.
  EXPECT_EQ(scenes::ApplyLayouts(world_), 0);
  GameObject* popup = world_.Find("MainCanvas");
  ASSERT_NE(popup, nullptr);
  // Added under a canvas that is already laid out, so the next pass must still walk the whole tree
  // and count just this label.
  GameObject& late = world_.CreateGameObject("LateLabel", popup);
  late.AddComponent<engine::Text>().text = "late";
  EXPECT_EQ(scenes::ApplyLayouts(world_), 1);
  EXPECT_TRUE(late.GetComponent<engine::RectTransform>()->automatic);
}

struct CaptionCase {
  std::string name, caption;
};

class Captions : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(Captions, AnObjectsNameReadsAsWords) { EXPECT_EQ(scenes::CaptionFor(GetParam().name), GetParam().caption); }

// A trailing Button or Popup is dropped, but not when it is the whole name, which would leave no
// caption. A run of capitals stays one word up to the capital that starts the next: UITutorial
// splits before the second T. An underscore becomes a space.
INSTANTIATE_TEST_SUITE_P(Cases, Captions,
                         ::testing::Values(CaptionCase{"SubmitDisplayNameButton", "Submit Display Name"},
                                           CaptionCase{"NoInternetPopup", "No Internet"},
                                           CaptionCase{"UITutorial", "UI Tutorial"},
                                           CaptionCase{"VSScreen", "VS Screen"},
                                           CaptionCase{"Button", "Button"},
                                           CaptionCase{"Male_Hat", "Male Hat"}));

}  // namespace
}  // namespace dustup::app_test
