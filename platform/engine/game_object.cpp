#include "platform/engine/game_object.h"

#include "platform/engine/world.h"

namespace dustup::engine {

GameObject::GameObject(World& world, std::string name)
    : world_(world), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::SetName(std::string name) {
  name_ = std::move(name);
  world_.OnRenamed();
}

void GameObject::SetTag(std::string tag) {
  if (tag == tag_) return;
  world_.Retag(*this, tag_, tag);
  tag_ = std::move(tag);
}

void GameObject::SetActive(bool active) {
  if (active_self_ == active) return;
  active_self_ = active;
  RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
  const bool was = active_in_hierarchy_;
  const Transform* parent = transform_.Parent();
  active_in_hierarchy_ = active_self_ && (!parent || parent->gameObject().active_in_hierarchy_);
  if (was != active_in_hierarchy_) world_.NotifyActiveChanged(*this, was);
  // Children read this object's cached state, so they come after it is updated.
  for (Transform* child : transform_.Children()) child->gameObject().RefreshActiveInHierarchy();
}

void GameObject::OnParentChanged() { RefreshActiveInHierarchy(); }

void GameObject::Attach(std::shared_ptr<Component> component) {
  // The owner is set before the World hears of the component, since its handlers may use
  // gameObject().
  component->game_object_ = this;
  components_.push_back(component);
  world_.OnComponentAttached(*component);
}

bool GameObject::SendMessage(std::string_view method) {
  bool any = false;
  // Copy: a handler may add components to this object.
  auto components = components_;
  for (const auto& c : components) {
    const MethodTable* table = c->Methods();
    // Tested at each turn because an earlier handler may have destroyed a later component.
    if (c->destroyed_ || !table || !table->Find(method)) continue;
    any = true;
    c->CallMethod(method);
  }
  return any;
}

}  // namespace dustup::engine
