#include "app/dustup/window/scene_renderer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "duel/gun_effects_and_sounds.h"
#include "duel/self_destruct.h"
#include "duel_net/participants_data.h"
#include "platform/engine/collider.h"
#include "platform/engine/ui.h"
#include "scenes/scene_settings.h"

namespace dustup::app::window {

namespace {

const glm::vec4 kSand{0.86f, 0.72f, 0.48f, 1.0f};
const glm::vec4 kProp{0.55f, 0.45f, 0.35f, 1.0f};

// ItemColor compares these with a lower-cased word, so a name added here must be lower case. The
// 16 has to match the number of entries: a larger number would leave entries with an empty name,
// which an id ending in an underscore would match.
constexpr std::array<std::pair<std::string_view, glm::vec3>, 16> kColorWords{{
    {"black", {0.12f, 0.12f, 0.13f}}, {"white", {0.92f, 0.92f, 0.9f}},  {"green", {0.25f, 0.45f, 0.22f}},
    {"blue", {0.2f, 0.35f, 0.7f}},    {"navy", {0.12f, 0.16f, 0.36f}},  {"brown", {0.42f, 0.26f, 0.14f}},
    {"red", {0.7f, 0.15f, 0.12f}},    {"grey", {0.5f, 0.5f, 0.5f}},     {"gray", {0.5f, 0.5f, 0.5f}},
    {"yellow", {0.85f, 0.75f, 0.2f}}, {"beige", {0.8f, 0.72f, 0.55f}},  {"purple", {0.45f, 0.22f, 0.5f}},
    {"orange", {0.85f, 0.45f, 0.15f}}, {"gold", {0.85f, 0.68f, 0.2f}},  {"silver", {0.72f, 0.74f, 0.78f}},
    {"tan", {0.7f, 0.55f, 0.38f}},
}};

// The lambda takes an unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold.
std::string Lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

struct EffectLook {
  std::string_view name;
  glm::vec4 color;
  float radius;
};

// Looks by the exact name of the effect's object; an effect not listed here is drawn as a muzzle
// flash by DrawEffects.
const EffectLook kEffectLooks[] = {{"BloodHit", {0.7f, 0.02f, 0.02f, 0.95f}, 0.12f},
                                   {"CensoredHit", {0.95f, 0.95f, 1.0f, 0.9f}, 0.12f},
                                   {"SandHit", {0.75f, 0.6f, 0.4f, 0.8f}, 0.18f}};

// Scale applies first, then rotation, then translation, so offsets multiplied on afterwards are in
// the object's own axes and units.
glm::mat4 WorldMatrix(const engine::Transform& t) {
  glm::mat4 m = glm::translate(glm::mat4(1.0f), t.Position());
  m *= glm::mat4_cast(t.Rotation());
  return glm::scale(m, t.LossyScale());
}

// A slot with no item, or an item whose name ends in no known colour, keeps the default of
// OutfitColors. A hat whose id contains "none" in any case counts as a bare head.
OutfitColors ColorsOf(const Participant& p) {
  OutfitColors c;
  if (p.Shirt) c.shirt = ItemColor(p.Shirt->itemID, c.shirt);
  if (p.Pants) c.pants = ItemColor(p.Pants->itemID, c.pants);
  if (p.Boots) c.boots = ItemColor(p.Boots->itemID, c.boots);
  if (p.Hat && Lower(p.Hat->itemID).find("none") == std::string::npos) {
    c.hasHat = true;
    c.hat = ItemColor(p.Hat->itemID, c.hat);
  }
  return c;
}

// The fighter on screen: in the duel the opponent (the local fighter sees through its
// own eyes), in the menu's showroom the player.
OutfitColors OutfitOnScreen(engine::World& world) {
  // Without participants the default outfit is used, which has no hat.
  const ParticipantsData* participants = ParticipantsData::instance();
  if (!participants) return {};
  return ColorsOf(world.ActiveSceneIndex() == scenes::kGameSceneIndex ? participants->OpponentPlayer
                                                                       : participants->LocalPlayer);
}

// Matches by name, so "LeftUpperLeg" gets the trousers' colour and "LeftLowerLeg" the boots'.
// Whatever no test catches, arms and chest included, wears the shirt.
glm::vec3 PartColor(const std::string& part, const OutfitColors& outfit) {
  if (part == "Head" || part == "Neck") return outfit.skin;
  if (part == "Hips" || part.find("UpperLeg") != std::string::npos) return outfit.pants;
  if (part.find("LowerLeg") != std::string::npos) return outfit.boots;
  return outfit.shirt;
}

// The tag decides first; only "Target" objects are taken for body parts and coloured by their
// name.
glm::vec4 ColliderColor(const engine::Collider& collider, const OutfitColors& outfit) {
  const engine::GameObject& object = collider.gameObject();
  if (object.CompareTag("Sand")) return kSand;
  if (object.CompareTag("Target")) return glm::vec4(PartColor(object.name(), outfit), 1.0f);
  return kProp;
}

void DrawCapsule(const GlMeshes& meshes, const glm::mat4& vp, const glm::mat4& base,
                 const engine::CapsuleCollider& capsule, const glm::vec4& color) {
  // The capsule's axis onto y, then a cylinder between two half-spheres.
  glm::mat4 m = glm::translate(base, capsule.center);
  // Direction 0 is the x axis and 2 the z axis; 1 is already y and needs no turn. The sign of the
  // turn does not matter, as a capsule is the same from both ends.
  if (capsule.direction == 0) m = glm::rotate(m, glm::radians(90.0f), {0.0f, 0.0f, 1.0f});
  if (capsule.direction == 2) m = glm::rotate(m, glm::radians(90.0f), {1.0f, 0.0f, 0.0f});
  const float r = capsule.radius;
  // The height includes both round ends: height 2 with radius 0.5 leaves a cylinder of 1 with the
  // end spheres centred 0.5 above and below the middle. A height under two radii gives 0, and the
  // spheres fall together into one.
  const float body = std::max(capsule.height - 2.0f * r, 0.0f);
  meshes.Draw(meshes.cylinder(), vp, glm::scale(m, {r, body, r}), color, GlMeshes::Mode::Lit);
  for (float end : {-0.5f, 0.5f}) {
    // The cap is placed from the unscaled m, since the cylinder's stretch along y would flatten
    // the sphere.
    const glm::mat4 cap = glm::scale(glm::translate(m, {0.0f, end * body, 0.0f}), glm::vec3(r));
    meshes.Draw(meshes.sphere(), vp, cap, color, GlMeshes::Mode::Lit);
  }
}

// `head` must already be moved to the centre of the head's sphere. Every size is a multiple of its
// radius, so the hat grows with the head.
void DrawHat(const GlMeshes& meshes, const glm::mat4& vp, const glm::mat4& head, float radius,
             const glm::vec3& color) {
  const glm::vec4 c(color, 1.0f);
  const glm::mat4 brim = glm::scale(glm::translate(head, {0.0f, radius * 0.55f, 0.0f}), {radius * 2.1f, radius * 0.12f, radius * 2.1f});
  // The crown is 0.8 radii tall around 0.95, so it starts at 0.55, the middle of the brim, and
  // leaves no gap.
  const glm::mat4 crown = glm::scale(glm::translate(head, {0.0f, radius * 0.95f, 0.0f}), {radius * 1.1f, radius * 0.8f, radius * 1.1f});
  meshes.Draw(meshes.cylinder(), vp, brim, c, GlMeshes::Mode::Lit);
  meshes.Draw(meshes.cylinder(), vp, crown, c, GlMeshes::Mode::Lit);
}

}  // namespace

const engine::Camera* ViewCamera(engine::World& world) {
  const engine::Camera* best = nullptr;
  float bestFacing = -2.0f;
  const std::vector<engine::GameObject*> targets = world.FindGameObjectsWithTag("Target");
  for (engine::GameObject* o : world.FindGameObjectsWithTag("MainCamera")) {
    const auto* camera = o->GetComponent<engine::Camera>();
    if (!camera || !camera->isActiveAndEnabled()) continue;
    const engine::Vector3 eye = camera->transform().Position();
    const engine::Vector3 forward = camera->transform().Rotation() * engine::Vector3(0.0f, 0.0f, 1.0f);
    // How squarely it faces the nearest fighter's chest that is not its own.
    float facing = -1.0f;
    for (const engine::GameObject* part : targets) {
      if (part->name() != "Chest") continue;
      const engine::Vector3 to = part->transform().Position() - eye;
      if (glm::length(to) < 3.0f) continue;
      facing = std::max(facing, glm::dot(glm::normalize(to), forward));
    }
    if (!best || facing > bestFacing) {
      best = camera;
      bestFacing = facing;
    }
  }
  return best;
}

// Only the part after the last underscore counts, and it must equal a colour word:
// "Male_Shirt_Black" gives "black", while "Shirt_DarkBlue" gives the fallback. An id without an
// underscore is compared whole.
glm::vec3 ItemColor(const std::string& itemId, const glm::vec3& fallback) {
  const std::string id = Lower(itemId);
  const std::size_t last = id.rfind('_');
  // A view into `id`, which therefore has to be a named local that outlives the loop.
  const std::string_view word = last == std::string::npos ? std::string_view(id) : std::string_view(id).substr(last + 1);
  for (const auto& [name, color] : kColorWords) {
    if (word == name) return color;
  }
  return fallback;
}

void SceneRenderer::DrawColliders(engine::World& world, const glm::mat4& vp) {
  const OutfitColors outfit = OutfitOnScreen(world);
  for (engine::Collider* collider : world.FindObjectsOfType<engine::Collider>()) {
    engine::GameObject& object = collider->gameObject();
    // The draw target is a trigger the view looks at, never a thing seen.
    if (object.CompareTag("Draw")) continue;
    const glm::mat4 base = WorldMatrix(object.transform());
    const glm::vec4 color = ColliderColor(*collider, outfit);
    // A collider that is not a box, sphere or capsule draws nothing.
    if (auto* box = dynamic_cast<engine::BoxCollider*>(collider)) {
      meshes_.Draw(meshes_.cube(), vp, glm::scale(glm::translate(base, box->center), box->size), color, GlMeshes::Mode::Lit);
    } else if (auto* sphere = dynamic_cast<engine::SphereCollider*>(collider)) {
      const glm::mat4 m = glm::scale(glm::translate(base, sphere->center), glm::vec3(sphere->radius));
      meshes_.Draw(meshes_.sphere(), vp, m, color, GlMeshes::Mode::Lit);
      // The hat needs a sphere collider on an object named "Head"; a head of another shape goes
      // bare.
      if (outfit.hasHat && object.name() == "Head") DrawHat(meshes_, vp, glm::translate(base, sphere->center), sphere->radius, outfit.hat);
    } else if (auto* capsule = dynamic_cast<engine::CapsuleCollider*>(collider)) {
      DrawCapsule(meshes_, vp, base, *capsule, color);
    }
  }
}

void SceneRenderer::DrawGuns(engine::World& world, const glm::mat4& vp) {
  for (GunEffectsAndSounds* gun : world.FindObjectsOfType<GunEffectsAndSounds>()) {
    const std::string id = Lower(gun->gameObject().name());
    // Gold is tested before silver, so a name with both is gold; a name with neither gives dark
    // steel.
    const glm::vec4 metal = id.find("gold") != std::string::npos ? glm::vec4(0.85f, 0.68f, 0.2f, 1.0f)
                            : id.find("silver") != std::string::npos ? glm::vec4(0.72f, 0.74f, 0.78f, 1.0f)
                                                                     : glm::vec4(0.22f, 0.22f, 0.24f, 1.0f);
    const glm::mat4 base = WorldMatrix(gun->transform());
    // Three boxes in the gun's own space, with z along the barrel: this one is 0.3 long around
    // 0.12, so it reaches from -0.03 to 0.27.
    meshes_.Draw(meshes_.cube(), vp, glm::scale(glm::translate(base, {0.0f, 0.04f, 0.12f}), {0.045f, 0.05f, 0.3f}), metal,
                 GlMeshes::Mode::Lit);
    meshes_.Draw(meshes_.cube(), vp, glm::scale(glm::translate(base, {0.0f, 0.02f, 0.0f}), {0.06f, 0.07f, 0.08f}), metal,
                 GlMeshes::Mode::Lit);
    // The turn comes before the scale, so the grip tilts about its own centre without being
    // sheared by its uneven size.
    const glm::mat4 grip = glm::rotate(glm::translate(base, {0.0f, -0.05f, -0.04f}), glm::radians(-20.0f), {1.0f, 0.0f, 0.0f});
    meshes_.Draw(meshes_.cube(), vp, glm::scale(grip, {0.04f, 0.12f, 0.05f}), {0.4f, 0.24f, 0.12f, 1.0f}, GlMeshes::Mode::Lit);
  }
}

void SceneRenderer::DrawEffects(engine::World& world, const glm::mat4& vp) {
  for (SelfDestruct* effect : world.FindObjectsOfType<SelfDestruct>()) {
    const std::string& name = effect->gameObject().name();
    glm::vec4 color{1.0f, 0.85f, 0.3f, 0.9f};  // the muzzle flash
    float radius = 0.09f;
    for (const EffectLook& look : kEffectLooks) {
      if (name == look.name) {
        color = look.color;
        radius = look.radius;
      }
    }
    // Only the position is taken from the object; its rotation and scale do not change the size
    // given by the look.
    const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), effect->transform().Position()), glm::vec3(radius));
    meshes_.Draw(meshes_.sphere(), vp, m, color, GlMeshes::Mode::Flat);
  }
}

// Behind every scene: a low sun, mesas on the horizon, and the town's false fronts down
// both sides of the street, far enough out that they never stand between the fighters.
void SceneRenderer::DrawTown(engine::World& world, const glm::mat4& vp) {
  const float ground = world.GroundHeight();
  const glm::mat4 sun = glm::scale(glm::translate(glm::mat4(1.0f), {-90.0f, ground + 55.0f, 300.0f}), glm::vec3(16.0f));
  meshes_.Draw(meshes_.sphere(), vp, sun, {1.0f, 0.9f, 0.55f, 1.0f}, GlMeshes::Mode::Flat);
  for (int i = 0; i < 9; ++i) {
    const float x = -320.0f + 80.0f * static_cast<float>(i);
    // The view down the street stays open: the rival stands against the sky.
    if (std::abs(x) < 100.0f) continue;
    const float height = 14.0f + static_cast<float>((i * 37) % 5) * 6.0f;
    for (float z : {340.0f, -340.0f}) {
      const glm::mat4 mesa = glm::scale(glm::translate(glm::mat4(1.0f), {x, ground + height * 0.5f, z}), {70.0f, height, 30.0f});
      meshes_.Draw(meshes_.cube(), vp, mesa, {0.72f, 0.42f, 0.28f, 1.0f}, GlMeshes::Mode::Lit);
    }
  }
  constexpr glm::vec4 kWood[] = {{0.55f, 0.36f, 0.2f, 1.0f}, {0.45f, 0.3f, 0.18f, 1.0f}, {0.62f, 0.46f, 0.3f, 1.0f},
                                 {0.5f, 0.25f, 0.16f, 1.0f}};
  for (int i = 0; i < 16; ++i) {
    const float z = -70.0f + 12.0f * static_cast<float>(i);
    const float height = 5.0f + static_cast<float>((i * 7) % 4) * 1.5f;
    for (float side : {-1.0f, 1.0f}) {
      const float x = side * 14.0f;
      const glm::vec4 wood = kWood[(i + (side > 0 ? 1 : 0)) % 4];
      const glm::mat4 front = glm::scale(glm::translate(glm::mat4(1.0f), {x, ground + height * 0.5f, z}), {6.0f, height, 10.0f});
      meshes_.Draw(meshes_.cube(), vp, front, wood, GlMeshes::Mode::Lit);
      // A porch roof along the street.
      const glm::mat4 porch = glm::scale(glm::translate(glm::mat4(1.0f), {x - side * 4.0f, ground + 3.2f, z}), {2.5f, 0.25f, 9.0f});
      meshes_.Draw(meshes_.cube(), vp, porch, {0.35f, 0.22f, 0.12f, 1.0f}, GlMeshes::Mode::Lit);
    }
  }
}

void SceneRenderer::Draw(engine::World& world, float aspect) {
  const engine::Camera* camera = ViewCamera(world);
  if (!camera) return;
  const engine::Transform& eye = camera->transform();
  const glm::mat4 cameraToWorld = glm::translate(glm::mat4(1.0f), eye.Position()) * glm::mat4_cast(eye.Rotation());
  // The engine is left-handed with z forward, as the left-handed projection expects.
  const glm::mat4 projection = glm::perspectiveLH_NO(glm::radians(camera->fieldOfView), aspect, 0.05f, 400.0f);
  const glm::mat4 vp = projection * glm::inverse(cameraToWorld);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  // The street's sand reaches the horizon under every scene, the showroom's too.
  const glm::mat4 ground = glm::scale(glm::translate(glm::mat4(1.0f), {0.0f, world.GroundHeight() - 0.52f, 0.0f}),
                                      {800.0f, 1.0f, 800.0f});
  meshes_.Draw(meshes_.cube(), vp, ground, kSand, GlMeshes::Mode::Lit);
  DrawTown(world, vp);
  DrawColliders(world, vp);
  DrawGuns(world, vp);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  DrawEffects(world, vp);
}

}  // namespace dustup::app::window
