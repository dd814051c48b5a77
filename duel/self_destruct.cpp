/*
 * Schedules the object's own removal as soon as it wakes.
 */
#include "duel/self_destruct.h"

#include "platform/engine/world.h"

namespace dustup {

void SelfDestruct::Awake() { world().Destroy(gameObject(), kLifetime); }

}  // namespace dustup
