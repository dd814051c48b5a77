/*
 * Silences the sound sources under a collected stamp when its animation is not to play or has
 * ended. OnEnable reads the animator's state, so whoever shows the stamp has to switch the
 * animator on or off first, as MissionItem::CollectEffects does.
 */
#include "progression/mission_collected_stamp.h"

#include <vector>

#include "platform/engine/animator.h"
#include "platform/engine/audio_source.h"
#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace dustup {

void MissionCollectedStamp::OnEnable() {
  const auto* animator = gameObject().GetComponent<engine::Animator>();
  if (!animator || !animator->enabled()) MuteSounds();
}

void MissionCollectedStamp::StampAnimationEnded() {
  // Left off, so that a later OnEnable finds the animator disabled and mutes the sounds again.
  if (auto* animator = gameObject().GetComponent<engine::Animator>()) animator->SetEnabled(false);
  MuteSounds();
}

void MissionCollectedStamp::MuteSounds() {
  std::vector<engine::AudioSource*> sources;
  gameObject().GetComponentsInChildren<engine::AudioSource>(sources, true);
  world().log().Log("AudioSources Count: " + std::to_string(sources.size()));
  for (engine::AudioSource* source : sources) {
    source->Stop();
    source->SetEnabled(false);
  }
}

}  // namespace dustup
