#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

#include "bot/duel_bot.h"
#include "bot/tutorial_bot.h"
#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "menu/ui_manager.h"
#include "scenes/tutorial_content.h"
#include "tests/support/online_phones.h"

namespace dustup::testing {
namespace {

// What a watcher saw, frame by frame, while a new player played the tutorial.
struct Watched {
  bool welcomeShown = false;
  bool coachActed = false;       // drew or fired
  // Starts far above a real health, so the first sample replaces it and a run without a sample
  // cannot equal full health.
  float lowestHealth = 1e9f;
  double longestReadyWait = 0.0;  // the ready button shown, the player not yet ready
  bool countdownBeforeReady = false;
  bool drawNowShown = false;
  bool phoneHintAtBell = false;
  bool tiltCheckMark = false;
  bool aimHintAfterDraw = false;
  bool aimCheckMark = false;
  std::set<std::string> praise;
  std::string coachName;
  // At the result.
  bool won = false;
  std::string heading;
  // This flag, missionsKill and trainingAtResult start at the value the tests reject, so a run
  // that never reaches the result cannot pass them by default.
  bool prizeShown = true;
  bool missionsKill = true;
  int tutAtResult = -1;
  bool trainingAtResult = true;
  int rounds = 0;
};

class TutorialDuel : public OnlinePhones {
 protected:
  void SetUp() override {
    OnlinePhones::SetUp();
    phone_ = &LobbyPhone("fresh-device");
    // The menu scene's builder puts the welcome screen's content in its canvas; until it
    // does, the test puts it there the same way.
    if (!phone_->world.Find("BeginTutorialButton")) phone_->With([&] {
      engine::World::Build build(phone_->world);
      scenes::SceneBuilder b(phone_->world);
      scenes::BuildTutorialWelcome(b, *TrainingManager::instance()->WelcomeCanvas);
    });
    for (const char* code : {"CH", "GD"}) before_[code] = Balance(code);
  }

  // Returns the balance of one currency, stepping frames until the backend answers. -1 stands for
  // "no answer yet"; a currency absent from the answer counts as 0, so it ends the wait too.
  std::int32_t Balance(const std::string& code) {
    std::int32_t value = -1;
    phone_->world.Service<platform::BackendClient>()->GetUserInventory(
        {}, [&](const platform::GetUserInventoryResult& r) {
          auto it = r.VirtualCurrency.find(code);
          value = it == r.VirtualCurrency.end() ? 0 : it->second;
        },
        [](const auto&) {});
    StepUntil([&] { return value >= 0; }, 1.0f);
    return value;
  }

  void Look(Watched& w, float dt) {
    engine::World& world = phone_->world;
    engine::World::Scope scope(world);
    for (const char* line : {"AIOpponentDraw", "AIShootingBalancer", "AIOpponentSingleSuccessfulShot", "AIFailedShot"}) {
      if (world.log().Contains(line)) w.coachActed = true;
    }
    const NetworkGameManager* r = NetworkGameManager::instance();
    if (!r) return;
    if (r->FullLocalPlayerHealth > 0.0f) w.lowestHealth = std::min(w.lowestHealth, r->LocalPlayerHealth);
    if (world.Find("ReadyButton") && !r->IsLocalPlayerReady) {
      readyWait_ += static_cast<double>(dt);
      w.longestReadyWait = std::max(w.longestReadyWait, readyWait_);
      if (world.Find("CountDownText")) w.countdownBeforeReady = true;
    } else {
      readyWait_ = 0.0;
    }
    if (world.Find("DrawYourGunNowText")) w.drawNowShown = true;
    if (r->GameIsActive && !bellSeen_) {
      bellSeen_ = true;
      const engine::Transform& hint = r->AnimatedPhoneTraining->transform();
      const engine::Camera* camera = engine::Camera::Main(world);
      w.phoneHintAtBell = r->AnimatedPhoneTraining->activeSelf() && camera && hint.Parent() == &camera->transform() &&
                          glm::distance(hint.LocalPosition(), engine::Vector3(0.13f, -0.25f, 0.76f)) < 1e-5f &&
                          world.Find("TiltDeviceToDraw") && !world.Find("AimAndShoot");
    }
    if (world.Find("TiltDownCheckMark")) w.tiltCheckMark = true;
    if (world.Find("AimAndShoot") && !world.Find("TiltDeviceToDraw") && !world.Find("TiltDownCheckMark") &&
        !r->AnimatedPhoneTraining->activeSelf()) {
      w.aimHintAfterDraw = true;
    }
    if (world.Find("AimAndShootCheckMark")) w.aimCheckMark = true;
    // What the round's caption says while the player sees it.
    if (r->YouWonTextObject->activeInHierarchy() && !r->GameIsFinished) {
      w.praise.insert(r->YouWonTextObject->GetComponent<engine::Text>()->text);
    }
    w.coachName = r->P2NameText->text;
    if (r->GameIsFinished && !resultSeen_) {
      resultSeen_ = true;
      w.won = r->LocalPlayerWon;
      w.heading = r->YouWonEnglish->GetComponent<engine::Text>()->text;
      w.prizeShown = r->SilverIcon->activeSelf() || r->GoldIcon->activeSelf() || r->prizeText->gameObject().activeSelf();
      w.missionsKill = ParticipantsData::instance()->MissionsKills;
      w.tutAtResult = world.settings().GetInt("Tut");
      w.trainingAtResult = TrainingManager::instance()->IsTrainingActive;
      w.rounds = r->roundsCounter;
    }
  }

  // The player waits `readyDelay` seconds at every ready button.
  Watched Play(float readyDelay) {
    Watched w;
    w.welcomeShown = phone_->world.Find("WelcomeCanvas") != nullptr && phone_->world.Find("BeginTutorialButton");
    bot::TutorialBot player(phone_->world, {}, 21, readyDelay);
    // Stops after 14400 frames, four minutes at 60 a second, if the bot never finishes. The order
    // matters: the bot's input goes in first, the step acts on it, and Look sees the outcome of
    // that same frame.
    for (int frame = 0; frame < 60 * 240 && player.phase() != bot::TutorialBot::Phase::Done; ++frame) {
      player.BeforeFrame();
      Step();
      Look(w, kFrame);
    }
    result_ = player.result();
    return w;
  }

  OnlinePhone* phone_ = nullptr;
  std::map<std::string, std::int32_t> before_;
  bot::TutorialResult result_;
  double readyWait_ = 0.0;
  bool bellSeen_ = false, resultSeen_ = false;
};

TEST_F(TutorialDuel, AFreshDeviceIsWalkedThroughTheGesturesAndWinsAgainstTheCoach) {
  ASSERT_EQ(phone_->world.settings().GetInt("Tut"), 0);
  const Watched w = Play(0.0f);
  EXPECT_TRUE(w.welcomeShown) << "a new player is offered the tutorial";
  ASSERT_TRUE(result_.started);
  // Fatal, since the fields taken at the result hold just their defaults if the duel was never
  // decided.
  ASSERT_TRUE(result_.decided) << Dump(*phone_);
  EXPECT_TRUE(w.won);
  EXPECT_EQ(w.coachName, "Coach");
  EXPECT_TRUE(w.phoneHintAtBell) << "the animated phone on the camera and the hint to tilt down";
  EXPECT_TRUE(w.tiltCheckMark);
  EXPECT_TRUE(w.aimHintAfterDraw) << "a second after the draw the hint turns to aim and shoot";
  EXPECT_TRUE(w.aimCheckMark);
  EXPECT_FALSE(w.drawNowShown) << "the tutorial has its own hints instead";
  // Needed because the loop below would pass on an empty set.
  ASSERT_FALSE(w.praise.empty());
  for (const std::string& text : w.praise) {
    EXPECT_TRUE(text == "Good Work!!" || text == "Fantastic!!" || text == "Nicely Done") << text;
  }
  EXPECT_EQ(w.heading, "You Did It !!");
  EXPECT_EQ(w.tutAtResult, 1);
  EXPECT_FALSE(w.trainingAtResult);
  EXPECT_GE(w.rounds, 1);
  EXPECT_LE(w.rounds, 3) << "the tutorial is won in three rounds at most";
  EXPECT_TRUE(result_.backAtMenu);
}

// With a delay of 10 seconds at the ready buttons, a time-out or an early countdown would have
// time to show. The lowest health seen must equal the full health, so a single wounded frame
// fails.
TEST_F(TutorialDuel, TheCoachNeverFiresAndThePlayerMustPressReady) {
  const Watched w = Play(10.0f);
  ASSERT_TRUE(result_.decided) << Dump(*phone_);
  EXPECT_FALSE(w.coachActed);
  const float full = phone_->With([] { return ParticipantsData::instance()->LocalPlayer.TotalHealth; });
  EXPECT_FLOAT_EQ(w.lowestHealth, static_cast<float>(full));
  // A tenth of a second below the delay, about six frames of slack for summing frame times.
  EXPECT_GE(w.longestReadyWait, 9.9) << "no ready time-out: the button waits for the player";
  EXPECT_FALSE(w.countdownBeforeReady);
}

TEST_F(TutorialDuel, TakesNoFeeGrantsNoPrizeAndCountsNoKill) {
  const Watched w = Play(0.0f);
  ASSERT_TRUE(result_.decided) << Dump(*phone_);
  EXPECT_FALSE(w.prizeShown);
  EXPECT_FALSE(w.missionsKill);
  // Gives a late grant or charge time to reach the backend before the balances are read again.
  Step(60);
  EXPECT_EQ(Balance("CH"), before_["CH"]);
  EXPECT_EQ(Balance("GD"), before_["GD"]);
}

TEST_F(TutorialDuel, TheNextMenuShowsTheMenuTutorialOnceAndTheOneAfterDoesNot) {
  Play(0.0f);
  ASSERT_TRUE(result_.backAtMenu) << Dump(*phone_);
  Step(2);
  EXPECT_TRUE(phone_->world.Find("UITutorial"));
  // The mark is already stored while the menu tutorial is still on screen, so loading the menu
  // again must not bring it back.
  EXPECT_EQ(phone_->world.settings().GetInt("menu_tut"), 1);
  EXPECT_TRUE(phone_->world.Find("MainCanvas"));
  phone_->world.LoadScene(scenes::kMenuSceneIndex);
  Step(3);
  EXPECT_FALSE(phone_->world.Find("UITutorial"));
  EXPECT_FALSE(phone_->With([] { return TrainingManager::instance()->IsTrainingActive; }));
}

// The duel bot a window hands the phone to ("bot on") plays the tutorial as well: it takes
// the tutorial's hint for the bell.
TEST_F(TutorialDuel, TheDuelBotPlaysTheTutorialToItsEnd) {
  ASSERT_TRUE(phone_->With([&] { return engine::PressButton(phone_->world, "BeginTutorialButton"); }));
  bot::DuelBot player(phone_->world, {}, 9, false);
  for (int frame = 0; frame < 60 * 240 && player.phase() != bot::DuelBot::Phase::Left; ++frame) {
    player.BeforeFrame();
    Step();
  }
  EXPECT_EQ(player.phase(), bot::DuelBot::Phase::Left) << Dump(*phone_);
  EXPECT_GT(player.Taps(), 0);
  EXPECT_EQ(phone_->world.settings().GetInt("Tut"), 1) << "the tutorial was won";
}

// What the demo runs on a fresh device before its first real match.
TEST_F(TutorialDuel, PlayTutorialTakesANewPlayerFromTheWelcomeScreenBackToTheMenu) {
  const bot::TutorialResult r = bot::PlayTutorial(phone_->world, {}, 5, 180.0f, kFrame,
                                                  [this] { clock_->Advance(std::chrono::microseconds(16667)); });
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(r.won);
  EXPECT_TRUE(r.backAtMenu);
  // A round starts with a press of the ready button, so there cannot be fewer taps than rounds.
  EXPECT_GE(r.taps, r.rounds);
  EXPECT_GT(r.seconds, 0.0);
  EXPECT_EQ(phone_->world.settings().GetInt("Tut"), 1);
  EXPECT_EQ(phone_->world.ActiveSceneIndex(), scenes::kMenuSceneIndex);
}

}  // namespace
}  // namespace dustup::testing
