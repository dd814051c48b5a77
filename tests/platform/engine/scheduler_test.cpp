/*
 * Pins down when calls scheduled by method name run, in what order, and what cancels them. A test
 * schedules calls on components, moves a World's time forward in fixed steps, then reads what the
 * calls recorded. Clockwork keeps its own records, while Probe writes to a Journal outside the
 * world, which can still be read once its object is gone. Names are looked up in the table a
 * component hands out, and an unknown name leaves only a log line.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "tests/platform/engine/probe.h"

namespace dustup::engine_test {
namespace {

using engine::GameObject;
using engine::World;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A component whose scheduled methods note the World time they ran at.
class Clockwork : public engine::Component {
 public:
  std::vector<double> tickTimes;
  std::vector<std::string> calls;

  void Tick() {
    tickTimes.push_back(world().Time());
    calls.push_back("Tick");
  }
  void Tock() { calls.push_back("Tock"); }
  // Reschedules itself with no delay: that must wait for a later frame, not loop forever.
  void Again() {
    calls.push_back("Again@" + std::to_string(world().FrameCount()));
    Invoke("Again", 0.0f);
  }
  void StopTicking() {
    calls.push_back("StopTicking");
    CancelInvoke("Tick");
  }

  // Maps the names given to Invoke to the methods to call, so a new scheduled method needs a row
  // here. The table is static: it is built once, shared by all Clockworks, and the returned
  // pointer stays valid.
  const engine::MethodTable* Methods() const override {
    static const auto table =
        ScheduledMethods<Clockwork>({{"Tick", &Clockwork::Tick},
                                     {"Tock", &Clockwork::Tock},
                                     {"Again", &Clockwork::Again},
                                     {"StopTicking", &Clockwork::StopTicking}});
    return &table;
  }
  std::string_view ClassName() const override { return "Clockwork"; }
};

// A component with no callable methods at all.
class Mute : public engine::Component {
 public:
  std::string_view ClassName() const override { return "Mute"; }
};

// The frame (1-based) on which a call scheduled at time zero runs.
TEST(Invoke, RunsOnTheFirstFrameWhoseTimeReachesTheDueTime) {
  struct Case {
    float delay;
    float step;
    int frame;
  };
  // With steps of 0.1, a delay of 0.25 waits for time 0.3, frame 3. Some rows sit on a rounding
  // edge: three steps of 0.1f add up in double to about 0.3000000045, just under 0.3f at about
  // 0.3000000119, yet frame 3 is expected. The 0.31 row limits such leeway, as it must wait for
  // frame 4.
  for (const Case& tc : std::vector<Case>{{0.0f, 0.1f, 1},
                                          {0.1f, 0.1f, 1},
                                          {0.15f, 0.1f, 2},
                                          {0.25f, 0.1f, 3},
                                          {0.3f, 0.1f, 3},
                                          {0.31f, 0.1f, 4},
                                          {0.5f, 0.25f, 2},
                                          {1.0f, 0.02f, 50},
                                          {1.0f, 1.0f / 60.0f, 60},
                                          {2.0f, 1.0f / 30.0f, 60}}) {
    SCOPED_TRACE("delay " + std::to_string(tc.delay) + " step " + std::to_string(tc.step));
    World world;
    Clockwork& clock = world.CreateGameObject("Clock").AddComponent<Clockwork>();
    clock.Invoke("Tick", tc.delay);
    EXPECT_TRUE(clock.IsInvoking("Tick"));
    int frame = 0;
    // The cap turns a call that never runs into a failed comparison instead of an endless loop.
    while (clock.tickTimes.empty() && frame < 1000) {
      world.Tick(tc.step);
      ++frame;
    }
    EXPECT_EQ(frame, tc.frame);
    EXPECT_FALSE(clock.IsInvoking("Tick"));
    world.Advance(1.0f, tc.step);
    EXPECT_EQ(clock.tickTimes.size(), 1u);  // once only
  }
}

TEST(Invoke, DelayCountsFromTheTimeOfTheCall) {
  World world;
  Clockwork& clock = world.CreateGameObject("Clock").AddComponent<Clockwork>();
  world.Advance(1.0f, 0.25f);
  // Scheduled at 1.0, so due at 1.5: still waiting at 1.25, run one step later. Quarters are exact
  // in binary, so the time can be compared for equality.
  clock.Invoke("Tick", 0.5f);
  world.Advance(0.25f, 0.25f);
  EXPECT_THAT(clock.tickTimes, IsEmpty());
  world.Advance(0.25f, 0.25f);
  EXPECT_THAT(clock.tickTimes, ElementsAre(1.5));
}

TEST(Invoke, RepeatingRunsEveryPeriodAfterTheFirstDelay) {
  World world;
  Clockwork& clock = world.CreateGameObject("Clock").AddComponent<Clockwork>();
  clock.InvokeRepeating("Tick", 0.5f, 1.0f);
  // Stops at 3.0, before the next repeat at 3.5, which is why the call is still pending
  // afterwards.
  world.Advance(3.0f, 0.25f);
  EXPECT_THAT(clock.tickTimes, ElementsAre(0.5, 1.5, 2.5));
  EXPECT_TRUE(clock.IsInvoking("Tick"));
}

TEST(Invoke, RepeatingCallCancelledFromItsOwnScheduleStops) {
  World world;
  Clockwork& clock = world.CreateGameObject("Clock").AddComponent<Clockwork>();
  clock.InvokeRepeating("Tick", 0.0f, 0.5f);
  // The repeats due at 0, 0.5 and 1.0 come before this call at 1.25, which takes away the one due
  // at 1.5.
  clock.Invoke("StopTicking", 1.25f);
  world.Advance(3.0f, 0.25f);
  EXPECT_THAT(clock.calls, ElementsAre("Tick", "Tick", "Tick", "StopTicking"));
  EXPECT_FALSE(clock.IsInvoking("Tick"));
}

TEST(Invoke, CallScheduledFromAScheduledCallWaitsForTheNextFrame) {
  World world;
  Clockwork& clock = world.CreateGameObject("Clock").AddComponent<Clockwork>();
  clock.Invoke("Again", 0.0f);
  world.Tick(0.1f);
  world.Tick(0.1f);
  world.Tick(0.1f);
  EXPECT_THAT(clock.calls, ElementsAre("Again@1", "Again@2", "Again@3"));
}

TEST(Invoke, CancelByNameOrAllOnlyTouchesThatComponent) {
  struct Case {
    const char* what;
    bool cancelAll;
    std::vector<std::string> expected;
  };
  for (const Case& tc : std::vector<Case>{{"by name", false, {"Tock"}}, {"all", true, {}}}) {
    SCOPED_TRACE(tc.what);
    World world;
    Clockwork& clock = world.CreateGameObject("Clock").AddComponent<Clockwork>();
    Clockwork& other = world.CreateGameObject("Other").AddComponent<Clockwork>();
    clock.Invoke("Tick", 0.2f);
    clock.InvokeRepeating("Tick", 0.3f, 0.1f);
    clock.Invoke("Tock", 0.2f);
    other.Invoke("Tick", 0.2f);
    // Three calls belong to clock and one to other. Cancelling Tick by name drops both the single
    // and the repeating call but leaves Tock. The 1 added to expected.size() below is other's
    // call, which neither form of cancelling may touch.
    ASSERT_EQ(world.scheduler().Pending(), 4u);
    if (tc.cancelAll) {
      clock.CancelInvoke();
    } else {
      clock.CancelInvoke("Tick");
    }
    EXPECT_EQ(world.scheduler().Pending(), tc.expected.size() + 1);
    EXPECT_FALSE(clock.IsInvoking("Tick"));
    EXPECT_EQ(clock.IsInvoking("Tock"), !tc.cancelAll);
    EXPECT_TRUE(other.IsInvoking("Tick"));
    world.Advance(1.0f, 0.1f);
    EXPECT_EQ(clock.calls, tc.expected);
    EXPECT_THAT(other.calls, ElementsAre("Tick"));
  }
}

TEST(Invoke, IsInvokingIsPerComponentAndPerName) {
  World world;
  Clockwork& clock = world.CreateGameObject("Clock").AddComponent<Clockwork>();
  Clockwork& other = world.CreateGameObject("Other").AddComponent<Clockwork>();
  EXPECT_FALSE(clock.IsInvoking("Tick"));
  clock.Invoke("Tick", 1.0f);
  EXPECT_TRUE(clock.IsInvoking("Tick"));
  EXPECT_FALSE(clock.IsInvoking("Tock"));
  EXPECT_FALSE(other.IsInvoking("Tick"));
}

TEST(Invoke, UnknownMethodIsALogLineAndNothingIsScheduled) {
  World world;
  Clockwork& clock = world.CreateGameObject("Clock").AddComponent<Clockwork>();
  Mute& mute = world.CreateGameObject("Mute").AddComponent<Mute>();
  clock.Invoke("Missing", 0.0f);
  clock.InvokeRepeating("AlsoMissing", 0.0f, 1.0f);
  // Clockwork has a Tick, but the lookup goes by the component's own class, and Mute offers no
  // such method.
  mute.Invoke("Tick", 0.0f);
  EXPECT_FALSE(clock.IsInvoking("Missing"));
  EXPECT_FALSE(mute.IsInvoking("Tick"));
  EXPECT_EQ(world.scheduler().Pending(), 0u);
  world.Advance(1.0f, 0.1f);
  EXPECT_EQ(world.log().Count("Trying to Invoke method: Clockwork.Missing couldn't be called."),
            1u);
  EXPECT_EQ(world.log().Count("Trying to Invoke method: Clockwork.AlsoMissing couldn't be called."),
            1u);
  EXPECT_EQ(world.log().Count("Trying to Invoke method: Mute.Tick couldn't be called."), 1u);
  EXPECT_THAT(clock.calls, IsEmpty());
}

TEST(Invoke, CallOnADestroyedObjectNeverRuns) {
  struct Case {
    const char* what;
    float destroyDelay;
  };
  for (const Case& tc :
       std::vector<Case>{{"destroyed at once", 0.0f}, {"destroyed with a delay", 0.3f}}) {
    SCOPED_TRACE(tc.what);
    // Declared before the world and so destroyed after it, which keeps the journal alive while the
    // world and its probes are torn down.
    Journal j;
    World world;
    GameObject& object = world.CreateGameObject("Target");
    Probe& target = object.AddComponent<Probe>(j, "t");
    target.Invoke("Ping", 0.5f);
    target.InvokeRepeating("Pong", 0.5f, 0.1f);
    world.Destroy(object, tc.destroyDelay);
    // In both cases the object is gone by 0.4, before its calls fall due at 0.5. The pending count
    // shows that they went with it, and the further second runs past their due time to show that
    // nothing fires late.
    world.Advance(0.4f, 0.1f);
    ASSERT_EQ(world.Find("Target"), nullptr);
    EXPECT_EQ(world.scheduler().Pending(), 0u);
    world.Advance(1.0f, 0.1f);
    EXPECT_THAT(LinesOf(j, "t.P"), IsEmpty());
  }
}

TEST(Invoke, CallsDueInTheSameFrameRunInDueOrderTiesInScheduleOrder) {
  Journal j;
  World world;
  Probe& a = world.CreateGameObject("A").AddComponent<Probe>(j, "a");
  Probe& b = world.CreateGameObject("B").AddComponent<Probe>(j, "b");
  a.Invoke("Ping", 0.3f);
  b.Invoke("Ping", 0.1f);
  a.Invoke("Pong", 0.2f);
  b.Invoke("Pong", 0.3f);  // ties with a.Ping, scheduled after it
  // Drops whatever was written before this frame, so the list below covers one frame only.
  j.clear();
  // A single step of 0.5 makes all four calls due together. They run by due time, 0.1, 0.2, then
  // the two at 0.3, as one batch after both Updates and before the first LateUpdate.
  world.Tick(0.5f);
  EXPECT_THAT(j, ElementsAre("a.Start", "b.Start", "a.Update", "b.Update", "b.Ping", "a.Pong",
                             "a.Ping", "b.Pong", "a.LateUpdate", "b.LateUpdate"));
}

}  // namespace
}  // namespace dustup::engine_test
