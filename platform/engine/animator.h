#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace dustup::engine {

// A clip: a length in seconds and events that call a method by name on the object's
// components when the clip's time passes them. Scene content sets the lengths.
struct AnimationClip {
  struct Event {
    float time = 0.0f;
    std::string method;
  };
  std::string name;
  float length = 1.0f;
  bool loop = false;
  std::vector<Event> events;
};

// Records parameters (triggers, booleans) and plays clips. A trigger may start a clip
// (scene content maps trigger names to clips); the default clip plays when the object
// is enabled.
class Animator : public Component {
 public:
  std::map<std::string, AnimationClip> clips;
  std::map<std::string, std::string> triggerClips;  // trigger -> clip started by it
  std::string defaultClip;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  void SetBool(const std::string& name, bool value) { bools_[name] = value; }
  bool GetBool(const std::string& name) const;
  void Play(const std::string& clip);
  void Stop() { playing_.clear(); }
  void Rebind();

  // What tests read: every trigger fired, in order, and the clip now playing.
  const std::vector<std::string>& TriggerHistory() const { return trigger_history_; }
  std::size_t TriggerCount(const std::string& name) const;
  const std::string& PlayingClip() const { return playing_; }
  float ClipTime() const { return clip_time_; }
  std::string_view ClassName() const override { return "Animator"; }

 protected:
  void OnEnable() override;
  void Update() override;

 private:
  void FireEventsBetween(const AnimationClip& clip, float from, float to);

  std::map<std::string, bool> bools_;
  std::vector<std::string> trigger_history_;
  std::string playing_;
  float clip_time_ = 0.0f;
  // Set by Play: the clip's time-zero events wait for its first frame. A loop that wraps
  // exactly onto zero has fired them already, so clip time zero alone cannot tell.
  bool zero_events_due_ = false;
};

}  // namespace dustup::engine
