#include "platform/engine/transform.h"

#include <algorithm>

#include "platform/engine/game_object.h"

namespace dustup::engine {

// The same arithmetic, in the same order, as deriving each value from the chain of
// parents on every read: a kept pose is bit for bit the pose read afresh.
void Transform::Derive() const {
  if (parent_) {
    const WorldPose& up = parent_->Placed();
    world_pose_.position = up.position + up.rotation * (up.scale * local_position_);
    world_pose_.rotation = up.rotation * local_rotation_;
    world_pose_.scale = up.scale * local_scale_;
  } else {
    world_pose_ = {local_position_, local_rotation_, local_scale_};
  }
  moved_ = false;
}

void Transform::MarkMoved() {
  if (moved_) return;
  moved_ = true;
  for (Transform* child : children_) child->MarkMoved();
}

void Transform::SetParentLink(Transform* parent) {
  parent_ = parent;
  MarkMoved();
}

void Transform::SetPosition(const Vector3& p) {
  local_position_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  MarkMoved();
}

void Transform::SetRotation(const Quaternion& q) {
  const Quaternion n = glm::normalize(q);
  local_rotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * n) : n;
  MarkMoved();
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  return Position() + Rotation() * (LossyScale() * local);
}

// Undoes TransformPoint in reverse order: for an unrotated transform at x 10 with scale 2, local 3
// maps to 16, and (16 - 10) / 2 gives 3 back. A zero scale flattens its axis, so that axis returns
// 0 instead of dividing.
Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  const Vector3 scale = LossyScale();
  const Vector3 unrotated = glm::inverse(Rotation()) * (world - Position());
  auto safe = [](float v, float s) { return s != 0.0f ? v / s : 0.0f; };
  return {safe(unrotated.x, scale.x), safe(unrotated.y, scale.y), safe(unrotated.z, scale.z)};
}

void Transform::LookAt(const Vector3& target, const Vector3& up) {
  SetRotation(math::LookRotation(target - Position(), up));
}

void Transform::Rotate(const Vector3& eulerDegrees) {
  // Multiplying on the right turns the object about its own axes.
  SetLocalRotation(local_rotation_ * math::Euler(eulerDegrees));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_ || parent == this) return;
  if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
  const Vector3 pos = Position();
  const Quaternion rot = Rotation();
  if (parent_) parent_->DetachChild(this);
  SetParentLink(parent);
  if (parent_) parent_->children_.push_back(this);
  if (worldPositionStays) {
    SetPosition(pos);
    SetRotation(rot);
  }
  owner_.OnParentChanged();
}

void Transform::DetachChild(Transform* child) {
  children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end());
}

Transform* Transform::Find(std::string_view path) const {
  const auto slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (child->owner_.name() != head) continue;
    if (slash == std::string_view::npos) return child;
    // With two children named "a", the path "a/b" moves on to the second when the first has no
    // "b".
    if (Transform* found = child->Find(path.substr(slash + 1))) return found;
  }
  return nullptr;
}

Transform* Transform::Root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

// The walk starts at this transform, so it counts as a child of itself.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == &other) return true;
  }
  return false;
}

}  // namespace dustup::engine
