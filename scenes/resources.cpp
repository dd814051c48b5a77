#include <algorithm>

#include "common/item_records.h"
#include "duel/gun_effects_and_sounds.h"
#include "duel/self_destruct.h"
#include "duel/weapon_firing_attributes.h"
#include "duel_net/disable_rigidbodies.h"
#include "duel_net/players_values_sync.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/rigidbody.h"
#include "scenes/scene_builder.h"
#include "scenes/scenes.h"
#include "shop/character_parts_manager.h"
#include "shop/customization_item.h"
#include "shop/spin_logic.h"

namespace dustup::scenes {

namespace {

using engine::Vector3;

// One body part of a character: a collider the shots can hit, tagged "Target", and a
// rigid body that the animation drives until the character falls as a ragdoll. Names
// tell the head and neck apart, which count as head shots.
struct BodyPart {
  const char* name;
  Vector3 position;  // of its centre, from the character's feet
  enum class Shape { Box, Sphere, Capsule } shape;
  Vector3 size;  // box: full extent; sphere: x radius; capsule: x radius, y height
};

const BodyPart kBodyParts[] = {
    {"Hips", {0.0f, 1.0f, 0.0f}, BodyPart::Shape::Box, {0.36f, 0.2f, 0.24f}},
    {"Spine", {0.0f, 1.2f, 0.0f}, BodyPart::Shape::Box, {0.34f, 0.22f, 0.22f}},
    {"Chest", {0.0f, 1.41f, 0.0f}, BodyPart::Shape::Box, {0.42f, 0.22f, 0.26f}},
    {"Neck", {0.0f, 1.58f, 0.0f}, BodyPart::Shape::Capsule, {0.06f, 0.14f, 0.0f}},
    {"Head", {0.0f, 1.74f, 0.0f}, BodyPart::Shape::Sphere, {0.12f, 0.0f, 0.0f}},
    {"LeftUpperArm", {-0.28f, 1.36f, 0.0f}, BodyPart::Shape::Capsule, {0.06f, 0.3f, 0.0f}},
    {"LeftLowerArm", {-0.28f, 1.08f, 0.0f}, BodyPart::Shape::Capsule, {0.05f, 0.28f, 0.0f}},
    {"RightUpperArm", {0.28f, 1.36f, 0.0f}, BodyPart::Shape::Capsule, {0.06f, 0.3f, 0.0f}},
    {"RightLowerArm", {0.28f, 1.08f, 0.0f}, BodyPart::Shape::Capsule, {0.05f, 0.28f, 0.0f}},
    {"LeftUpperLeg", {-0.1f, 0.7f, 0.0f}, BodyPart::Shape::Capsule, {0.08f, 0.42f, 0.0f}},
    {"LeftLowerLeg", {-0.1f, 0.26f, 0.0f}, BodyPart::Shape::Capsule, {0.07f, 0.46f, 0.0f}},
    {"RightUpperLeg", {0.1f, 0.7f, 0.0f}, BodyPart::Shape::Capsule, {0.08f, 0.42f, 0.0f}},
    {"RightLowerLeg", {0.1f, 0.26f, 0.0f}, BodyPart::Shape::Capsule, {0.07f, 0.46f, 0.0f}},
};

void AddBodyPart(SceneBuilder& b, const BodyPart& part, engine::GameObject& root) {
  engine::GameObject& object = b.At(part.name, part.position, Vector3(0.0f), &root);
  object.SetTag("Target");
  switch (part.shape) {
    case BodyPart::Shape::Box: object.AddComponent<engine::BoxCollider>().size = part.size; break;
    case BodyPart::Shape::Sphere: object.AddComponent<engine::SphereCollider>().radius = part.size.x; break;
    case BodyPart::Shape::Capsule: {
      auto& capsule = object.AddComponent<engine::CapsuleCollider>();
      capsule.radius = part.size.x;
      capsule.height = part.size.y;
      break;
    }
  }
  object.AddComponent<engine::Rigidbody>().isKinematic = true;
}

// The clothing models of each body, named with the item ids of the shipped catalog's
// parts; the first of each slot is what a new player wears.
struct Wardrobe {
  std::vector<std::string> hats, heads, shirts, pants, boots;
};

const Wardrobe kMaleWardrobe{
    {"Male_Hat_None", "Male_Hat_Cowboy", "Male_Hat_Bowler", "Male_Hat_Sheriff"},
    {"Male_Head_Normal", "Male_Head_Bearded", "Male_Head_Scarred"},
    {"Male_Shirt_Black", "Male_Shirt_Plaid", "Male_Shirt_Vest", "Male_Shirt_Duster"},
    {"Male_Pants_Green", "Male_Pants_Denim", "Male_Pants_Chaps", "Male_Pants_Leather"},
    {"Male_Boots_Navy", "Male_Boots_Brown", "Male_Boots_Spurs", "Male_Boots_Snakeskin"}};
const Wardrobe kFemaleWardrobe{
    {"Female_Hat_None", "Female_Hat_Sunhat", "Female_Hat_Cowgirl", "Female_Hat_Feather"},
    {"Female_Head_Normal", "Female_Head_Freckled", "Female_Head_Painted"},
    {"Female_Shirt_White", "Female_Shirt_Blouse", "Female_Shirt_Corset", "Female_Shirt_Poncho"},
    {"Female_Pants_Blue", "Female_Pants_Skirt", "Female_Pants_Riding", "Female_Pants_Leather"},
    {"Female_Boots_Brown", "Female_Boots_Laced", "Female_Boots_Spurs", "Female_Boots_Snakeskin"}};

// The clothing of one body: a model per part of each slot under the body, the slot's
// first shown, and the camera spots of the customization views, relative to the body.
void AddWardrobe(SceneBuilder& b, engine::GameObject& root, item_records::CutomizaionGender gender) {
  const Wardrobe& wardrobe = gender == item_records::CutomizaionGender::Female ? kFemaleWardrobe : kMaleWardrobe;
  auto& parts = root.AddComponent<CharacterPartsManager>();
  parts.ThisGender = gender;
  engine::GameObject& clothes = b.Object("Clothes", &root);
  auto slot = [&](const std::vector<std::string>& ids, std::vector<engine::Ref<engine::GameObject>>& models) {
    for (std::size_t i = 0; i < ids.size(); ++i) models.push_back(b.Object(ids[i], &clothes, i == 0).ref());
  };
  slot(wardrobe.hats, parts.Hats);
  slot(wardrobe.heads, parts.Heads);
  slot(wardrobe.shirts, parts.Shirts);
  slot(wardrobe.pants, parts.Pants);
  slot(wardrobe.boots, parts.Boots);
  parts.CameraHatPos = b.At("CameraHatPos", {0.0f, 1.9f, 1.0f}, {10.0f, 180.0f, 0.0f}, &root).ref();
  parts.CameraHeadPos = b.At("CameraHeadPos", {0.0f, 1.75f, 0.8f}, {0.0f, 180.0f, 0.0f}, &root).ref();
  parts.CameraShirtPos = b.At("CameraShirtPos", {0.0f, 1.35f, 1.2f}, {0.0f, 180.0f, 0.0f}, &root).ref();
  parts.CameraPantsPos = b.At("CameraPantsPos", {0.0f, 0.8f, 1.3f}, {0.0f, 180.0f, 0.0f}, &root).ref();
  parts.CameraBootsPos = b.At("CameraBootsPos", {0.0f, 0.3f, 1.1f}, {15.0f, 180.0f, 0.0f}, &root).ref();
}

// A character model: the body parts, the gun's holster and hand points, and an
// animator with the duel's triggers.
engine::GameObject& BuildCharacter(SceneBuilder& b, const std::string& name, engine::GameObject* parent) {
  engine::GameObject& root = b.Object(name, parent);
  // In the showroom a drag orbits the camera round the character.
  root.AddComponent<SpinLogic>().IsRotateAroundThis = true;
  auto& animator = root.AddComponent<engine::Animator>();
  animator.clips["Idle"] = {"Idle", 1.0f, true, {}};
  animator.clips["MenuIdle"] = {"MenuIdle", 1.0f, true, {}};
  animator.clips["Draw"] = {"Draw", 0.4f, false, {}};
  animator.clips["Fire"] = {"Fire", 0.3f, false, {}};
  animator.clips["Hit"] = {"Hit", 0.3f, false, {}};
  animator.triggerClips = {{"Draw", "Draw"}, {"Fire", "Fire"}, {"Hit", "Hit"}};
  animator.defaultClip = "Idle";
  engine::GameObject& holster = b.At("WeaponHolster", {0.2f, 0.9f, 0.0f}, Vector3(0.0f), &root);
  engine::GameObject& hand = b.At("WeaponHand", {0.3f, 1.2f, 0.3f}, Vector3(0.0f), &root);
  auto& ragdoll = root.AddComponent<DisableRigidbodies>();
  ragdoll.WeaponHolster = holster.ref();
  ragdoll.WeaponHand = hand.ref();
  ragdoll.CharacterAnimator = RefOf(animator);
  ragdoll.MenuAnimationController = "MenuIdle";
  for (const BodyPart& part : kBodyParts) AddBodyPart(b, part, root);
  return root;
}

// A body of one gender, dressed by its parts manager.
engine::GameObject& BuildBody(SceneBuilder& b, const std::string& name, engine::GameObject* parent,
                              item_records::CutomizaionGender gender) {
  engine::GameObject& root = BuildCharacter(b, name, parent);
  AddWardrobe(b, root, gender);
  return root;
}

// The first-person rig: the gun in the hand and the one in the holster. The camera
// belongs to the scene, which stands it where the local fighter's eyes are.
void BuildFirstPersonRig(SceneBuilder& b, PlayersValuesSync& sync, engine::GameObject& root) {
  engine::GameObject& rig = b.Object("FPSRig", &root);
  sync.LocalPlayer = rig.ref();
  sync.FPSWeapon = b.At("FPSWeapon", {0.25f, 1.4f, 0.5f}, Vector3(0.0f), &rig).ref();
  sync.LocalWeaponHolster = b.At("LocalWeaponHolster", {0.2f, 0.9f, 0.0f}, Vector3(0.0f), &rig).ref();
}

void BuildWorldCanvas(SceneBuilder& b, PlayersValuesSync& sync, engine::GameObject& root) {
  engine::GameObject& canvas = b.Object("WorldCanvas", &root);
  sync.WorldCanvas = canvas.ref();
  engine::Button& ready = b.Button("ReadyButton", &canvas);
  auto avatar = sync.RefTo<PlayersValuesSync>();
  ready.AddListener([avatar]() {
    if (avatar) avatar->PlayerIsReady();
  });
  sync.ReadyButton = ready.gameObject().ref();
  sync.EnglishText = b.Label("ReadyEnglishText", "Ready", &canvas).gameObject().ref();
  sync.ArabicText = b.Label("ReadyArabicText", "جاهز", &canvas, false).gameObject().ref();
}

engine::GameObject& BuildAvatar(engine::World& world, const std::string& name, item_records::CutomizaionGender gender) {
  SceneBuilder b(world);
  engine::GameObject& root = b.Object(name);
  auto& sync = root.AddComponent<PlayersValuesSync>();
  BuildFirstPersonRig(b, sync, root);
  BuildWorldCanvas(b, sync, root);
  engine::GameObject& character = BuildBody(b, "Character", &root, gender);
  sync.OpponentPlayer = character.ref();
  sync.OpponentAnimator = character.GetComponentRef<engine::Animator>();
  auto* points = character.GetComponent<DisableRigidbodies>();
  sync.OpponentWeaponHolster = points->WeaponHolster;
  sync.OpponentWeaponHand = points->WeaponHand;
  sync.RagdollTransformReference = b.Object("RagdollTransformReference", &root).ref();
  // Left and right as the fighter facing this avatar sees them: an opponent's avatar
  // stands turned towards the viewer, and its strafing step, applied in the character's
  // own axes, walks a Left strafe towards the viewer's right.
  sync.StrafingLeftEndPoint = b.At("StrafingLeftEndPoint", {3.0f, 0.0f, 0.0f}, Vector3(0.0f), &root).ref();
  sync.StrafingRightEndPoint = b.At("StrafingRightEndPoint", {-3.0f, 0.0f, 0.0f}, Vector3(0.0f), &root).ref();
  sync.StrafSpeed = 1.5f;
  return root;
}

// A gun model: its muzzle, the firing animation and the muzzle flash with its bang.
engine::GameObject& BuildGun(engine::World& world, const std::string& id) {
  SceneBuilder b(world);
  engine::GameObject& gun = b.Object(id);
  auto& animator = gun.AddComponent<engine::Animator>();
  animator.clips["Shoot"] = {"Shoot", 0.25f, false, {}};
  animator.triggerClips = {{"Shoot", "Shoot"}};
  gun.AddComponent<engine::AudioSource>();
  engine::GameObject& muzzle = b.At("Muzzle", {0.0f, 0.05f, 0.3f}, Vector3(0.0f), &gun);
  auto& effects = gun.AddComponent<GunEffectsAndSounds>();
  effects.ParticlePos = muzzle.ref();
  effects.FiringParticleSystem = world.resources().Load(kMuzzleFlashEffect);
  effects.FiringSound = "GunShot";
  gun.AddComponent<WeaponFiringAttributes>().GunFire = effects.FiringParticleSystem;
  // On the showroom's stand a drag turns the gun; anywhere else it does nothing.
  gun.AddComponent<SpinLogic>().IsRotateAroundThis = false;
  return gun;
}

// One entry of the customization lists: a tap tries the item on; the rest shows its icon,
// figure, price or state.
engine::GameObject& BuildEntry(engine::World& world, bool gun) {
  SceneBuilder b(world);
  engine::GameObject& entry = b.Object(gun ? "CustomizationGunEntry" : "CustomizationPartEntry");
  auto& item = entry.AddComponent<CustomizationItem>();
  auto itemRef = RefOf(item);
  entry.AddComponent<engine::Button>().AddListener([itemRef] {
    if (itemRef) itemRef->ShowItem();
  });
  item.ItemImage = RefOf(b.Picture("ItemImage", &entry));
  item.SilverPriceText = RefOf(b.Label("EntrySilverPriceText", "", &entry));
  item.GoldPriceText = RefOf(b.Label("EntryGoldPriceText", "", &entry));
  item.HealthAmountText = RefOf(b.Label("EntryHealthAmountText", "", &entry));
  auto mark = [&](const std::string& name) { return b.Object(name, &entry, false).ref(); };
  item.PurchaseSilverButton = mark("EntryPurchaseSilverButton");
  item.PurchaseGoldButton = mark("EntryPurchaseGoldButton");
  item.SelectButton = mark("EntrySelectButton");
  item.SelectedButton = mark("EntrySelectedButton");
  item.SelectedOutline = mark("EntrySelectedOutline");
  item.DifferenceObject = mark("EntryDifferenceObject");
  item.GreenSquare = mark("EntryGreenSquare");
  return entry;
}

// The icons of the shipped catalog's guns and parts.
void RegisterIcons(engine::Resources& r, const std::vector<std::string>& gunIds) {
  auto icon = [&r](const std::string& path) {
    r.Register(path, [path](engine::World& w) -> engine::GameObject& { return w.CreateGameObject(path); });
  };
  for (const auto& id : gunIds) icon(item_records::GunIconResourcePath(id));
  for (const auto* wardrobe : {&kMaleWardrobe, &kFemaleWardrobe}) {
    const std::string folder = wardrobe == &kMaleWardrobe ? "ItemIcons/Male/" : "ItemIcons/Female/";
    for (const auto* slot : {&wardrobe->hats, &wardrobe->heads, &wardrobe->shirts, &wardrobe->pants, &wardrobe->boots}) {
      for (const auto& id : *slot) icon(folder + id);
    }
  }
}

// A short-lived effect: it removes itself after a moment.
void RegisterEffect(engine::Resources& r, const std::string& path) {
  const std::string name = path.substr(path.find('/') + 1);
  r.Register(path, [name](engine::World& w) -> engine::GameObject& {
    engine::GameObject& effect = w.CreateGameObject(name);
    effect.AddComponent<SelfDestruct>();
    return effect;
  });
}

}  // namespace

void RegisterResources(engine::World& world, const SceneSettings& settings) {
  engine::Resources& r = world.resources();
  for (const char* path : {kMuzzleFlashEffect, kBloodHitEffect, kCensoredHitEffect, kSandHitEffect}) {
    RegisterEffect(r, path);
  }
  for (const char* gender : {"Male", "Female"}) {
    const std::string g = gender;
    const auto body = item_records::ParseGender(g);
    r.Register("NetworkCharacters/NetworkPlayer_" + g + "Character", [g, body](engine::World& w) -> engine::GameObject& {
      return BuildAvatar(w, "NetworkPlayer_" + g + "Character", body);
    });
    r.Register("characters/" + g + "Character", [g, body](engine::World& w) -> engine::GameObject& {
      SceneBuilder b(w);
      return BuildBody(b, g + "Character", nullptr, body);
    });
  }
  r.Register(kCustomizationPartEntry, [](engine::World& w) -> engine::GameObject& { return BuildEntry(w, false); });
  r.Register(kCustomizationGunEntry, [](engine::World& w) -> engine::GameObject& { return BuildEntry(w, true); });
  // The models of the shipped title's catalog items; the scene's own guns may add more.
  std::vector<std::string> gunIds = settings.gunIds;
  for (const char* id : {"gun_rsilver", "gun_navy", "gun_peacemaker", "gun_schofield", "gun_goldeagle"}) {
    if (std::find(gunIds.begin(), gunIds.end(), id) == gunIds.end()) gunIds.emplace_back(id);
  }
  RegisterIcons(r, gunIds);
  for (const std::string& id : gunIds) {
    r.Register(item_records::GunResourcePath(id), [id](engine::World& w) -> engine::GameObject& { return BuildGun(w, id); });
  }
  for (const char* id : {"character_mustachebrown", "character_blackhat", "character_outlaw", "character_sheriff"}) {
    const std::string name = id;
    r.Register(item_records::CharacterResourcePath(name), [name](engine::World& w) -> engine::GameObject& {
      SceneBuilder b(w);
      return BuildCharacter(b, name, nullptr);
    });
  }
}

}  // namespace dustup::scenes
