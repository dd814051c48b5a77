#pragma once

#include <string>

#include "app/dustup/window/gl_meshes.h"
#include "platform/engine/ui.h"
#include "platform/engine/world.h"

namespace dustup::app::window {

// The outfit's colours by slot, from the items' names ("Male_Shirt_Black").
struct OutfitColors {
  glm::vec3 hat{0.35f, 0.22f, 0.12f}, skin{0.87f, 0.68f, 0.52f}, shirt{0.8f, 0.78f, 0.72f};
  glm::vec3 pants{0.3f, 0.32f, 0.45f}, boots{0.32f, 0.2f, 0.12f};
  bool hasHat = false;
};

// The colour a clothing item's name ends with; `fallback` when it names none.
glm::vec3 ItemColor(const std::string& itemId, const glm::vec3& fallback);

// The camera the window looks through: of the active main cameras, the one that faces a
// fighter down the street (a duel may hold one on each avatar), else the first.
const engine::Camera* ViewCamera(engine::World& world);

// Draws a World's 3D scene through its main camera: the sky, the ground, every body part
// from its collider, coloured by the clothing the fighter wears, the guns, the muzzle
// flash and the hit effects. Falling ragdolls and the dead camera need nothing of their
// own: the parts and the camera are drawn where the game has put them.
class SceneRenderer {
 public:
  explicit SceneRenderer(const GlMeshes& meshes) : meshes_(meshes) {}

  static glm::vec3 SkyColor() { return {0.56f, 0.74f, 0.92f}; }

  // Draws into the viewport set by the caller, of the given aspect (width / height).
  void Draw(engine::World& world, float aspect);

 private:
  void DrawTown(engine::World& world, const glm::mat4& viewProjection);
  void DrawColliders(engine::World& world, const glm::mat4& viewProjection);
  void DrawGuns(engine::World& world, const glm::mat4& viewProjection);
  void DrawEffects(engine::World& world, const glm::mat4& viewProjection);

  const GlMeshes& meshes_;
};

}  // namespace dustup::app::window
