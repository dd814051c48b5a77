#pragma once

#include "platform/engine/input_recording.h"
#include "platform/engine/world.h"

namespace dustup::engine {

// Plays one recorded frame into a World: the buttons pressed before it, the input it
// saw, and its length.
void PlayRecordedFrame(World& world, const InputRecording::Frame& frame);

}  // namespace dustup::engine
