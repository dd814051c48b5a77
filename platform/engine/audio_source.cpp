#include "platform/engine/audio_source.h"

#include <algorithm>

namespace dustup::engine {

void AudioSource::Play() {
  played_.push_back(clip);
  playing_ = loop;  // one-shot clips end at once for a headless listener
}

void AudioSource::PlayOneShot(const std::string& oneShot) { played_.push_back(oneShot); }

std::size_t AudioSource::PlayCount(const std::string& name) const {
  return static_cast<std::size_t>(std::count(played_.begin(), played_.end(), name));
}

}  // namespace dustup::engine
