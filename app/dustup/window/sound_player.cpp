/*
 * Synthesises four short sounds and mixes them into SDL's audio stream. Listen compares what the
 * sources have played, and which hit effects exist, with what it saw last time, and calls Start
 * for what is new. Start queues a voice, and Mix, which SDL calls on its own audio thread, adds
 * the queued voices together. Both sides change the voice list, so mutex_ guards it; the clips are
 * finished before the device opens and stay unchanged.
 */
#include "app/dustup/window/sound_player.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "duel/self_destruct.h"
#include "platform/engine/audio_source.h"

namespace dustup::app::window {

namespace {

constexpr float kTau = 6.2831853f;

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

// The first match wins, so a name with both "Bell" and "Hit" rings the bell. Matching is by case,
// and any other name, even an empty one, clicks.
Sound SoundFor(const std::string& clip) {
  if (Contains(clip, "Bell") || Contains(clip, "bell")) return Sound::Bell;
  if (Contains(clip, "Shot") || Contains(clip, "Fire") || Contains(clip, "shot")) return Sound::Shot;
  if (Contains(clip, "Hit") || Contains(clip, "hit")) return Sound::Hit;
  return Sound::Click;
}

std::vector<float> Generate(Sound sound, int rate) {
  const float seconds = sound == Sound::Bell ? 1.2f : sound == Sound::Shot ? 0.3f : sound == Sound::Hit ? 0.18f : 0.05f;
  // At 22050 samples a second a bell takes 26460 samples and a click 1102, the fraction being
  // dropped.
  std::vector<float> samples(static_cast<std::size_t>(seconds * static_cast<float>(rate)));
  std::uint32_t noise = 0x1234567u;  // a fixed seed: the same shot every time
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(rate);
    noise = noise * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly; divided by 2^23 they run from 0 to just under 2, and so
    // from -1 to just under 1.
    const float white = static_cast<float>(noise >> 8) / 8388608.0f - 1.0f;
    float v = 0.0f;
    switch (sound) {
      case Sound::Bell:  // a struck bell: a tone and its inharmonic partial, ringing out
        v = (0.6f * std::sin(kTau * 880.0f * t) + 0.3f * std::sin(kTau * 2376.0f * t)) * std::exp(-3.0f * t);
        break;
      case Sound::Shot:  // a crack of noise over a low thump
        v = 0.8f * white * std::exp(-18.0f * t) + 0.5f * std::sin(kTau * 70.0f * t) * std::exp(-10.0f * t);
        break;
      case Sound::Hit:
        v = 0.7f * std::sin(kTau * 140.0f * t) * std::exp(-22.0f * t) + 0.2f * white * std::exp(-40.0f * t);
        break;
      case Sound::Click:
        v = 0.4f * white * std::exp(-80.0f * t);
        break;
    }
    // The noise and thump of a shot can add up to more than 1.
    samples[i] = std::clamp(v, -1.0f, 1.0f);
  }
  return samples;
}

SoundPlayer::SoundPlayer() {
  // Every sound needs its entry here, as Start looks clips up without a check and Mix dereferences
  // them.
  for (Sound s : {Sound::Bell, Sound::Shot, Sound::Hit, Sound::Click}) {
    clips_[s] = std::make_shared<const std::vector<float>>(Generate(s, rate_));
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec wanted{};
  wanted.freq = rate_;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 1;
  wanted.samples = 512;
  wanted.callback = &SoundPlayer::Mix;
  wanted.userdata = this;
  // With no changes allowed, SDL converts to the hardware's format itself, so Mix can count on
  // mono floats.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
  // SDL opens a device paused; this starts the callbacks.
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

SoundPlayer::~SoundPlayer() {
  // Closing ends the callbacks before the voices and mutex they use are destroyed.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
}

void SoundPlayer::Mix(void* self, std::uint8_t* stream, int length) {
  auto& player = *static_cast<SoundPlayer*>(self);
  const std::size_t count = static_cast<std::size_t>(length) / sizeof(float);
  std::vector<float> out(count, 0.0f);
  {
    std::lock_guard<std::mutex> lock(player.mutex_);
    for (Voice& voice : player.voices_) {
      // A voice that ends inside this buffer just stops adding, leaving silence or the other
      // voices, and is removed below.
      for (std::size_t i = 0; i < count && voice.position < voice.samples->size(); ++i) {
        out[i] += (*voice.samples)[voice.position++] * voice.volume;
      }
    }
    player.voices_.erase(std::remove_if(player.voices_.begin(), player.voices_.end(),
                                        [](const Voice& v) { return v.position >= v.samples->size(); }),
                         player.voices_.end());
  }
  for (float& sample : out) sample = std::clamp(sample, -1.0f, 1.0f);
  std::memcpy(stream, out.data(), count * sizeof(float));
}

void SoundPlayer::Start(Sound sound, float volume) {
  // Recorded even without a device, so Started tells what would have sounded.
  started_.push_back(sound);
  if (device_ == 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  voices_.push_back({clips_[sound], 0, std::clamp(volume, 0.0f, 1.0f)});
}

void SoundPlayer::Listen(engine::World& world) {
  if (world.ActiveSceneIndex() != scene_) {
    // A new scene's sources may sit where the old ones were.
    heard_.clear();
    effects_.clear();
    scene_ = world.ActiveSceneIndex();
  }
  // Sounds are on when the setting is absent; any stored value but 1 turns them off.
  const bool soundsOn = world.settings().GetInt("sounds", 1) == 1;
  for (engine::AudioSource* source : world.FindObjectsOfType<engine::AudioSource>()) {
    const std::vector<std::string>& played = source->Played();
    std::size_t& heard = heard_[source];
    // A list shorter than the count was restarted, so it is read from its beginning.
    if (heard > played.size()) heard = 0;
    // The count moves on even while muted, so unmuting does not replay old clips. With 2 heard and
    // 3 played, only entry 2 starts.
    for (; heard < played.size(); ++heard) {
      if (soundsOn && !source->mute) Start(SoundFor(played[heard]), source->volume);
    }
  }
  std::set<const void*> now;
  for (SelfDestruct* effect : world.FindObjectsOfType<SelfDestruct>()) {
    const std::string& name = effect->gameObject().name();
    if (name != "BloodHit" && name != "CensoredHit") continue;
    now.insert(effect);
    if (soundsOn && !effects_.count(effect)) Start(Sound::Hit, 1.0f);
  }
  // Keeping just the effects seen now forgets the vanished ones, so each sounds once while it
  // lasts.
  effects_ = std::move(now);
}

}  // namespace dustup::app::window
