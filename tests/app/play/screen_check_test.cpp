#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dustup/window/screen_check.h"
#include "platform/engine/game_object.h"
#include "platform/engine/ui.h"

// The screen check finds what a player would find wrong: buttons over buttons, texts out
// of their boxes or too small, names for captions, buttons with nothing to read, places
// the automatic rule made; and a press on what is not visible or not on top.
namespace dustup::app_test {
namespace {

using app::window::DrawnLabel;
using engine::GameObject;

class ScreenCheck : public ::testing::Test {
 protected:
  ScreenCheck() : scope_(world_) {
    canvas_ = &Box("Canvas", nullptr, {0, 0, 1080, 1920});
    play_ = &Button("RideButton", {100, 100, 400, 150});
    store_ = &Button("StoreButton", {600, 100, 400, 150});
  }

  GameObject& Box(const std::string& name, GameObject* parent, engine::Rect r) {
    GameObject& o = world_.CreateGameObject(name, parent);
    auto& layout = o.AddComponent<engine::RectTransform>();
    layout.anchorMin = layout.anchorMax = engine::Vector2(0.0f);
    layout.offsetMin = {r.x, r.y};
    layout.offsetMax = {r.x + r.width, r.y + r.height};
    return o;
  }

  GameObject& Button(const std::string& name, engine::Rect r) {
    GameObject& o = Box(name, canvas_, r);
    o.AddComponent<engine::Button>();
    return o;
  }

  // What the window drew on a button: a line in the middle of its box (a 1:1 window).
  DrawnLabel On(const GameObject& o, const std::string& text, float height = 40.0f) {
    const engine::Rect box = engine::ReferenceRect(o);
    return {o.name(), text, {box.x + 20.0f, box.y + (box.height - height) * 0.5f, 200.0f, height}, box, true};
  }

  std::vector<std::string> Check(const std::vector<DrawnLabel>& labels) {
    world_.Tick(1.0f / 60.0f);
    screen_.Update(world_);
    return app::window::CheckScreen(screen_, labels, engine::ScreenFit{});
  }

  engine::World world_;
  engine::World::Scope scope_;
  app::window::ScreenState screen_;
  GameObject* canvas_ = nullptr;
  GameObject* play_ = nullptr;
  GameObject* store_ = nullptr;
};

TEST_F(ScreenCheck, AScreenOfReadableButtonsApartPasses) {
  EXPECT_TRUE(Check({On(*play_, "Saddle up"), On(*store_, "Store")}).empty());
}

struct Fault {
  std::string what;
  std::string found;  // a part of the line that reports it
};

class ScreenFaults : public ScreenCheck, public ::testing::WithParamInterface<Fault> {};

TEST_P(ScreenFaults, AreReported) {
  std::vector<DrawnLabel> labels{On(*play_, "Saddle up"), On(*store_, "Store")};
  const std::string& what = GetParam().what;
  if (what == "overlap") {
    store_->GetComponent<engine::RectTransform>()->offsetMin.x = 300.0f;
    labels[1] = On(*store_, "Store");
  } else if (what == "cut") {
    labels[0].pixels.width = 900.0f;
  } else if (what == "tiny") {
    labels[0] = On(*play_, "Saddle up", 8.0f);
  } else if (what == "name") {
    labels[0] = On(*play_, "RideButton");
  } else if (what == "name in words") {
    play_->SetName("KillsTab");
    labels[0] = On(*play_, "Kills Tab");
  } else if (what == "unread") {
    labels.pop_back();
  } else if (what == "automatic") {
    play_->GetComponent<engine::RectTransform>()->automatic = true;
  }
  const std::vector<std::string> problems = Check(labels);
  ASSERT_FALSE(problems.empty()) << what;
  EXPECT_NE(problems.front().find(GetParam().found), std::string::npos) << problems.front();
}

INSTANTIATE_TEST_SUITE_P(Cases, ScreenFaults,
                         ::testing::Values(Fault{"overlap", "overlap"}, Fault{"cut", "runs out of its box"},
                                           Fault{"tiny", "too small to read"}, Fault{"name", "shows its own name"},
                                           Fault{"name in words", "shows its own name"},
                                           Fault{"unread", "nothing on it to read"},
                                           Fault{"automatic", "no designed place"}));

TEST_F(ScreenCheck, AButtonsUnderAPopupMayLieUnderItsPanel) {
  GameObject& popup = Box("Popup", canvas_, {50, 50, 980, 600});
  popup.GetComponent<engine::RectTransform>()->blocksPointer = true;
  GameObject& ok = Box("OkButton", &popup, {100, 100, 300, 120});
  ok.AddComponent<engine::Button>();
  EXPECT_TRUE(Check({On(*play_, "Saddle up"), On(*store_, "Store"), On(ok, "OK")}).empty());
}

TEST_F(ScreenCheck, APressIsFairOnlyOnWhatShowsOnTop) {
  world_.Tick(1.0f / 60.0f);
  screen_.Update(world_);
  const engine::Vector2 middle = engine::ReferenceRect(*play_).Center();
  EXPECT_EQ(app::window::CheckPress(screen_, *play_, middle), "");
  GameObject& cover = Box("Cover", canvas_, {0, 0, 1080, 400});
  cover.GetComponent<engine::RectTransform>()->fill = {0.2f, 0.2f, 0.2f, 1.0f};
  world_.Tick(1.0f / 60.0f);
  screen_.Update(world_);
  EXPECT_NE(app::window::CheckPress(screen_, *play_, middle).find("under \"Cover\""), std::string::npos);
  play_->SetActive(false);
  world_.Tick(1.0f / 60.0f);
  screen_.Update(world_);
  EXPECT_NE(app::window::CheckPress(screen_, *play_, middle).find("not on screen"), std::string::npos);
}

}  // namespace
}  // namespace dustup::app_test
