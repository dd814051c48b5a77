#include "platform/engine/ui.h"

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace dustup::engine {

bool Button::Click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  World::Scope scope(world());
  world().RecordClick(gameObject().name());
  auto handlers = onClick;  // a handler may rebind the button
  for (auto& handler : handlers) {
    if (handler) handler();
  }
  return true;
}

void InputField::SetTextAndSubmit(const std::string& value) {
  // With a limit of 5, an 8-byte value keeps its first 5 bytes; zero or less keeps all.
  text = characterLimit > 0 && static_cast<int>(value.size()) > characterLimit
             ? value.substr(0, static_cast<std::size_t>(characterLimit))
             : value;
  World::Scope scope(world());
  auto handlers = onEndEdit;
  for (auto& handler : handlers) {
    if (handler) handler(text);
  }
}

Camera* Camera::Main(World& world) {
  static const std::string kTag = "MainCamera";
  for (GameObject* o : world.TaggedObjects(kTag)) {
    if (o->destroyed() || !o->activeInHierarchy()) continue;
    if (auto* c = o->GetComponent<Camera>(); c && c->isActiveAndEnabled()) return c;
  }
  return nullptr;
}

bool PressButton(World& world, const std::string& objectName) {
  GameObject* object = world.Find(objectName);
  Button* button = object ? object->GetComponent<Button>() : nullptr;
  if (!button || !button->Click()) {
    world.log().Log("PressButton: no clickable button \"" + objectName + "\"");
    return false;
  }
  return true;
}

}  // namespace dustup::engine
