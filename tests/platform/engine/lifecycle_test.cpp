/*
 * Runs a world frame by frame and compares the journal its probe components write with the exact
 * order of callbacks expected. The cases follow objects from waking through updates, activation
 * changes and scene loads to destruction, and also cover the event inbox, prefab copies and input
 * flags. Many tests clear the journal after setup, so the lists hold only what the step under test
 * caused. Requests such as a destroy or a scene load take effect inside a later part of a tick, so
 * the checks after them depend on how many ticks have run.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/input.h"
#include "platform/engine/world.h"
#include "tests/platform/engine/probe.h"

namespace dustup::engine_test {
namespace {

using engine::GameObject;
using engine::KeyCode;
using engine::Ref;
using engine::World;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// ----- Creation and activation -----

TEST(Lifecycle, AwakeAndOnEnableRunWhenTheComponentIsAdded) {
  Journal j;  // declared first: the World journals while it tears down
  World world;
  world.CreateGameObject("A").AddComponent<Probe>(j, "a");
  EXPECT_THAT(j, ElementsAre("a.Awake", "a.OnEnable"));
}

// Without a build scope AddComponent wakes the component before it returns, too early for fields
// set on the next line. The scope delays waking so that Awake can read them.
TEST(Lifecycle, BuildScopeAwakesOnlyWhenTheOutermostScopeClosesAfterFieldsAreSet) {
  Journal j;
  World world;
  Probe* a = nullptr;
  Probe* b = nullptr;
  {
    World::Build outer(world);
    a = &world.CreateGameObject("A").AddComponent<Probe>(j, "a");
    a->setting = 7;
    {
      // A prefab copied while a scene is being built.
      World::Build inner(world);
      b = &world.CreateGameObject("B").AddComponent<Probe>(j, "b");
      b->setting = 9;
    }
    // The inner scope has closed by now, yet neither probe has woken: only the closing of the
    // outermost scope counts.
    EXPECT_THAT(j, IsEmpty());
  }
  EXPECT_THAT(j, ElementsAre("a.Awake", "a.OnEnable", "b.Awake", "b.OnEnable"));
  EXPECT_EQ(a->settingSeenAtAwake, 7);
  EXPECT_EQ(b->settingSeenAtAwake, 9);
}

TEST(Lifecycle, ComponentOnAnInactiveObjectAwakesOnFirstActivation) {
  Journal j;
  World world;
  GameObject& parent = world.CreateGameObject("Parent");
  // The child is never switched off itself. Its parent's state alone keeps it from waking, and
  // activating the parent is enough to wake it.
  parent.SetActive(false);
  GameObject& child = world.CreateGameObject("Child", &parent);
  child.AddComponent<Probe>(j, "c");
  EXPECT_THAT(j, IsEmpty());
  parent.SetActive(true);
  EXPECT_THAT(j, ElementsAre("c.Awake", "c.OnEnable"));
}

TEST(Lifecycle, DisabledComponentAwakesButIsNotEnabledOrStarted) {
  Journal j;
  World world;
  Probe* p = nullptr;
  {
    // The scope leaves time to disable the component before it wakes. Added outside one, it would
    // already have received OnEnable.
    World::Build build(world);
    p = &world.CreateGameObject("A").AddComponent<Probe>(j, "a");
    p->SetEnabled(false);
  }
  world.Tick(0.1f);
  EXPECT_THAT(j, ElementsAre("a.Awake"));
  j.clear();
  // Awake is not repeated. Enabling runs OnEnable at once, and Start, which was held back while
  // the component was disabled, comes in the next tick before the first Update.
  p->SetEnabled(true);
  world.Tick(0.1f);
  EXPECT_THAT(j, ElementsAre("a.OnEnable", "a.Start", "a.Update", "a.LateUpdate"));
}

// Each step acts on a parent P and its child C and lists the callbacks it must cause.
TEST(Lifecycle, EnableAndDisableFollowActivationOfSelfAndParent) {
  Journal j;
  World world;
  GameObject& parent = world.CreateGameObject("P");
  GameObject& child = world.CreateGameObject("C", &parent);
  parent.AddComponent<Probe>(j, "p");
  Probe& c = child.AddComponent<Probe>(j, "c");
  j.clear();

  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> expected;
  };
  // The steps share one pair of objects and each starts from the state the last one left, so their
  // order matters. For example, "child on under inactive parent" expects nothing only because the
  // step before it switched the parent off; the child's callback then arrives with the parent's.
  const std::vector<Step> steps = {
      {"child off", [&] { child.SetActive(false); }, {"c.OnDisable"}},
      {"child off again", [&] { child.SetActive(false); }, {}},
      {"parent off", [&] { parent.SetActive(false); }, {"p.OnDisable"}},
      {"child on under inactive parent", [&] { child.SetActive(true); }, {}},
      {"parent on", [&] { parent.SetActive(true); }, {"p.OnEnable", "c.OnEnable"}},
      {"parent off with active child",
       [&] { parent.SetActive(false); },
       {"p.OnDisable", "c.OnDisable"}},
      {"parent on again", [&] { parent.SetActive(true); }, {"p.OnEnable", "c.OnEnable"}},
      {"disable child component", [&] { c.SetEnabled(false); }, {"c.OnDisable"}},
      {"parent cycle with disabled child",
       [&] {
         // The child's component was disabled by the previous step, so cycling the parent reaches
         // only the parent's own probe.
         parent.SetActive(false);
         parent.SetActive(true);
       },
       {"p.OnDisable", "p.OnEnable"}},
      {"enable child component", [&] { c.SetEnabled(true); }, {"c.OnEnable"}},
      {"reparent child under an inactive object",
       [&] {
         // Moving under an inactive parent switches the child off in effect, so OnDisable runs
         // although neither the child nor its component was changed.
         GameObject& shelf = world.CreateGameObject("Shelf");
         shelf.SetActive(false);
         child.transform().SetParent(&shelf.transform());
       },
       {"c.OnDisable"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    j.clear();
    step.act();
    EXPECT_EQ(j, step.expected);
  }
}

// A kept object that was inactive when its components were added, activated by the
// next scene's builder: its components still wake when the build closes.
TEST(Lifecycle, ObjectActivatedInsideABuildAwakesWhenTheBuildCloses) {
  Journal j;
  World world;
  GameObject& panel = world.CreateGameObject("Panel");
  world.DontDestroyOnLoad(panel);
  // Switched off before the probe is added, so the probe has not woken when the scene builder
  // activates the panel.
  panel.SetActive(false);
  panel.AddComponent<Probe>(j, "panel");
  world.RegisterScene(1, "Game", [&](World&) {
    panel.SetActive(true);
    j.push_back("built");
  });
  world.LoadScene(1);
  // The load happens at the end of this tick, after the update phases. The panel therefore wakes
  // in this frame but gets Start and its first updates in the next. "built" comes first because
  // waking waits until the builder has returned.
  world.Tick(0.1f);
  EXPECT_THAT(j, ElementsAre("built", "panel.Awake", "panel.OnEnable"));
  j.clear();
  world.Tick(0.1f);
  EXPECT_THAT(j, ElementsAre("panel.Start", "panel.Update", "panel.LateUpdate"));
}

// ----- The order of one frame -----

TEST(FrameOrder, OneFrameRunsEveryPhaseInOrder) {
  Journal j;
  World world;
  world.RegisterScene(1, "Next", [&](World&) { j.push_back("scene1.build"); });
  GameObject& keeper = world.CreateGameObject("Keeper");
  world.DontDestroyOnLoad(keeper);
  Probe& k = keeper.AddComponent<Probe>(j, "k");
  Probe& b = world.CreateGameObject("B").AddComponent<Probe>(j, "b");
  GameObject& kept = world.CreateGameObject("C");
  world.DontDestroyOnLoad(kept);
  Probe& c = kept.AddComponent<Probe>(j, "c");
  // Scheduled in the other order from their due times.
  k.Invoke("Ping", 0.05f);
  // Both calls fall due within the single 0.1 step. The later one was scheduled first, so b.Ping
  // before k.Ping shows that due time decides, not the order of scheduling.
  b.Invoke("Ping", 0.02f);
  world.inbox().Post([&] { j.push_back("event1"); });
  world.inbox().Post([&] { j.push_back("event2"); });
  // C is kept across loads, so only its own destroy takes it, and that comes before the load.
  c.onLateUpdate = [&world](Probe& self) {
    world.Destroy(self.gameObject());
    world.LoadScene(1);
  };
  // Refs are taken before the tick because C is gone after it; a Ref can be tested then, where a
  // plain reference would dangle.
  const Ref<GameObject> keptRef = kept.ref();
  const Ref<GameObject> keeperRef = keeper.ref();
  j.clear();

  world.Tick(0.1f);

  // The list reads as the phases of a frame: inbox, Start, Update, timed calls, LateUpdate,
  // requested destroys, scene unload, new scene's builder. B goes with its scene, while the kept
  // Keeper gets no OnDisable at all.
  EXPECT_THAT(
      j, ElementsAre("event1", "event2", "k.Start", "b.Start", "c.Start", "k.Update", "b.Update",
                     "c.Update", "b.Ping", "k.Ping", "k.LateUpdate", "b.LateUpdate", "c.LateUpdate",
                     "c.OnDisable", "c.OnDestroy", "b.OnDisable", "b.OnDestroy", "scene1.build"));
  EXPECT_EQ(world.ActiveSceneIndex(), 1);
  EXPECT_FALSE(keptRef);
  EXPECT_TRUE(keeperRef);
  EXPECT_EQ(world.FrameCount(), 1u);
  // The step is a float, and 0.1f widened to double is not the double 0.1, so the expected value
  // is widened the same way.
  EXPECT_DOUBLE_EQ(world.Time(), static_cast<double>(0.1f));
}

TEST(FrameOrder, WorkAddedDuringAFrameWaitsForTheNextOne) {
  Journal j;
  World world;
  Probe& k = world.CreateGameObject("K").AddComponent<Probe>(j, "k");
  world.CreateGameObject("B").AddComponent<Probe>(j, "b");
  k.onUpdate = [&](Probe&) {
    // Limits the extra work to the first frame; otherwise each Update would post another event and
    // create another N.
    if (world.FrameCount() != 1) return;
    world.inbox().Post([&] {
      j.push_back("late event");
      // Posted while the inbox is being delivered in frame 2, so it must wait for frame 3.
      // Delivering it at once would let an event that reposts itself hold up the frame for ever.
      world.inbox().Post([&] { j.push_back("posted while delivering"); });
    });
    // N is created outside a build scope, so it wakes in the middle of K's Update. Its Start,
    // Update and even LateUpdate wait for the next frame.
    world.CreateGameObject("N").AddComponent<Probe>(j, "n");
  };
  j.clear();

  world.Tick(0.1f);
  EXPECT_THAT(j, ElementsAre("k.Start", "b.Start", "k.Update", "n.Awake", "n.OnEnable", "b.Update",
                             "k.LateUpdate", "b.LateUpdate"));
  j.clear();
  world.Tick(0.1f);
  EXPECT_THAT(j, ElementsAre("late event", "n.Start", "k.Update", "b.Update", "n.Update",
                             "k.LateUpdate", "b.LateUpdate", "n.LateUpdate"));
  j.clear();
  world.Tick(0.1f);
  EXPECT_THAT(j, ElementsAre("posted while delivering", "k.Update", "b.Update", "n.Update",
                             "k.LateUpdate", "b.LateUpdate", "n.LateUpdate"));
}

TEST(FrameOrder, InboxDeliversInArrivalOrderAtTheStartOfTheNextFrame) {
  Journal j;
  World world;
  world.CreateGameObject("A").AddComponent<Probe>(j, "a");
  for (int i = 0; i < 5; ++i) {
    // The index is captured by value because the events run in the tick, after the loop variable
    // is gone.
    world.inbox().Post([&j, i] { j.push_back("event" + std::to_string(i)); });
  }
  j.clear();
  EXPECT_FALSE(world.inbox().Empty());
  world.Tick(0.1f);
  EXPECT_THAT(j, ElementsAre("event0", "event1", "event2", "event3", "event4", "a.Start",
                             "a.Update", "a.LateUpdate"));
  EXPECT_TRUE(world.inbox().Empty());
}

// One failing handler (a backend result whose callback throws) must not swallow the
// results queued behind it, each of which is some caller's only answer.
TEST(FrameOrder, ThrowingInboxEventDoesNotLoseTheEventsBehindIt) {
  struct Case {
    const char* what;
    std::function<void()> thrower;
    const char* logLine;
  };
  // A thrown int carries no message, so its log line ends without the colon and text that a
  // standard exception adds.
  const std::vector<Case> cases = {
      {"standard exception", [] { throw std::runtime_error("boom"); },
       "Exception while delivering an event: boom"},
      {"anything else", [] { throw 42; }, "Exception while delivering an event"},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.what);
    Journal j;
    World world;
    world.CreateGameObject("A").AddComponent<Probe>(j, "a");
    world.inbox().Post([&] { j.push_back("first"); });
    // Throwing events sit between good ones in two places, so the test also shows that delivery
    // recovers more than once in a frame.
    world.inbox().Post(tc.thrower);
    world.inbox().Post([&] { j.push_back("third"); });
    world.inbox().Post(tc.thrower);
    world.inbox().Post([&] { j.push_back("fifth"); });
    j.clear();
    // The exception has to stop inside the tick. The probe's callbacks in the list below show that
    // the rest of the frame ran as well.
    ASSERT_NO_THROW(world.Tick(0.1f));
    EXPECT_THAT(j, ElementsAre("first", "third", "fifth", "a.Start", "a.Update", "a.LateUpdate"));
    EXPECT_TRUE(world.log().Contains(tc.logLine));
    EXPECT_TRUE(world.inbox().Empty());
  }
}

TEST(FrameOrder, ThrowingCallbackIsLoggedAndTheFrameGoesOn) {
  Journal j;
  World world;
  Probe& a = world.CreateGameObject("A").AddComponent<Probe>(j, "a");
  world.CreateGameObject("B").AddComponent<Probe>(j, "b");
  // Only this one call is lost: B's Update still runs, and A itself still gets its LateUpdate in
  // the same frame.
  a.onUpdate = [](Probe&) { throw std::runtime_error("bad aim"); };
  j.clear();
  world.Tick(0.1f);
  EXPECT_THAT(
      j, ElementsAre("a.Start", "b.Start", "a.Update", "b.Update", "a.LateUpdate", "b.LateUpdate"));
  EXPECT_TRUE(world.log().Contains("Exception in Probe.Update: bad aim"));
}

// ----- Destroying -----

TEST(Destroy, ObjectGoesAtTheEndOfTheNextFrameWithItsWholeTree) {
  Journal j;
  World world;
  world.CreateGameObject("K").AddComponent<Probe>(j, "k");
  GameObject& victim = world.CreateGameObject("Victim");
  victim.AddComponent<Probe>(j, "v");
  GameObject& child = world.CreateGameObject("VictimChild", &victim);
  child.AddComponent<Probe>(j, "vc");
  GameObject& grandchild = world.CreateGameObject("VictimGrandchild", &child);
  grandchild.AddComponent<Probe>(j, "vg");
  const Ref<GameObject> victimRef = victim.ref();
  const Ref<GameObject> childRef = child.ref();
  const Ref<GameObject> grandchildRef = grandchild.ref();
  const Ref<Probe> victimProbe = victim.GetComponentRef<Probe>();
  ASSERT_EQ(world.ObjectCount(), 4u);
  // Gets the Start calls out of the way, so that K's lines after the clear are just one Update and
  // one LateUpdate.
  world.Tick(0.1f);
  j.clear();

  world.Destroy(victim);
  // Destroy only marks the object. The Ref still resolves and destroyed() is already true; the
  // object and its tree go at the end of the following tick.
  EXPECT_TRUE(victimRef);
  EXPECT_TRUE(victimRef->destroyed());
  world.Tick(0.1f);

  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(grandchildRef);
  EXPECT_FALSE(victimProbe);
  EXPECT_EQ(world.ObjectCount(), 1u);
  for (const char* label : {"v.", "vc.", "vg."}) {
    SCOPED_TRACE(label);
    const auto lines = LinesOf(j, label);
    // Guards the index below: with fewer than two lines, size() - 2 would wrap round as an
    // unsigned value. Only the last two callbacks are pinned, so updates before them are allowed.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], std::string(label) + "OnDisable");
    EXPECT_EQ(lines.back(), std::string(label) + "OnDestroy");
  }
  EXPECT_THAT(LinesOf(j, "k."), ElementsAre("k.Update", "k.LateUpdate"));
}

TEST(Destroy, DestroyedDuringAnUpdateIsStillReachableUntilTheFrameEnds) {
  Journal j;
  World world;
  Probe& k = world.CreateGameObject("K").AddComponent<Probe>(j, "k");
  GameObject& victim = world.CreateGameObject("Victim");
  victim.AddComponent<Probe>(j, "v");
  const Ref<GameObject> victimRef = victim.ref();
  bool reachableInLateUpdate = false;
  k.onUpdate = [&](Probe&) { world.Destroy(*victimRef); };
  k.onLateUpdate = [&](Probe&) {
    // Runs later in the same frame as the destroy, and asks for the component as well as the
    // object, since both must last until the frame ends.
    reachableInLateUpdate = victimRef && victimRef->GetComponent<Probe>() != nullptr;
  };
  world.Tick(0.1f);
  EXPECT_TRUE(reachableInLateUpdate);
  EXPECT_FALSE(victimRef);
  const auto lines = LinesOf(j, "v.");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "v.OnDestroy");
}

TEST(Destroy, DelayedDestroyTakesTheObjectOnTheFirstFrameItIsDue) {
  struct Case {
    float delay;
    float step;
    int lastFrameAlive;
  };
  // With delay 0.25 and step 0.1 the object goes in the third tick, so frame 2, counted from zero,
  // is its last full one. The case 0.3 is a rounding trap: three widened 0.1f steps make about
  // 0.3000000045, just short of 0.3f at about 0.3000000119, and the object must still go on the
  // third tick. Fifty steps of 0.02f fall just short of 1.0 in the same way.
  for (const Case& tc : std::vector<Case>{{0.05f, 0.1f, 0},
                                          {0.25f, 0.1f, 2},
                                          {0.5f, 0.25f, 1},
                                          {0.3f, 0.1f, 2},
                                          {1.0f, 0.02f, 49}}) {
    SCOPED_TRACE("delay " + std::to_string(tc.delay) + " step " + std::to_string(tc.step));
    World world;
    Journal j;
    GameObject& object = world.CreateGameObject("Bottle");
    object.AddComponent<Probe>(j, "b");
    const Ref<GameObject> ref = object.ref();
    world.Destroy(object, tc.delay);
    // Unlike an immediate destroy, a delayed one leaves the object unmarked and findable by name
    // until it is due.
    EXPECT_FALSE(ref->destroyed());
    EXPECT_EQ(world.Find("Bottle"), &object);
    int frames = 0;
    // The cap ends the loop with a failed comparison, not a hang, if the object is never taken.
    while (ref && frames < 1000) {
      world.Tick(tc.step);
      ++frames;
    }
    // The count includes the tick that removed the object, so one less is the last frame it
    // survived.
    EXPECT_EQ(frames - 1, tc.lastFrameAlive);
  }
}

TEST(Destroy, SceneLoadDestroysSceneObjectsAndKeepsTheOnesMarkedKept) {
  Journal j;
  World world;
  int builds = 0;
  world.RegisterScene(0, "Menu", [&](World& w) {
    ++builds;
    // The build number goes into the label, so s1 and s2 tell the old scene's object from its
    // replacement although both have the same name.
    w.CreateGameObject("SceneThing").AddComponent<Probe>(j, "s" + std::to_string(builds));
  });
  world.LoadScene(0);
  world.Tick(0.1f);
  ASSERT_EQ(builds, 1);
  GameObject& kept = world.CreateGameObject("Kept");
  GameObject& keptChild = world.CreateGameObject("KeptChild", &kept);
  world.DontDestroyOnLoad(keptChild);  // keeps the whole tree it belongs to
  const Ref<GameObject> keptRef = kept.ref();
  const Ref<GameObject> keptChildRef = keptChild.ref();
  const Ref<GameObject> scene1 = world.Find("SceneThing")->ref();
  j.clear();

  world.LoadScene(0);  // between frames: happens at the end of the next one
  EXPECT_EQ(builds, 1);
  world.Tick(0.1f);
  // Loading the active scene again rebuilds it. The s1 object was built at the end of the previous
  // tick, so it still gets its Start and one full frame before it is unloaded and s2 wakes.
  EXPECT_THAT(j, ElementsAre("s1.Start", "s1.Update", "s1.LateUpdate", "s1.OnDisable",
                             "s1.OnDestroy", "s2.Awake", "s2.OnEnable"));
  EXPECT_EQ(builds, 2);
  EXPECT_FALSE(scene1);
  EXPECT_TRUE(keptRef);
  EXPECT_TRUE(keptChildRef);
  EXPECT_EQ(world.ActiveSceneName(), "Menu");

  // No scene has this index. The request is logged and dropped without unloading anything, so Menu
  // stays active and the builder does not run again.
  world.LoadScene(42);
  world.Tick(0.1f);
  EXPECT_TRUE(world.log().Contains("Scene with build index 42 couldn't be loaded"));
  EXPECT_EQ(world.ActiveSceneIndex(), 0);
  EXPECT_EQ(builds, 2);
}

// A scene object that takes a kept one with it when the scene unloads (a match screen
// closing the connection it owned): that destroy is requested during the load itself.
TEST(Destroy, KeptObjectDestroyedWhileTheSceneUnloadsStillGoes) {
  Journal j;
  World world;
  GameObject& connection = world.CreateGameObject("Connection");
  world.DontDestroyOnLoad(connection);
  connection.AddComponent<Probe>(j, "conn");
  const Ref<GameObject> connectionRef = connection.ref();
  world.RegisterScene(0, "Match", [&](World& w) {
    Probe& screen = w.CreateGameObject("MatchScreen").AddComponent<Probe>(j, "screen");
    // The Ref is captured by value because this callback runs long after the scene builder has
    // returned. It is tested before use, since the connection may already be gone when the screen
    // is destroyed.
    screen.onDestroy = [&w, connectionRef](Probe&) {
      if (connectionRef) w.Destroy(*connectionRef);
    };
  });
  world.RegisterScene(1, "Menu", [](World& w) { w.CreateGameObject("MenuScreen"); });
  world.LoadScene(0);
  world.Tick(0.1f);
  world.LoadScene(1);
  world.Tick(0.1f);
  // The connection's destroy is requested while the load is already under way, so a further tick
  // is allowed for it to be carried out.
  world.Tick(0.1f);
  EXPECT_FALSE(connectionRef);
  const auto lines = LinesOf(j, "conn.");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "conn.OnDestroy");
}

TEST(Instantiate, CopyWakesAfterItIsPlacedAndEveryCopyIsFresh) {
  Journal j;
  World world;
  std::vector<engine::Vector3> placedAtAwake;
  int built = 0;
  world.resources().Register("Prefabs/Bullet", [&](World& w) -> GameObject& {
    GameObject& bullet = w.CreateGameObject("Bullet");
    Probe& p = bullet.AddComponent<Probe>(j, "bullet" + std::to_string(++built));
    // Records the position seen in Awake. Seeing the requested one means the copy is placed before
    // its components wake, although AddComponent on its own would wake them inside the builder.
    p.onAwake = [&placedAtAwake](Probe& self) {
      placedAtAwake.push_back(self.transform().Position());
    };
    return bullet;
  });
  GameObject& gun = world.CreateGameObject("Gun");
  gun.transform().SetPosition({1.0f, 0.0f, 0.0f});
  const engine::Prefab prefab = world.resources().Load("Prefabs/Bullet");
  ASSERT_TRUE(prefab);
  GameObject* a = world.Instantiate(prefab, {0.0f, 2.0f, 0.0f}, engine::math::Identity());
  GameObject* b = world.Instantiate("Prefabs/Bullet", {0.0f, 3.0f, 0.0f}, engine::math::Identity(),
                                    &gun.transform());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  ASSERT_EQ(placedAtAwake.size(), 2u);
  EXPECT_EQ(placedAtAwake[0], engine::Vector3(0.0f, 2.0f, 0.0f));
  EXPECT_EQ(placedAtAwake[1], engine::Vector3(0.0f, 3.0f, 0.0f));
  EXPECT_EQ(b->transform().Parent(), &gun.transform());
  // The position passed to Instantiate is in world space even with a parent. The gun stands at x =
  // 1, so world (0, 3, 0) becomes local (-1, 3, 0).
  EXPECT_EQ(b->transform().LocalPosition(), engine::Vector3(-1.0f, 3.0f, 0.0f));
  EXPECT_THAT(
      j, ElementsAre("bullet1.Awake", "bullet1.OnEnable", "bullet2.Awake", "bullet2.OnEnable"));

  EXPECT_FALSE(world.resources().Load("Prefabs/Missing"));
  // A missing prefab gives a null pointer and a log line, so callers have to check the result.
  EXPECT_EQ(world.Instantiate("Prefabs/Missing", {}, engine::math::Identity()), nullptr);
  EXPECT_TRUE(world.log().Contains("Resource not found: \"Prefabs/Missing\""));
}

// ----- Input -----

TEST(InputFlags, WentDownAndUpFlagsLastOneFrameAndHeldStatesStay) {
  Journal j;
  World world;
  Probe& reader = world.CreateGameObject("Reader").AddComponent<Probe>(j, "r");
  std::vector<std::string> seen;
  // Writes one string per frame, key first and mouse second, each as down, held and up. A dash
  // means the flag is not set.
  reader.onUpdate = [&](Probe& self) {
    const auto& in = self.world().input();
    std::string s;
    s += in.GetKeyDown(KeyCode::Space) ? "D" : "-";
    s += in.GetKey(KeyCode::Space) ? "H" : "-";
    s += in.GetKeyUp(KeyCode::Space) ? "U" : "-";
    s += " ";
    s += in.GetMouseButtonDown(0) ? "D" : "-";
    s += in.GetMouseButton(0) ? "H" : "-";
    s += in.GetMouseButtonUp(0) ? "U" : "-";
    seen.push_back(s);
  };
  auto& input = world.input();

  input.PressKey(KeyCode::Space);
  input.PointerDown({10.0f, 20.0f});
  world.Tick(0.1f);
  world.Tick(0.1f);
  input.ReleaseKey(KeyCode::Space);
  input.PointerUp();
  world.Tick(0.1f);
  world.Tick(0.1f);
  // Press and release both arrive before the next tick. They are spread over two frames, down and
  // held first and up in the next, so a reader that polls once a frame misses neither.
  input.TapKey(KeyCode::Space);
  input.Tap({5.0f, 5.0f});
  world.Tick(0.1f);
  world.Tick(0.1f);
  world.Tick(0.1f);

  EXPECT_THAT(seen, ElementsAre("DH- DH-",  // pressed
                                "-H- -H-",  // held
                                "--U --U",  // released
                                "--- ---",  // nothing
                                "DH- DH-",  // tap: down this frame
                                "--U --U",  // and up in the next
                                "--- ---"));
  // The position outlasts the flags: it stays where the last tap was after the button is up.
  EXPECT_EQ(input.MousePosition(), engine::Vector2(5.0f, 5.0f));
}

}  // namespace
}  // namespace dustup::engine_test
