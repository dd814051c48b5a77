#include "common/single_instance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/world.h"

namespace dustup::engine_test {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::World;
using ::testing::ElementsAre;

// What the instances of one World went through, kept outside them so it outlives them.
struct Tally {
  int awakenings = 0;  // AwakeInstance: only a copy that became the instance
  int instanceDestroys = 0;
  int updates = 0;
  bool alwaysSawItself = true;
};

// Lives across scene loads, as the game's settings and network managers do.
class LongLived : public SingleInstance<LongLived> {
 public:
  explicit LongLived(Tally& tally) : tally_(tally) {}
  std::string_view ClassName() const override { return "LongLived"; }

 protected:
  void AwakeInstance() override {
    ++tally_.awakenings;
    world().DontDestroyOnLoad(gameObject());
  }
  void OnDestroyInstance() override { ++tally_.instanceDestroys; }
  void Update() override {
    ++tally_.updates;
    if (instance() != this) tally_.alwaysSawItself = false;
  }

 private:
  Tally& tally_;
};

// Belongs to the menu scene only.
class MenuOnly : public SingleInstance<MenuOnly> {
 public:
  explicit MenuOnly(Tally& tally) : tally_(tally) {}
  std::string_view ClassName() const override { return "MenuOnly"; }

 protected:
  void AwakeInstance() override { ++tally_.awakenings; }

 private:
  Tally& tally_;
};

constexpr int kMenu = 0;
constexpr int kGame = 1;

class SingleInstanceAcrossLoads : public ::testing::Test {
 protected:
  SingleInstanceAcrossLoads() {
    world.RegisterScene(kMenu, "Menu", [this](World& w) {
      GameObject& manager = w.CreateGameObject("GameManager");
      manager.AddComponent<LongLived>(longLived);
      managers.push_back(manager.ref());
      GameObject& menu = w.CreateGameObject("MenuCanvas");
      menu.AddComponent<MenuOnly>(menuOnly);
      menus.push_back(menu.ref());
    });
    world.RegisterScene(kGame, "Game", [](World& w) { w.CreateGameObject("Arena"); });
  }

  void Load(int index) {
    world.LoadScene(index);
    world.Tick(0.1f);
  }

  Tally longLived;
  Tally menuOnly;
  World world;
  std::vector<Ref<GameObject>> managers;  // every GameManager object a menu load built
  std::vector<Ref<GameObject>> menus;
};

TEST_F(SingleInstanceAcrossLoads, KeptInstanceSurvivesAndTheSecondCopyRemovesItself) {
  Load(kMenu);
  ASSERT_EQ(managers.size(), 1u);
  LongLived* original = nullptr;
  {
    World::Scope scope(world);
    original = LongLived::instance();
    ASSERT_NE(original, nullptr);
    EXPECT_EQ(&original->gameObject(), managers[0].get());
    ASSERT_NE(MenuOnly::instance(), nullptr);
    EXPECT_EQ(&MenuOnly::instance()->gameObject(), menus[0].get());
  }

  Load(kGame);
  EXPECT_EQ(world.ActiveSceneName(), "Game");
  EXPECT_TRUE(managers[0]);
  EXPECT_FALSE(menus[0]);
  {
    World::Scope scope(world);
    EXPECT_EQ(LongLived::instance(), original);
    EXPECT_EQ(MenuOnly::instance(), nullptr);
  }
  EXPECT_EQ(menuOnly.awakenings, 1);

  Load(kMenu);
  ASSERT_EQ(managers.size(), 2u);
  ASSERT_EQ(menus.size(), 2u);
  {
    World::Scope scope(world);
    EXPECT_EQ(LongLived::instance(), original);
    ASSERT_NE(MenuOnly::instance(), nullptr);
    EXPECT_EQ(&MenuOnly::instance()->gameObject(), menus[1].get());
  }
  EXPECT_EQ(menuOnly.awakenings, 2);  // the scene-only one was rebuilt
  world.Tick(0.1f);                   // the copy's own destroy was requested during the load
  EXPECT_TRUE(managers[0]);
  EXPECT_FALSE(managers[1]);
  EXPECT_EQ(world.Find("GameManager"), managers[0].get());
  EXPECT_EQ(longLived.awakenings, 1);
  EXPECT_EQ(longLived.instanceDestroys, 0);  // the copy going is not the instance going
  {
    World::Scope scope(world);
    EXPECT_EQ(LongLived::instance(), original);
  }
  EXPECT_GT(longLived.updates, 0);
  EXPECT_TRUE(longLived.alwaysSawItself);

  world.Destroy(*managers[0]);
  world.Tick(0.1f);
  EXPECT_FALSE(managers[0]);
  EXPECT_EQ(longLived.instanceDestroys, 1);
  World::Scope scope(world);
  EXPECT_EQ(LongLived::instance(), nullptr);
}

TEST_F(SingleInstanceAcrossLoads, NewInstanceTakesOverOnceTheOldOneIsGone) {
  Load(kMenu);
  world.Destroy(*managers[0]);
  Load(kMenu);  // the destroy runs before the load in the same frame
  ASSERT_EQ(managers.size(), 2u);
  EXPECT_FALSE(managers[0]);
  EXPECT_TRUE(managers[1]);
  EXPECT_EQ(longLived.awakenings, 2);
  World::Scope scope(world);
  ASSERT_NE(LongLived::instance(), nullptr);
  EXPECT_EQ(&LongLived::instance()->gameObject(), managers[1].get());
}

TEST(SingleInstance, InstanceIsNullWithoutACurrentWorld) {
  Tally tally;
  World world;
  world.CreateGameObject("GameManager").AddComponent<LongLived>(tally);
  EXPECT_EQ(World::Current(), nullptr);
  EXPECT_EQ(LongLived::instance(), nullptr);
  World::Scope scope(world);
  EXPECT_NE(LongLived::instance(), nullptr);
}

// ----- Two phones in one process -----

TEST(TwoWorlds, EachWorldHasItsOwnInstanceClockSchedulerInboxAndLog) {
  Tally tallyA;
  Tally tallyB;
  engine::WorldOptions phoneA;
  phoneA.deviceId = "phone-a";
  engine::WorldOptions phoneB;
  phoneB.deviceId = "phone-b";
  phoneB.seed = 2;
  World a(phoneA);
  World b(phoneB);
  LongLived& inA = a.CreateGameObject("GameManager").AddComponent<LongLived>(tallyA);
  LongLived& inB = b.CreateGameObject("GameManager").AddComponent<LongLived>(tallyB);
  EXPECT_EQ(tallyA.awakenings, 1);
  EXPECT_EQ(tallyB.awakenings, 1);  // not a duplicate of the other phone's
  {
    World::Scope sa(a);
    EXPECT_EQ(LongLived::instance(), &inA);
    {
      World::Scope sb(b);
      EXPECT_EQ(LongLived::instance(), &inB);
    }
    EXPECT_EQ(LongLived::instance(), &inA);
  }

  std::vector<std::string> delivered;
  b.inbox().Post([&] { delivered.push_back("b"); });
  inB.Invoke("Missing", 0.0f);  // a log line in b only
  for (int i = 0; i < 3; ++i) a.Tick(0.1f);

  EXPECT_EQ(a.FrameCount(), 3u);
  EXPECT_EQ(b.FrameCount(), 0u);
  EXPECT_DOUBLE_EQ(b.Time(), 0.0);
  EXPECT_EQ(tallyA.updates, 3);
  EXPECT_EQ(tallyB.updates, 0);
  EXPECT_TRUE(delivered.empty());
  EXPECT_FALSE(a.log().Contains("Trying to Invoke method: LongLived.Missing couldn't be called."));
  EXPECT_TRUE(b.log().Contains("Trying to Invoke method: LongLived.Missing couldn't be called."));

  // Stepped in lock-step, each frame resolves the instance of the World being ticked.
  for (int i = 0; i < 3; ++i) {
    a.Tick(0.1f);
    b.Tick(0.1f);
  }
  EXPECT_THAT(delivered, ElementsAre("b"));
  EXPECT_EQ(tallyA.updates, 6);
  EXPECT_EQ(tallyB.updates, 3);
  EXPECT_TRUE(tallyA.alwaysSawItself);
  EXPECT_TRUE(tallyB.alwaysSawItself);
  EXPECT_EQ(World::Current(), nullptr);

  a.Destroy(inA.gameObject());
  a.Tick(0.1f);
  World::Scope sb(b);
  EXPECT_EQ(LongLived::instance(), &inB);
}

// A World ticked from inside another World's frame (a harness driving a bot from a
// component) hands the current World back when it returns.
TEST(TwoWorlds, TickingOneWorldInsideAnotherRestoresTheOuterWorld) {
  Tally tallyA;
  Tally tallyB;
  World a;
  World b;
  a.CreateGameObject("GameManager").AddComponent<LongLived>(tallyA);
  b.CreateGameObject("GameManager").AddComponent<LongLived>(tallyB);
  World* seenAfterInnerTick = nullptr;
  a.inbox().Post([&] {
    b.Tick(0.1f);
    seenAfterInnerTick = World::Current();
  });
  a.Tick(0.1f);
  EXPECT_EQ(seenAfterInnerTick, &a);
  EXPECT_EQ(tallyA.updates, 1);
  EXPECT_EQ(tallyB.updates, 1);
  EXPECT_TRUE(tallyA.alwaysSawItself);
  EXPECT_TRUE(tallyB.alwaysSawItself);
}

}  // namespace
}  // namespace dustup::engine_test
