/*
 * Shows a muzzle flash at the gun's marker and plays the shot sound, keeping a reference to the
 * latest flash so that Clean can destroy it when the gun is disabled.
 */
#include "duel/gun_effects_and_sounds.h"

#include "platform/engine/audio_source.h"
#include "platform/engine/world.h"

namespace dustup {

void GunEffectsAndSounds::TakeShot() {
  if (ParticlePos && FiringParticleSystem) {
    engine::Transform& at = ParticlePos->transform();
    engine::GameObject* flash = world().Instantiate(FiringParticleSystem, at.Position(), at.Rotation(), at.Parent());
    tempPaticle = flash ? flash->ref() : engine::Ref<engine::GameObject>();
  }
  // The setting mutes only the sound; the flash has already appeared.
  if (world().settings().GetInt("sounds", 1) != 1) return;
  if (auto* audio = gameObject().GetComponent<engine::AudioSource>()) audio->PlayOneShot(FiringSound);
}

void GunEffectsAndSounds::Clean() {
  if (tempPaticle) world().Destroy(*tempPaticle);
  tempPaticle.reset();
}

}  // namespace dustup
