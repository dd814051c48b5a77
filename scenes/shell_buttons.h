#pragma once

#include <string>

#include "menu/ui_manager.h"
#include "scenes/scene_builder.h"

namespace dustup::scenes {

// A button whose tap runs `action` in this World.
template <class Action>
engine::Button& Tap(SceneBuilder& b, const std::string& name, engine::GameObject* parent, Action action,
                    bool active = true) {
  engine::Button& button = b.Button(name, parent, active);
  button.AddListener([&world = b.world(), action]() {
    engine::World::Scope scope(world);
    action();
  });
  return button;
}

// A tap handed to the menu shell's operation: nothing when the shell is gone.
inline auto OnShell(void (UIManager::*operation)()) {
  return [operation] {
    if (UIManager* shell = UIManager::instance()) (shell->*operation)();
  };
}

}  // namespace dustup::scenes
