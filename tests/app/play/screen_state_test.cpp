#include <gtest/gtest.h>

#include <string>

#include "app/dustup/window/input_bridge.h"
#include "app/dustup/window/screen_state.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui.h"

// What the window draws and what takes the pointer follow the World: an object that is
// off, rolled out by its animator (whatever its trigger or clip is called), or placed
// off the screen is neither drawn nor clicked, and a popup keeps the screen under it.
namespace dustup::app_test {
namespace {

using app::window::ScreenState;
using engine::GameObject;

class ScreenStateTest : public ::testing::Test {
 protected:
  ScreenStateTest() : scope_(world_) {
    canvas_ = &Box("Canvas", nullptr, {0.5f, 0.5f}, {1080.0f, 1920.0f});
    // The menu's button first: what is made later is drawn over it.
    menuButton_ = &Clickable("OnTheMenu", canvas_, {0.5f, 0.1f});
    panel_ = &Box("Panel", canvas_, {0.5f, 0.5f}, {800.0f, 800.0f});
    button_ = &Clickable("Inside", panel_, {0.5f, 0.5f});
  }

  GameObject& Box(const std::string& name, GameObject* parent, engine::Vector2 anchor, engine::Vector2 size) {
    GameObject& o = world_.CreateGameObject(name, parent);
    o.AddComponent<engine::RectTransform>().Pin(anchor, size);
    return o;
  }

  GameObject& Clickable(const std::string& name, GameObject* parent, engine::Vector2 anchor) {
    GameObject& o = Box(name, parent, anchor, {300.0f, 120.0f});
    o.AddComponent<engine::Button>();
    return o;
  }

  // A slide on the panel: `trigger` plays `clip`, which ends by calling `ending` (none: no call).
  engine::Animator& Slides(const std::string& trigger, const std::string& clip, const std::string& ending) {
    auto* animator = panel_->GetComponent<engine::Animator>();
    if (!animator) animator = &panel_->AddComponent<engine::Animator>();
    engine::AnimationClip c{clip, 0.25f, false, {}};
    if (!ending.empty()) c.events.push_back({0.25f, ending});
    animator->clips[clip] = c;
    animator->triggerClips[trigger] = clip;
    return *animator;
  }

  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      world_.Tick(1.0f / 60.0f);
      screen_.Update(world_);
    }
  }

  GameObject* HitAt(const GameObject& o) {
    const app::window::ShownObject* shown = screen_.Find(o);
    return shown ? screen_.HitTest(shown->rect.Center()) : nullptr;
  }

  engine::World world_;
  engine::World::Scope scope_;
  ScreenState screen_;
  GameObject* canvas_ = nullptr;
  GameObject* panel_ = nullptr;
  GameObject* button_ = nullptr;
  GameObject* menuButton_ = nullptr;
};

struct RollCase {
  std::string trigger, clip, ending;
  bool leaves;
};

class Rolls : public ScreenStateTest, public ::testing::WithParamInterface<RollCase> {};

// The clip says where the panel goes: one that hands over at its end, or one named for
// leaving, takes it away; any other leaves it where it is.
TEST_P(Rolls, APanelSlidesAsItsClipSaysAndItsContentGoesWithIt) {
  const RollCase& c = GetParam();
  Slides(c.trigger, c.clip, c.ending);
  Frames(1);
  ASSERT_TRUE(screen_.Shown(*button_));
  const float before = screen_.Find(*button_)->rect.y;
  panel_->GetComponent<engine::Animator>()->SetTrigger(c.trigger);
  Frames(6);
  if (c.leaves) {
    // On its way: drawn lower down, and not clickable while it moves.
    ASSERT_TRUE(screen_.Shown(*panel_)) << c.trigger;
    EXPECT_GT(screen_.Find(*panel_)->rect.y, engine::ReferenceRect(*panel_).y);
    EXPECT_EQ(HitAt(*button_), nullptr);
  }
  Frames(30);
  EXPECT_EQ(screen_.Shown(*button_), !c.leaves) << c.trigger << " / " << c.clip;
  if (!c.leaves) {
    EXPECT_EQ(screen_.Find(*button_)->rect.y, before);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Rolls,
                         ::testing::Values(RollCase{"RollOut", "RollOut", "TurnOff", true},
                                           RollCase{"Hide", "Hide", "LowerMenuHidden", true},
                                           // neither the trigger nor the clip says "out": the call at its end does
                                           RollCase{"Go", "Slide", "Gone", true},
                                           RollCase{"Exit", "Exit", "", true},
                                           RollCase{"Rise", "Rise", "", false},
                                           RollCase{"scaleUp", "scaleUp", "", false}));

TEST_F(ScreenStateTest, APanelRolledOutAndTurnedOffComesBackWhenTheGameShowsItAgain) {
  engine::Animator& animator = Slides("RollOut", "RollOut", "TurnOff");
  Frames(1);
  animator.SetTrigger("RollOut");
  Frames(30);
  ASSERT_FALSE(screen_.Shown(*button_));
  panel_->SetActive(false);
  Frames(1);
  panel_->SetActive(true);
  Frames(1);
  EXPECT_TRUE(screen_.Shown(*button_));
  EXPECT_EQ(HitAt(*button_), button_);
}

TEST_F(ScreenStateTest, WhatIsOffOrOffTheScreenIsNeitherDrawnNorHit) {
  GameObject& away = Clickable("Away", canvas_, {0.5f, 1.6f});
  Frames(1);
  EXPECT_FALSE(screen_.Shown(away));
  EXPECT_EQ(screen_.HitTest(engine::ReferenceRect(away).Center()), nullptr);
  const engine::Vector2 middle = engine::ReferenceRect(*button_).Center();
  EXPECT_EQ(screen_.HitTest(middle), button_);
  button_->SetActive(false);
  Frames(1);
  EXPECT_FALSE(screen_.Shown(*button_));
  EXPECT_EQ(screen_.HitTest(middle), nullptr);
}

TEST_F(ScreenStateTest, APopupBlocksAndDimsTheScreenUnderItButNotItsOwnButtons) {
  panel_->GetComponent<engine::RectTransform>()->blocksPointer = true;
  Frames(1);
  EXPECT_EQ(HitAt(*button_), button_);
  // The menu's button lies outside the popup, yet the popup keeps it.
  EXPECT_EQ(HitAt(*menuButton_), nullptr);
  EXPECT_TRUE(screen_.Find(*menuButton_)->blocked);
  EXPECT_FALSE(screen_.Find(*button_)->blocked);
  EXPECT_LT(screen_.DimmedBelow(), screen_.Objects().size());
  panel_->SetActive(false);
  Frames(1);
  EXPECT_EQ(HitAt(*menuButton_), menuButton_);
  EXPECT_EQ(screen_.DimmedBelow(), screen_.Objects().size());
}

TEST_F(ScreenStateTest, AScreenOverTheWholeMenuHidesTheMenuUnderIt) {
  auto& layout = *panel_->GetComponent<engine::RectTransform>();
  layout.Stretch();
  layout.blocksPointer = true;
  Frames(1);
  EXPECT_FALSE(screen_.Shown(*menuButton_));
  EXPECT_TRUE(screen_.Shown(*button_));
}

TEST_F(ScreenStateTest, TheInputBridgeClicksOnlyWhatTheScreenShows) {
  int clicks = 0;
  button_->GetComponent<engine::Button>()->AddListener([&clicks] { ++clicks; });
  app::window::InputBridge input(world_);
  engine::Animator& animator = Slides("Vanish", "Vanish", "Gone");
  const engine::Vector2 middle = engine::ReferenceRect(*button_).Center();
  input.Tap(middle);
  EXPECT_EQ(clicks, 1);
  animator.SetTrigger("Vanish");
  Frames(30);
  input.Tap(middle);
  EXPECT_EQ(clicks, 1);  // the panel is still active, but rolled out of sight
}

}  // namespace
}  // namespace dustup::app_test
