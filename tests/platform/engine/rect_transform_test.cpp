/*
 * Works out by hand where interface boxes should land and compares that with the engine's answer,
 * then checks how a fixed reference screen fits a window and which object a pointer position hits.
 * Coordinates are in reference units with y growing downwards. Placement and fitting run once per
 * row of a case table. The hit tests share a fixture that builds its tree anew for each test, so
 * switching parts off in one does not affect another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/rect_transform.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup::engine_test {
namespace {

using engine::GameObject;
using engine::Rect;
using engine::RectTransform;
using engine::Vector2;
using engine::World;

struct PlaceCase {
  std::string what;
  Vector2 anchorMin, anchorMax, offsetMin, offsetMax;
  Rect expected;  // inside a parent at (100, 200) of 400 x 800
};

class RectPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(RectPlacement, AnchorsAndOffsetsPlaceTheBoxInItsParent) {
  const PlaceCase& c = GetParam();
  World world;
  World::Scope scope(world);
  GameObject& parent = world.CreateGameObject("Panel");
  auto& outer = parent.AddComponent<RectTransform>();
  // Both anchors sit on the screen's corner, so the last argument is the box's centre: 300 - 400 /
  // 2 = 100 and 600 - 800 / 2 = 200, the origin behind the expected rectangles.
  outer.Pin({0.0f, 0.0f}, {400.0f, 800.0f}, {300.0f, 600.0f});
  GameObject& child = world.CreateGameObject("Child", &parent);
  auto& inner = child.AddComponent<RectTransform>();
  inner.anchorMin = c.anchorMin;
  inner.anchorMax = c.anchorMax;
  inner.offsetMin = c.offsetMin;
  inner.offsetMax = c.offsetMax;
  EXPECT_EQ(engine::ReferenceRect(child), c.expected) << c.what;
}

// A corner is the parent's origin plus anchor times parent size plus offset. With the margin, left
// is 100 + 10 = 110 and right is 100 + 400 - 10 = 490, so the width is 380. The last row's corners
// come out as (350, 650) and (250, 550), and the expected rectangle runs from the smaller to the
// larger.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectPlacement,
    ::testing::Values(PlaceCase{"stretched over the parent", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {100, 200, 400, 800}},
                      PlaceCase{"stretched with a margin", {0, 0}, {1, 1}, {10, 20}, {-10, -20}, {110, 220, 380, 760}},
                      PlaceCase{"pinned to the middle", {0.5f, 0.5f}, {0.5f, 0.5f}, {-50, -25}, {50, 25}, {250, 575, 100, 50}},
                      PlaceCase{"a bar along the bottom", {0, 1}, {1, 1}, {0, -100}, {0, 0}, {100, 900, 400, 100}},
                      PlaceCase{"crossed corners collapse", {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 50}, {-50, -50}, {250, 550, 100, 100}}));

TEST(RectTransform, AnObjectWithoutALayoutTakesItsParentsRectangleAndARootTheScreen) {
  World world;
  World::Scope scope(world);
  GameObject& root = world.CreateGameObject("Canvas");
  GameObject& holder = world.CreateGameObject("Holder", &root);
  GameObject& label = world.CreateGameObject("Label", &holder);
  // Neither object above the label has a layout, so the screen's rectangle passes down through
  // both. The centre (540, 960) less half of 100 gives (490, 910).
  label.AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {100.0f, 100.0f});
  EXPECT_EQ(engine::ReferenceRect(root), (Rect{0, 0, engine::kReferenceWidth, engine::kReferenceHeight}));
  EXPECT_EQ(engine::ReferenceRect(label), (Rect{490, 910, 100, 100}));
}

struct FitCase {
  Vector2 window;
  float scale;
  Vector2 origin;
};

class ScreenFitting : public ::testing::TestWithParam<FitCase> {};

TEST_P(ScreenFitting, TheReferenceScreenFitsTheWindowAndPointsMapBothWays) {
  const FitCase& c = GetParam();
  const auto fit = engine::ScreenFit::For(c.window);
  EXPECT_FLOAT_EQ(fit.scale, c.scale);
  EXPECT_FLOAT_EQ(fit.origin.x, c.origin.x);
  EXPECT_FLOAT_EQ(fit.origin.y, c.origin.y);
  const Vector2 middle = fit.ToReference(c.window * 0.5f);
  EXPECT_NEAR(middle.x, 540.0f, 1e-3f);
  EXPECT_NEAR(middle.y, 960.0f, 1e-3f);
  const Vector2 corner = fit.ToPixels({0.0f, 0.0f});
  EXPECT_FLOAT_EQ(corner.x, c.origin.x);
}

// The smaller axis ratio sets the scale and the spare room is split evenly. For 1000 x 960, 960 /
// 1920 = 0.5 is below 1000 / 1080, so the screen is 540 pixels wide and (1000 - 540) / 2 = 230
// remains on either side.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenFitting,
                         ::testing::Values(FitCase{{540, 960}, 0.5f, {0, 0}},      // same shape
                                           FitCase{{1000, 960}, 0.5f, {230, 0}},   // wide: bars at the sides
                                           FitCase{{540, 1200}, 0.5f, {0, 120}}));  // tall: bars above and below

TEST(ScreenFit, AMinimisedWindowKeepsAUsableScale) {
  const auto fit = engine::ScreenFit::For({0.0f, 0.0f});
  // A scale of 0 could not be undone when mapping back to reference units, so an empty window must
  // give 1.
  EXPECT_FLOAT_EQ(fit.scale, 1.0f);
  EXPECT_FLOAT_EQ(fit.ToReference({10.0f, 20.0f}).y, 20.0f);
}

// A screen of one button under a popup's panel with a button of its own.
class HitTesting : public ::testing::Test {
 protected:
  // The boxes span x 40 to 1040, y 60 to 1860 for the button behind; x 240 to 840, y 660 to 1260
  // for the panel; x 440 to 640, y 910 to 1010 for its button; and x 340 to 740, y 10 to 110 for
  // the field. Moving one can change what the tests' points hit.
  HitTesting() : scope_(world_) {
    GameObject& canvas = world_.CreateGameObject("Canvas");
    canvas.AddComponent<RectTransform>();
    behind_ = &world_.CreateGameObject("BehindButton", &canvas);
    behind_->AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {1000.0f, 1800.0f});
    behind_->AddComponent<engine::Button>().AddListener([this] { ++behindClicks_; });
    popup_ = &world_.CreateGameObject("Popup", &canvas);
    auto& panel = popup_->AddComponent<RectTransform>();
    panel.Pin({0.5f, 0.5f}, {600.0f, 600.0f});
    panel.blocksPointer = true;
    ok_ = &world_.CreateGameObject("OkButton", popup_);
    ok_->AddComponent<RectTransform>().Pin({0.5f, 0.5f}, {200.0f, 100.0f});
    ok_->AddComponent<engine::Button>();
    field_ = &world_.CreateGameObject("Field", &canvas);
    field_->AddComponent<RectTransform>().Pin({0.5f, 0.0f}, {400.0f, 100.0f}, {0.0f, 60.0f});
    field_->AddComponent<engine::InputField>();
  }

  World world_;
  // Must stay declared after world_, because members are constructed in declaration order and this
  // one takes the world.
  World::Scope scope_;
  GameObject *behind_, *popup_, *ok_, *field_;
  int behindClicks_ = 0;
};

TEST_F(HitTesting, TheTopmostClickableObjectUnderThePointerIsHit) {
  EXPECT_EQ(engine::HitTest(world_, {540, 960}), ok_);
  EXPECT_EQ(engine::HitTest(world_, {540, 60}), field_);
  EXPECT_EQ(engine::HitTest(world_, {540, 1800}), behind_);
  EXPECT_EQ(engine::HitTest(world_, {10, 10}), nullptr);  // outside everything
}

TEST_F(HitTesting, APopupsPanelKeepsThePointerFromTheButtonBehindIt) {
  EXPECT_EQ(engine::HitTest(world_, {540 - 250, 960}), nullptr);
  popup_->SetActive(false);
  EXPECT_EQ(engine::HitTest(world_, {540 - 250, 960}), behind_);
  EXPECT_EQ(engine::HitTest(world_, {540, 960}), behind_);  // its button went with it
}

TEST_F(HitTesting, AButtonThatCannotBeClickedIsNotHitButStillCovers) {
  ok_->GetComponent<engine::Button>()->interactable = false;
  EXPECT_EQ(engine::HitTest(world_, {540, 960}), nullptr);  // the panel still blocks
  // The disabled button does not stop the pointer itself: once its panel lets go, the button
  // behind is hit.
  popup_->GetComponent<RectTransform>()->blocksPointer = false;
  EXPECT_EQ(engine::HitTest(world_, {540, 960}), behind_);
}

TEST_F(HitTesting, OnlyVisibleLayoutsAreListedParentsFirst) {
  std::vector<std::string> names;
  for (RectTransform* layout : engine::VisibleLayouts(world_)) names.push_back(layout->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Canvas", "BehindButton", "Popup", "OkButton", "Field"}));
  popup_->SetActive(false);
  names.clear();
  for (RectTransform* layout : engine::VisibleLayouts(world_)) names.push_back(layout->gameObject().name());
  EXPECT_EQ(names, (std::vector<std::string>{"Canvas", "BehindButton", "Field"}));
}

}  // namespace
}  // namespace dustup::engine_test
