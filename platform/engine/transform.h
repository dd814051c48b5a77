#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/math.h"

namespace dustup::engine {

class GameObject;

// Position, rotation and scale of a scene object relative to its parent, and the
// parent/child links. World values are derived from the chain of parents on demand.
class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  const Vector3& LocalPosition() const { return local_position_; }
  void SetLocalPosition(const Vector3& p) {
    local_position_ = p;
    MarkMoved();
  }
  const Quaternion& LocalRotation() const { return local_rotation_; }
  void SetLocalRotation(const Quaternion& q) {
    local_rotation_ = glm::normalize(q);
    MarkMoved();
  }
  const Vector3& LocalScale() const { return local_scale_; }
  void SetLocalScale(const Vector3& s) {
    local_scale_ = s;
    MarkMoved();
  }
  Vector3 LocalEulerAngles() const { return math::EulerAngles(local_rotation_); }
  void SetLocalEulerAngles(const Vector3& e) {
    local_rotation_ = math::Euler(e);
    MarkMoved();
  }

  Vector3 Position() const { return Placed().position; }
  void SetPosition(const Vector3& p);
  Quaternion Rotation() const { return Placed().rotation; }
  void SetRotation(const Quaternion& q);
  Vector3 EulerAngles() const { return math::EulerAngles(Rotation()); }
  void SetEulerAngles(const Vector3& e) { SetRotation(math::Euler(e)); }
  Vector3 LossyScale() const { return Placed().scale; }

  Vector3 Forward() const { return Rotation() * math::kForward; }
  Vector3 Right() const { return Rotation() * math::kRight; }
  Vector3 Up() const { return Rotation() * math::kUp; }

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }
  void LookAt(const Vector3& target, const Vector3& up = math::kUp);
  void Rotate(const Vector3& eulerDegrees);  // in local space, like the engine's default

  Transform* Parent() const { return parent_; }
  // Keeps the world pose by default, as the engine does.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  std::size_t ChildCount() const { return children_.size(); }
  Transform* GetChild(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  const std::vector<Transform*>& Children() const { return children_; }
  // A direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  Transform* Root();
  bool IsChildOf(const Transform& other) const;

 private:
  friend class GameObject;
  friend class World;
  void DetachChild(Transform* child);

  // The world pose, derived from the parents' and kept until this transform or one of
  // its parents moves: a collider on a bone deep in an avatar is read every frame, and
  // deriving it afresh walks the whole chain for each of position, rotation and scale.
  struct WorldPose {
    Vector3 position{0.0f};
    Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 scale{1.0f};
  };
  const WorldPose& Placed() const {
    if (moved_) Derive();
    return world_pose_;
  }
  void Derive() const;
  // This transform and everything under it must derive their pose again. A moved
  // transform's children are all moved already, so the walk stops there.
  void MarkMoved();
  void SetParentLink(Transform* parent);

  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 local_position_{0.0f};
  Quaternion local_rotation_{1.0f, 0.0f, 0.0f, 0.0f};
  Vector3 local_scale_{1.0f};
  mutable WorldPose world_pose_;
  mutable bool moved_ = true;
};

}  // namespace dustup::engine
