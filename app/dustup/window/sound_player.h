#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/world.h"

namespace dustup::app::window {

// The few sounds of a duel, generated rather than recorded.
enum class Sound { Bell, Shot, Hit, Click };

// Which sound a clip's name stands for: the bell for "BeginBell", the shot for "GunShot".
Sound SoundFor(const std::string& clip);

// One second of a sound is `rate` samples in [-1, 1].
std::vector<float> Generate(Sound sound, int rate);

// Plays through SDL's audio what the World's audio sources played since the last look,
// and a hit when a hit effect appears. Muted sources and the game's sound setting
// silence it; without an audio device it stays silent and says so once.
class SoundPlayer {
 public:
  SoundPlayer();
  ~SoundPlayer();
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  bool open() const { return device_ != 0; }
  // Call once after every frame of the World.
  void Listen(engine::World& world);
  // The sounds started so far, oldest first.
  const std::vector<Sound>& Started() const { return started_; }

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    std::size_t position = 0;
    float volume = 1.0f;
  };

  static void Mix(void* self, std::uint8_t* stream, int length);
  void Start(Sound sound, float volume);

  std::uint32_t device_ = 0;
  int rate_ = 22050;
  std::map<Sound, std::shared_ptr<const std::vector<float>>> clips_;
  std::mutex mutex_;
  std::vector<Voice> voices_;
  std::map<const void*, std::size_t> heard_;
  std::set<const void*> effects_;
  int scene_ = -1;
  std::vector<Sound> started_;
};

}  // namespace dustup::app::window
