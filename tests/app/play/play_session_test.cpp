#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

#include "app/dustup/window/play_session.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui.h"
#include "tests/app/play/mouse_player.h"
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

TEST_F(PlayedByPointer, ANewPlayerDressesNamesThemselfAndWinsOrLosesADuelWithTheMouseAlone) {
  // Whatever the start-up asks, answered as a person would: the character, the back key
  // on the welcome and on the news, the name typed into its field.
  bool named = false;
  const auto answer = [&] {
    if (OnScreen("MaleCharacterButton")) return Click("MaleCharacterButton");
    if (OnScreen("WelcomeCanvas") || OnScreen("TitleNewsPopup")) {
      session_->input().KeyPressed(engine::KeyCode::Escape);
      session_->Frame(1.0f / 60.0f);
      return session_->input().KeyReleased(engine::KeyCode::Escape);
    }
    if (OnScreen("NickNameInput") && !named) {
      Click("NickNameInput");
      ASSERT_NE(session_->input().Focused(), nullptr);
      session_->input().TypeText("Dusty");
      session_->input().TypeText(" Ridex");
      session_->input().KeyPressed(engine::KeyCode::Backspace);
      session_->input().TypeText("r");
      EXPECT_EQ(OnScreen("NickNameInput")->GetComponent<engine::InputField>()->text, "Dusty Rider");
      Click("SubmitDisplayNameButton");
      named = true;
    }
  };
  ASSERT_TRUE(RunUntil([&] {
    answer();
    return session_->MenuReady() && !OnScreen("TitleNewsPopup");
  }, 60.0f));
  EXPECT_TRUE(named);
  // The lobby's quick challenge: nobody else is searching, so the computer stands in
  // once the search has waited its time.
  Click("PlayButton");
  ASSERT_TRUE(RunUntil([&] { return OnScreen("QuickChallengeButton") != nullptr; }, 2.0f));
  Click("QuickChallengeButton");
  const double searched = session_->world().Time();
  EXPECT_TRUE(RunUntil([&] { return OnScreen("CancelMatchButton") != nullptr; }, 5.0f))
      << "a search waiting in its room can be cancelled";
  ASSERT_TRUE(RunUntil([&] { return session_->world().ActiveSceneIndex() == 1; }, 30.0f));
  EXPECT_GE(session_->world().Time() - searched, 10.0) << "the computer comes only after the search's wait";
  MousePlayer person(*session_);
  ASSERT_TRUE(RunUntil([&] {
    person.BeforeFrame();
    return OnScreen("YouWonMatch") || OnScreen("YouLostMatch");
  }, 240.0f));
  EXPECT_GE(person.Shots(), 1);
  // Continue goes back to the menu.
  ASSERT_TRUE(RunUntil([&] {
    person.BeforeFrame();
    return session_->world().ActiveSceneIndex() == 0;
  }, 60.0f));
}

TEST_F(PlayedByPointer, TheWelcomesClickStartsTheTutorialWhoseDrawTheMouseMakes) {
  ASSERT_TRUE(RunUntil([&] { return OnScreen("MaleCharacterButton") != nullptr; }));
  Click("MaleCharacterButton");
  ASSERT_TRUE(RunUntil([&] { return OnScreen("WelcomeCanvas") != nullptr; }));
  RunUntil([] { return false; }, 3.0f);  // the start-up reads finish behind it
  session_->input().Tap({540.0f, 960.0f});
  ASSERT_TRUE(RunUntil([&] { return session_->world().ActiveSceneIndex() == 1; }, 30.0f));
  MousePlayer person(*session_);
  ASSERT_TRUE(RunUntil([&] {
    person.BeforeFrame();
    return OnScreen("TiltDownCheckMark") != nullptr;
  }, 60.0f));
  EXPECT_NE(OnScreen("Crosshair"), nullptr);
}

}  // namespace
}  // namespace dustup::app_test
