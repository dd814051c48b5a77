#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/engine/collider.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"
#include "tests/platform/engine/probe.h"

namespace dustup::engine_test {
namespace {

using engine::GameObject;
using engine::Vector3;
using engine::World;

// The World keeps what frames look up (world poses, objects by name and tag, components
// by class); each case reads once so something is kept, changes the scene, reads again.

TEST(KeptPose, FollowsEveryAncestorThatMovesAfterItWasRead) {
  World world;
  GameObject& grand = world.CreateGameObject("Grand");
  GameObject& parent = world.CreateGameObject("Parent", &grand);
  GameObject& child = world.CreateGameObject("Child", &parent);
  child.transform().SetLocalPosition({0.0f, 0.0f, 1.0f});
  EXPECT_EQ(child.transform().Position(), Vector3(0.0f, 0.0f, 1.0f));

  grand.transform().SetLocalPosition({10.0f, 0.0f, 0.0f});
  EXPECT_EQ(child.transform().Position(), Vector3(10.0f, 0.0f, 1.0f));
  grand.transform().SetLocalScale(Vector3(2.0f));
  EXPECT_EQ(child.transform().Position(), Vector3(10.0f, 0.0f, 2.0f));
  EXPECT_EQ(child.transform().LossyScale(), Vector3(2.0f));

  // Under a new parent that has itself moved since it was last read.
  GameObject& other = world.CreateGameObject("Other");
  EXPECT_EQ(other.transform().Position(), Vector3(0.0f));
  other.transform().SetLocalPosition({0.0f, 5.0f, 0.0f});
  child.transform().SetParent(&other.transform(), false);
  EXPECT_EQ(child.transform().Position(), Vector3(0.0f, 5.0f, 1.0f));

  // A parent destroyed leaves its child where its own local pose puts it.
  GameObject& kept = world.CreateGameObject("Kept", &parent);
  kept.transform().SetLocalPosition({1.0f, 0.0f, 0.0f});
  EXPECT_EQ(kept.transform().Position(), Vector3(12.0f, 0.0f, 0.0f));
  kept.transform().SetParent(nullptr, false);
  EXPECT_EQ(kept.transform().Position(), Vector3(1.0f, 0.0f, 0.0f));
}

TEST(KeptLookups, NamesTagsAndClassesSeeObjectsMadeRenamedAndGone) {
  Journal journal;  // outlives the World, whose end its probes still write down
  World world;
  EXPECT_EQ(world.Find("Sheriff"), nullptr);
  EXPECT_EQ(world.FindWithTag("Badge"), nullptr);
  EXPECT_EQ(world.FindObjectOfType<Probe>(), nullptr);

  GameObject& first = world.CreateGameObject("Deputy");
  first.SetName("Sheriff");
  first.SetTag("Badge");
  first.AddComponent<Probe>(journal, "first");
  EXPECT_EQ(world.Find("Sheriff"), &first);
  EXPECT_EQ(world.Find("Deputy"), nullptr);
  EXPECT_EQ(world.FindWithTag("Badge"), &first);
  EXPECT_EQ(world.FindObjectsOfType<Probe>().size(), 1u);

  // A second of each comes after the first, in creation order.
  GameObject& second = world.CreateGameObject("Sheriff");
  second.SetTag("Badge");
  second.AddComponent<Probe>(journal, "second");
  EXPECT_EQ(world.FindGameObjectsWithTag("Badge"), (std::vector<GameObject*>{&first, &second}));
  EXPECT_EQ(world.FindObjectsOfType<Probe>().size(), 2u);

  // Inactive, untagged or destroyed objects drop out of the answers.
  first.SetActive(false);
  EXPECT_EQ(world.Find("Sheriff"), &second);
  EXPECT_EQ(world.FindObjectOfType<Probe>(), &*second.GetComponentRef<Probe>());
  first.SetActive(true);
  first.SetTag("Untagged");
  EXPECT_EQ(world.FindWithTag("Badge"), &second);
  world.Destroy(second);
  world.Tick(0.1f);
  EXPECT_EQ(world.Find("Sheriff"), &first);
  EXPECT_EQ(world.FindWithTag("Badge"), nullptr);
  EXPECT_EQ(world.FindObjectsOfType<Probe>().size(), 1u);
}

TEST(KeptLookups, TheMainCameraIsTheFirstTaggedActiveOne) {
  World world;
  EXPECT_EQ(engine::Camera::Main(world), nullptr);
  GameObject& a = world.CreateGameObject("A");
  auto& first = a.AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(world), nullptr) << "not tagged yet";
  a.SetTag("MainCamera");
  GameObject& b = world.CreateGameObject("B");
  b.SetTag("MainCamera");
  auto& second = b.AddComponent<engine::Camera>();
  EXPECT_EQ(engine::Camera::Main(world), &first);
  first.SetEnabled(false);
  EXPECT_EQ(engine::Camera::Main(world), &second);
}

TEST(KeptLookups, AComponentEnabledLaterStillStartsAndUpdates) {
  Journal journal;  // outlives the World, whose end its probes still write down
  World world;
  GameObject& o = world.CreateGameObject("Late");
  auto& probe = o.AddComponent<Probe>(journal, "p");
  probe.SetEnabled(false);
  world.Tick(0.1f);
  world.Tick(0.1f);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.Start"), 0);
  probe.SetEnabled(true);
  world.Tick(0.1f);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.Start"), 1);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "p.Update"), 1);
}

}  // namespace
}  // namespace dustup::engine_test
