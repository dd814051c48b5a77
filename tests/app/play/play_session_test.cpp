#include <gtest/gtest.h>

#include <cstdio>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "app/dustup/window/play_session.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::app_test {
namespace {

using app::window::PlaySession;

// A new player's phone on a backend of its own, played through the pointer as the window
// hands it over: clicks land where the layouts put the objects.
class PlayedByPointer : public ::testing::Test {
 protected:
  void SetUp() override {
    app::window::PlayOptions options;
    options.dataFolder = dir_.path();
    options.contentFolder = std::filesystem::path(std::getenv("DUSTUP_SOURCE_DIR")) / "content";
    std::string error;
    session_ = PlaySession::Open(options, log_, error);
    ASSERT_TRUE(session_) << error;
  }

  bool RunUntil(const std::function<bool()>& done, float seconds = 20.0f) {
    const double end = session_->world().Time() + static_cast<double>(seconds);
    while (!done()) {
      if (session_->world().Time() > end) return false;
      session_->Frame(1.0f / 60.0f);
    }
    return true;
  }

  engine::GameObject* OnScreen(const std::string& name) {
    engine::GameObject* object = session_->world().Find(name);
    return object && object->GetComponent<engine::RectTransform>() ? object : nullptr;
  }

  // Clicks the middle of where the object shows, as the player would.
  void Click(const std::string& name) {
    engine::GameObject* object = OnScreen(name);
    ASSERT_NE(object, nullptr) << name;
    const engine::Vector2 middle = engine::ReferenceRect(*object).Center();
    session_->input().PointerPressed(middle);
    session_->input().PointerReleased(middle);
    session_->Frame(1.0f / 60.0f);
  }

  services::backend::testing::TempDir dir_;
  std::ostringstream log_;
  std::unique_ptr<PlaySession> session_;
};

TEST_F(PlayedByPointer, ANewPlayerChoosesACharacterPlaysTheTutorialNamesThemselfAndStartsADuel) {
  ASSERT_TRUE(RunUntil([&] { return OnScreen("MaleCharacterButton") != nullptr; }));
  Click("MaleCharacterButton");
  // The welcome of a new player: a click anywhere on it starts the tutorial.
  ASSERT_TRUE(RunUntil([&] { return OnScreen("WelcomeCanvas") != nullptr; }));
  RunUntil([] { return false; }, 3.0f);  // the start-up reads finish behind it
  session_->input().Tap({540.0f, 960.0f});
  ASSERT_TRUE(RunUntil([&] { return session_->world().ActiveSceneIndex() == 1; }, 30.0f));
  session_->SetBot(true);
  for (int i = 0; i < 40; ++i) {
    RunUntil([] { return false; }, 1.0f);
    auto* w = &session_->world();
    std::printf("t %.2f scene %d start %d ready %d cd %d draw %d cross %d loading %d\n", w->Time(), w->ActiveSceneIndex(), w->Find("StartGameButton") != nullptr,
                w->Find("ReadyButton") != nullptr, w->Find("CountDownText") != nullptr, w->Find("DrawYourGunNowText") != nullptr,
                w->Find("Crosshair") != nullptr, w->Find("Loading") != nullptr);
  }
  ASSERT_TRUE(RunUntil([&] { return session_->world().ActiveSceneIndex() == 0; }, 240.0f));
  session_->SetBot(false);
  ASSERT_TRUE(RunUntil([&] { return OnScreen("NickNameInput") != nullptr; }, 30.0f));
  Click("NickNameInput");
  ASSERT_NE(session_->input().Focused(), nullptr);
  session_->input().TypeText("Dusty");
  session_->input().TypeText(" Rider");
  EXPECT_EQ(OnScreen("NickNameInput")->GetComponent<engine::InputField>()->text, "Dusty Rider");
  Click("SubmitDisplayNameButton");
  ASSERT_TRUE(RunUntil([&] { return session_->MenuReady(); }));
  // The lower menu stands in for the mode buttons.
  const engine::Rect bar = engine::ReferenceRect(*OnScreen("LowerMenu"));
  session_->input().PointerPressed(bar.Center());
  session_->Frame(1.0f / 60.0f);
  session_->input().PointerReleased(bar.Center());
  ASSERT_TRUE(RunUntil([&] { return OnScreen("StartGameButton") != nullptr; }, 30.0f));
  Click("StartGameButton");
  ASSERT_TRUE(RunUntil([&] { return OnScreen("ReadyButton") != nullptr; }, 30.0f));
}

}  // namespace
}  // namespace dustup::app_test
