#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/input.h"

namespace dustup::engine {

// Everything a player did to a World from one moment on: the seed its random numbers
// were reset to, and for every frame its length, the input the frame saw (gyroscope,
// accelerometer, pointer, keys) and the buttons pressed before it. Played into a fresh
// World that was brought to the same moment, it plays the same frames again.
struct InputRecording {
  struct Frame {
    float deltaTime = 0.0f;
    Input::Snapshot input;
    std::vector<std::string> clicks;  // buttons pressed before this frame, in order
  };

  std::uint64_t seed = 0;
  double startTime = 0.0;  // the World's clock when the recording started
  std::vector<Frame> frames;

  // Puts the gyroscope and accelerometer of a frame on the grid a recording keeps them
  // on. A recording World does it to the input before the frame reads it, so the frame
  // a replay plays is the very frame the phone played.
  static void OnGrid(Input::Snapshot& snapshot);

  // A compact text form (run-length frames, base64), small enough for one request.
  std::string Encode() const;
  // Nothing for text that is not a recording, or one longer than `maxFrames`.
  static std::optional<InputRecording> Decode(const std::string& text, std::size_t maxFrames);
};

}  // namespace dustup::engine
