/*
 * Hides the chat dimmer when TurnOff is called by name.
 */
#include "social/chat_dimmer_turn_off_animation_trigger.h"

#include "common/scene_objects.h"

namespace dustup {

void ChatDimmerTurnOffAnimationTrigger::TurnOff() { scene_objects::Show(Dimmer, false); }

}  // namespace dustup
