#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace dustup::engine {

// Plays sound clips by name. Nothing is heard headless: the source records what it
// played so the game's sound logic can be checked, and a muted source records too.
class AudioSource : public Component {
 public:
  std::string clip;
  bool mute = false;
  bool loop = false;
  bool playOnAwake = false;
  float volume = 1.0f;

  void Play();
  void PlayOneShot(const std::string& oneShot);
  void Stop() { playing_ = false; }
  bool isPlaying() const { return playing_; }

  const std::vector<std::string>& Played() const { return played_; }
  std::size_t PlayCount(const std::string& name) const;
  std::string_view ClassName() const override { return "AudioSource"; }

 protected:
  void Awake() override {
    if (playOnAwake) Play();
  }

 private:
  std::vector<std::string> played_;
  bool playing_ = false;
};

}  // namespace dustup::engine
