/*
 * Plays one named clip at a time and calls methods on the object's components as clip time passes
 * the events. SetTrigger and OnEnable lead to Play, which only resets the position; events fire
 * from Update, over intervals open at the start and closed at the end, so adjoining frames do not
 * fire the same event twice. A handler may switch or stop the clip, so Update compares the playing
 * state with its copies before storing a new time.
 */
#include "platform/engine/animator.h"

#include <algorithm>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace dustup::engine {

void Animator::SetTrigger(const std::string& name) {
  // Recorded before the lookup, so triggers with no clip are counted too.
  trigger_history_.push_back(name);
  auto it = triggerClips.find(name);
  if (it != triggerClips.end()) Play(it->second);
}

void Animator::ResetTrigger(const std::string& name) {
  (void)name;  // triggers are consumed when fired; nothing waits to be reset
}

bool Animator::GetBool(const std::string& name) const {
  auto it = bools_.find(name);
  return it != bools_.end() && it->second;
}

std::size_t Animator::TriggerCount(const std::string& name) const {
  return static_cast<std::size_t>(std::count(trigger_history_.begin(), trigger_history_.end(), name));
}

void Animator::Play(const std::string& clip) {
  // An unknown name leaves the current clip running.
  if (!clips.count(clip)) {
    world().log().Log("Animator: no clip \"" + clip + "\" on " + gameObject().name());
    return;
  }
  playing_ = clip;
  clip_time_ = 0.0f;
  zero_events_due_ = true;
}

void Animator::Rebind() {
  bools_.clear();
  playing_.clear();
  clip_time_ = 0.0f;
  if (!defaultClip.empty() && isActiveAndEnabled()) Play(defaultClip);
}

void Animator::OnEnable() {
  if (!defaultClip.empty()) Play(defaultClip);
}

void Animator::FireEventsBetween(const AnimationClip& clip, float from, float to) {
  for (const auto& e : clip.events) {
    if (e.time > from && e.time <= to) gameObject().SendMessage(e.method);
  }
}

void Animator::Update() {
  if (playing_.empty()) return;
  const AnimationClip clip = clips[playing_];  // copy: an event may replace the clips
  const std::string playing = playing_;
  const float from = clip_time_;
  float to = from + world().DeltaTime();
  if (zero_events_due_) {
    zero_events_due_ = false;
    // The lower bound is exclusive, so -1 is passed to let events at exactly 0 through.
    FireEventsBetween(clip, -1.0f, 0.0f);
  }
  if (to >= clip.length) {
    FireEventsBetween(clip, from, clip.length);
    if (playing_ != playing || clip_time_ != from) return;  // an event started another clip
    if (clip.loop && clip.length > 0.0f) {
      // With length 1.0, from 0.9 and a step of 0.25, events in (0.9, 1.0] fire first, then those
      // from 0 to 0.15, where the clip goes on.
      to -= clip.length;
      clip_time_ = to;
      FireEventsBetween(clip, -1.0f, to);
    } else {
      playing_.clear();
      clip_time_ = 0.0f;
    }
    return;
  }
  FireEventsBetween(clip, from, to);
  if (playing_ == playing && clip_time_ == from) clip_time_ = to;
}

}  // namespace dustup::engine
