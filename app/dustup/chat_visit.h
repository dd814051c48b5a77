#pragma once

#include <functional>
#include <ostream>

namespace dustup::engine {
class World;
}

namespace dustup::app {

// The menu's public chat, used once as a player would: the panel opened, one message typed
// and sent, and the channel's echo awaited (own messages show only when they come back),
// then the panel closed. One line for the transcript. `run` lets game time pass.
void VisitPublicChat(engine::World& world, const std::function<void(float)>& run, std::ostream& out);

}  // namespace dustup::app
