#include "duel_net/disable_rigidbodies.h"
#include "duel_net/players_values_sync.h"
#include "platform/engine/rigidbody.h"
#include "scenes/scene_builder.h"
#include "scenes/scenes.h"
#include "shop/item_records.h"

namespace dustup::scenes {

namespace {

// A character model: body, the gun's holster and hand points, an animator, and
// rigid bodies for the ragdoll.
engine::GameObject& BuildCharacter(SceneBuilder& b, const std::string& name, engine::GameObject* parent) {
  engine::GameObject& root = b.Object(name, parent);
  auto& animator = root.AddComponent<engine::Animator>();
  animator.clips["Idle"] = {"Idle", 1.0f, true, {}};
  animator.clips["MenuIdle"] = {"MenuIdle", 1.0f, true, {}};
  animator.defaultClip = "Idle";
  engine::GameObject& holster = b.At("WeaponHolster", {0.2f, 0.9f, 0.0f}, engine::Vector3(0.0f), &root);
  engine::GameObject& hand = b.At("WeaponHand", {0.3f, 1.2f, 0.3f}, engine::Vector3(0.0f), &root);
  auto& ragdoll = root.AddComponent<DisableRigidbodies>();
  ragdoll.WeaponHolster = holster.ref();
  ragdoll.WeaponHand = hand.ref();
  ragdoll.CharacterAnimator = RefOf(animator);
  ragdoll.MenuAnimationController = "MenuIdle";
  engine::GameObject& body = b.At("Body", {0.0f, 1.0f, 0.0f}, engine::Vector3(0.0f), &root);
  body.AddComponent<engine::Rigidbody>().isKinematic = true;
  return root;
}

engine::GameObject& BuildAvatar(engine::World& world, const std::string& name) {
  SceneBuilder b(world);
  engine::GameObject& root = b.Object(name);
  auto& sync = root.AddComponent<PlayersValuesSync>();
  engine::GameObject& rig = b.Object("FPSRig", &root);
  sync.LocalPlayer = rig.ref();
  sync.FPSWeapon = b.At("FPSWeapon", {0.25f, 1.4f, 0.5f}, engine::Vector3(0.0f), &rig).ref();
  sync.LocalWeaponHolster = b.At("LocalWeaponHolster", {0.2f, 0.9f, 0.0f}, engine::Vector3(0.0f), &rig).ref();
  engine::GameObject& canvas = b.Object("WorldCanvas", &root);
  sync.WorldCanvas = canvas.ref();
  sync.ReadyButton = b.Button("ReadyButton", &canvas).gameObject().ref();
  engine::GameObject& character = BuildCharacter(b, "Character", &root);
  sync.OpponentPlayer = character.ref();
  sync.OpponentAnimator = character.GetComponentRef<engine::Animator>();
  auto* points = character.GetComponent<DisableRigidbodies>();
  sync.OpponentWeaponHolster = points->WeaponHolster;
  sync.OpponentWeaponHand = points->WeaponHand;
  sync.StrafingLeftEndPoint = b.At("StrafingLeftEndPoint", {-3.0f, 0.0f, 0.0f}, engine::Vector3(0.0f), &root).ref();
  sync.StrafingRightEndPoint = b.At("StrafingRightEndPoint", {3.0f, 0.0f, 0.0f}, engine::Vector3(0.0f), &root).ref();
  sync.StrafSpeed = 1.5f;
  return root;
}

engine::GameObject& BuildGun(engine::World& world, const std::string& id) {
  SceneBuilder b(world);
  engine::GameObject& gun = b.Object(id);
  b.At("Muzzle", {0.0f, 0.05f, 0.3f}, engine::Vector3(0.0f), &gun);
  return gun;
}

}  // namespace

void RegisterResources(engine::World& world, const SceneSettings& settings) {
  engine::Resources& r = world.resources();
  for (const char* gender : {"Male", "Female"}) {
    const std::string g = gender;
    r.Register("NetworkCharacters/NetworkPlayer_" + g + "Character",
               [g](engine::World& w) -> engine::GameObject& { return BuildAvatar(w, "NetworkPlayer_" + g + "Character"); });
    r.Register("characters/" + g + "Character", [g](engine::World& w) -> engine::GameObject& {
      SceneBuilder b(w);
      return BuildCharacter(b, g + "Character", nullptr);
    });
  }
  for (const std::string& id : settings.gunIds) {
    r.Register(item_records::GunResourcePath(id), [id](engine::World& w) -> engine::GameObject& { return BuildGun(w, id); });
  }
}

}  // namespace dustup::scenes
