#include "platform/engine/component.h"

#include <exception>

#include "platform/engine/game_object.h"
#include "platform/engine/world.h"

namespace dustup::engine {

Transform& Component::transform() const { return game_object_->transform(); }

World& Component::world() const { return game_object_->world(); }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !destroyed_ && game_object_->activeInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!awoken_ || destroyed_ || !game_object_->activeInHierarchy()) return;
  if (enabled) {
    world().OnEnabled();
    if (!on_enable_called_) {
      on_enable_called_ = true;
      world().Guard(*this, "OnEnable", &Component::OnEnable);
    }
  } else if (on_enable_called_) {
    on_enable_called_ = false;
    world().Guard(*this, "OnDisable", &Component::OnDisable);
  }
}

void Component::Invoke(std::string_view method, float delay) {
  // The negative period marks a call that does not repeat.
  InvokeRepeating(method, delay, -1.0f);
}

void Component::InvokeRepeating(std::string_view method, float delay, float period) {
  if (!Methods() || !Methods()->Find(method)) {
    world().log().Log("Trying to Invoke method: " + std::string(ClassName()) + "." +
                      std::string(method) + " couldn't be called.");
    return;
  }
  // The delay becomes an absolute World time: 0.5 asked for at 12.0 is due at 12.5.
  world().scheduler().Schedule(*this, method, world().Time() + static_cast<double>(delay), period);
}

void Component::CancelInvoke() { world().scheduler().Cancel(*this); }

void Component::CancelInvoke(std::string_view method) { world().scheduler().Cancel(*this, method); }

bool Component::IsInvoking(std::string_view method) const {
  return world().scheduler().IsScheduled(*this, method);
}

bool Component::CallMethod(std::string_view method) {
  const MethodTable* table = Methods();
  const MethodTable::Method* m = table ? table->Find(method) : nullptr;
  if (!m) {
    world().log().Log("Method not found: " + std::string(ClassName()) + "." + std::string(method));
    return false;
  }
  World::Scope scope(world());
  try {
    (*m)(*this);
  } catch (const std::exception& e) {
    world().log().Log("Exception in " + std::string(ClassName()) + "." + std::string(method) +
                      ": " + e.what());
  } catch (...) {
    world().log().Log("Exception in " + std::string(ClassName()) + "." + std::string(method));
  }
  // True means the method was found, even if it threw; the exception ends in the log.
  return true;
}

}  // namespace dustup::engine
