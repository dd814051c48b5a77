/*
 * Plays animation clips and presses UI buttons in small worlds, checking what user code hears and
 * when. Clip events name a method, and a listener component publishes a method table so that those
 * names reach its members. The listener writes the frame number beside each call, so one expected
 * list pins both the order and the frame of delivery. The button cases attach counting handlers,
 * then compare the result of the press with the handlers that ran and the line logged on refusal.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/scheduled_methods.h"
#include "platform/engine/animator.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup::engine_test {
namespace {

using engine::AnimationClip;
using engine::Animator;
using engine::Button;
using engine::GameObject;
using engine::World;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Receives clip events and notes each as "Method@frame".
class ClipListener : public engine::Component {
 public:
  // The list is held by reference, so what a listener hears lands directly in the test's own
  // vector and two listeners on one object can be told apart.
  explicit ClipListener(std::vector<std::string>& heard) : heard_(heard) {}

  void OnBegin() { Note("Begin"); }
  void OnMid() { Note("Mid"); }
  void OnEnd() { Note("End"); }
  // Notes itself before calling Play, so the entry carries the frame of the event. Play is then
  // entered from inside the delivery of another clip's event.
  void SwitchToOther() {
    Note("Switch");
    gameObject().GetComponent<Animator>()->Play("Other");
  }

  const engine::MethodTable* Methods() const override {
    // Built on the first call and shared by every ClipListener. Being static, it outlives the
    // call, so the returned pointer stays valid.
    static const auto table =
        ScheduledMethods<ClipListener>({{"OnBegin", &ClipListener::OnBegin},
                                        {"OnMid", &ClipListener::OnMid},
                                        {"OnEnd", &ClipListener::OnEnd},
                                        {"SwitchToOther", &ClipListener::SwitchToOther}});
    return &table;
  }
  std::string_view ClassName() const override { return "ClipListener"; }

 private:
  void Note(const char* what) {
    heard_.push_back(std::string(what) + "@" + std::to_string(world().FrameCount()));
  }
  std::vector<std::string>& heard_;
};

AnimationClip Countdown(bool loop) {
  AnimationClip clip;
  clip.name = "Countdown";
  clip.length = 1.0f;
  clip.loop = loop;
  // The outer events sit exactly on the clip's limits, 0 and 1.0, so playback has to include both
  // ends to deliver all three.
  clip.events = {{0.0f, "OnBegin"}, {0.5f, "OnMid"}, {1.0f, "OnEnd"}};
  return clip;
}

// ----- Animator -----

TEST(Animator, TriggersAreRecordedAndStartTheirClip) {
  World world;
  GameObject& o = world.CreateGameObject("Revolver");
  Animator& anim = o.AddComponent<Animator>();
  anim.clips["Idle"] = AnimationClip{"Idle", 1.0f, true, {}};
  anim.clips["Fire"] = AnimationClip{"Fire", 0.5f, false, {}};
  anim.triggerClips["Shoot"] = "Fire";
  anim.triggerClips["Broken"] = "NoSuchClip";
  anim.Play("Idle");

  // The trigger has no entry in triggerClips, so it is only recorded and Idle plays on.
  anim.SetTrigger("Wave");  // no clip of its own
  EXPECT_EQ(anim.PlayingClip(), "Idle");
  anim.SetTrigger("Shoot");
  EXPECT_EQ(anim.PlayingClip(), "Fire");
  EXPECT_FLOAT_EQ(anim.ClipTime(), 0.0f);
  // This trigger maps to a clip that is not in clips. The failure is logged, Fire keeps playing,
  // and the trigger still counts in the history.
  anim.SetTrigger("Broken");
  EXPECT_EQ(anim.PlayingClip(), "Fire");
  EXPECT_TRUE(world.log().Contains("Animator: no clip \"NoSuchClip\" on Revolver"));
  anim.SetTrigger("Shoot");

  EXPECT_THAT(anim.TriggerHistory(), ElementsAre("Wave", "Shoot", "Broken", "Shoot"));
  EXPECT_EQ(anim.TriggerCount("Shoot"), 2u);
  EXPECT_EQ(anim.TriggerCount("Reload"), 0u);

  anim.SetBool("Aiming", true);
  EXPECT_TRUE(anim.GetBool("Aiming"));
  EXPECT_FALSE(anim.GetBool("Unset"));
  // Six steps of 0.1 reach 0.6, past Fire's length of 0.5.
  world.Advance(0.6f, 0.1f);
  EXPECT_EQ(anim.PlayingClip(), "");  // a clip that does not loop ends
}

TEST(Animator, ClipEventsCallTheirMethodAtTheirTimeOnEveryListener) {
  World world;
  std::vector<std::string> first;
  std::vector<std::string> second;
  GameObject& o = world.CreateGameObject("CountdownText");
  Animator* anim = nullptr;
  {
    // As a scene file would: the default clip is set before the animator wakes.
    World::Build build(world);
    anim = &o.AddComponent<Animator>();
    anim->clips["Countdown"] = Countdown(false);
    anim->defaultClip = "Countdown";
    o.AddComponent<ClipListener>(first);
    o.AddComponent<ClipListener>(second);
  }
  EXPECT_EQ(anim->PlayingClip(), "Countdown");
  // Clip time is 0.25, 0.5, 0.75 and 1.0 after frames 1 to 4, which puts Begin on frame 1, Mid on
  // 2 and End on 4. The two extra frames show that a finished clip sends nothing more.
  for (int i = 0; i < 6; ++i) world.Tick(0.25f);
  EXPECT_THAT(first, ElementsAre("Begin@1", "Mid@2", "End@4"));
  EXPECT_EQ(second, first);
  EXPECT_EQ(anim->PlayingClip(), "");
}

TEST(Animator, LoopingClipFiresEachEventOncePerCycle) {
  struct Case {
    float step;
    int frames;
    std::vector<std::string> expected;
  };
  // The steps are exact in binary, so events on a boundary do not depend on rounding. With 0.375
  // the third frame reaches 1.125: it passes the end, wraps to 0.125, and so fires End and then
  // the next cycle's Begin in one frame. The remainder is kept, so frame 4 stands at 0.5 and fires
  // Mid.
  const std::vector<Case> cases = {
      {0.25f, 8, {"Begin@1", "Mid@2", "End@4", "Begin@4", "Mid@6", "End@8", "Begin@8"}},
      {0.5f, 4, {"Begin@1", "Mid@1", "End@2", "Begin@2", "Mid@3", "End@4", "Begin@4"}},
      {0.375f, 6, {"Begin@1", "Mid@2", "End@3", "Begin@3", "Mid@4", "End@6", "Begin@6"}},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE("step " + std::to_string(tc.step));
    World world;
    std::vector<std::string> heard;
    GameObject& o = world.CreateGameObject("Banner");
    Animator& anim = o.AddComponent<Animator>();
    anim.clips["Countdown"] = Countdown(true);
    o.AddComponent<ClipListener>(heard);
    anim.Play("Countdown");
    for (int i = 0; i < tc.frames; ++i) world.Tick(tc.step);
    EXPECT_EQ(heard, tc.expected);
    EXPECT_EQ(anim.PlayingClip(), "Countdown");
  }
}

TEST(Animator, EventThatStartsAnotherClipHandsOverAtOnce) {
  World world;
  std::vector<std::string> heard;
  GameObject& o = world.CreateGameObject("Popup");
  Animator& anim = o.AddComponent<Animator>();
  // The switching event lies at the very end of Open, so the same frame both finishes Open and
  // starts Other. Finishing the old clip must not stop the new one.
  AnimationClip open{"Open", 0.5f, false, {{0.5f, "SwitchToOther"}}};
  AnimationClip other{"Other", 1.0f, false, {{0.25f, "OnMid"}, {1.0f, "OnEnd"}}};
  anim.clips["Open"] = open;
  anim.clips["Other"] = other;
  o.AddComponent<ClipListener>(heard);
  anim.Play("Open");
  // Open reaches 0.5 on frame 2 and hands over. Other then counts from zero: 0.25 on frame 3 gives
  // Mid, and 1.0 on frame 6 gives End.
  for (int i = 0; i < 8; ++i) world.Tick(0.25f);
  EXPECT_THAT(heard, ElementsAre("Switch@2", "Mid@3", "End@6"));
  EXPECT_EQ(anim.PlayingClip(), "");
}

TEST(Animator, EventWithNoListenerIsHarmless) {
  World world;
  GameObject& o = world.CreateGameObject("Lonely");
  Animator& anim = o.AddComponent<Animator>();
  anim.clips["Clip"] = AnimationClip{"Clip", 0.5f, false, {{0.25f, "NobodyListens"}}};
  anim.Play("Clip");
  world.Advance(1.0f, 0.25f);
  // SendMessage reports whether anything received the call, which confirms that the clip event
  // really had no listener.
  EXPECT_FALSE(o.SendMessage("NobodyListens"));
  EXPECT_EQ(anim.PlayingClip(), "");
}

// ----- Buttons -----

TEST(PressButton, RunsTheHandlerOnlyWhenTheButtonCanBeClicked) {
  struct Case {
    const char* what;
    std::function<void(GameObject& canvas, GameObject& button, Button& b)> setup;
    const char* pressed;
    bool expected;
  };
  const std::vector<Case> cases = {
      {"clickable", [](GameObject&, GameObject&, Button&) {}, "PlayButton", true},
      {"object inactive", [](GameObject&, GameObject& o, Button&) { o.SetActive(false); },
       "PlayButton", false},
      {"parent inactive", [](GameObject& c, GameObject&, Button&) { c.SetActive(false); },
       "PlayButton", false},
      {"not interactable", [](GameObject&, GameObject&, Button& b) { b.interactable = false; },
       "PlayButton", false},
      {"component disabled", [](GameObject&, GameObject&, Button& b) { b.SetEnabled(false); },
       "PlayButton", false},
      {"no such object", [](GameObject&, GameObject&, Button&) {}, "QuitButton", false},
      {"object without a button", [](GameObject&, GameObject&, Button&) {}, "Canvas", false},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    World world;
    GameObject& canvas = world.CreateGameObject("Canvas");
    GameObject& object = world.CreateGameObject("PlayButton", &canvas);
    Button& button = object.AddComponent<Button>();
    int clicks = 0;
    World* currentInHandler = nullptr;
    button.AddListener([&] {
      ++clicks;
      currentInHandler = World::Current();
    });
    button.AddListener([&] { ++clicks; });
    // Runs after both handlers are attached, so a refused press is due to the state set here and
    // not to an empty handler list.
    tc.setup(canvas, object, button);
    EXPECT_EQ(engine::PressButton(world, tc.pressed), tc.expected);
    // Both handlers must run on a good press, hence 2, and neither on a refused one.
    EXPECT_EQ(clicks, tc.expected ? 2 : 0);
    if (tc.expected) {
      EXPECT_EQ(currentInHandler, &world);  // handlers may use instance()
    } else {
      EXPECT_TRUE(world.log().Contains("PressButton: no clickable button \"" +
                                       std::string(tc.pressed) + "\""));
    }
  }
}

TEST(PressButton, InactiveTwinDoesNotHideTheActiveButton) {
  World world;
  std::vector<std::string> clicked;
  // The inactive twin is created first, so a lookup that settled for the first object of that name
  // would find the wrong one.
  GameObject& hidden = world.CreateGameObject("OkButton");
  hidden.AddComponent<Button>().AddListener([&] { clicked.push_back("hidden"); });
  hidden.SetActive(false);
  GameObject& shown = world.CreateGameObject("OkButton");
  shown.AddComponent<Button>().AddListener([&] { clicked.push_back("shown"); });
  EXPECT_TRUE(engine::PressButton(world, "OkButton"));
  EXPECT_THAT(clicked, ElementsAre("shown"));
}

TEST(PressButton, HandlerMayRebindTheButton) {
  World world;
  std::vector<std::string> clicked;
  GameObject& o = world.CreateGameObject("NextButton");
  Button& button = o.AddComponent<Button>();
  button.AddListener([&] {
    clicked.push_back("first");
    // Empties the handler list while a handler from it is running, and the captures are used again
    // afterwards. The press therefore has to call something that survives the clear, and the
    // handler added next must wait for the second press.
    button.onClick.clear();
    button.AddListener([&] { clicked.push_back("second"); });
  });
  EXPECT_TRUE(engine::PressButton(world, "NextButton"));
  EXPECT_TRUE(engine::PressButton(world, "NextButton"));
  EXPECT_THAT(clicked, ElementsAre("first", "second"));
  // A refused press leaves a log line, so an empty log confirms that both went through.
  EXPECT_THAT(world.log().Lines(), IsEmpty());
}

}  // namespace
}  // namespace dustup::engine_test
