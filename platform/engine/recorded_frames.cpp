#include "platform/engine/recorded_frames.h"

#include "platform/engine/ui.h"

namespace dustup::engine {

void PlayRecordedFrame(World& world, const InputRecording::Frame& frame) {
  for (const std::string& button : frame.clicks) PressButton(world, button);
  // After the presses: a button's handler may change the input, and the recorded input
  // is what the frame saw after them.
  world.input().Restore(frame.input);
  world.Tick(frame.deltaTime);
}

}  // namespace dustup::engine
