#pragma once

// The engine's conventions on top of glm: left-handed, y up, z forward; Euler angles in
// degrees applied z first, then x, then y; eulerAngles read back in [0, 360). glm's
// rotation matrices are numerically the same as the engine's, so only the Euler order
// and the angle ranges need care here.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace dustup::engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Quaternion = glm::quat;

namespace math {

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

inline const Vector3 kForward{0.0f, 0.0f, 1.0f};
inline const Vector3 kUp{0.0f, 1.0f, 0.0f};
inline const Vector3 kRight{1.0f, 0.0f, 0.0f};

inline Quaternion Identity() { return Quaternion(1.0f, 0.0f, 0.0f, 0.0f); }

// Rotation of `degrees` about `axis` (the axis need not be normalised).
Quaternion AngleAxis(float degrees, const Vector3& axis);

// Euler angles in degrees: rotate about z, then about x, then about y.
Quaternion Euler(float x, float y, float z);
inline Quaternion Euler(const Vector3& e) { return Euler(e.x, e.y, e.z); }

// The Euler angles of a rotation, each in [0, 360).
Vector3 EulerAngles(const Quaternion& q);

// The rotation whose forward axis points along `forward`, its up axis as close to
// `up` as possible. A zero forward gives the identity.
Quaternion LookRotation(const Vector3& forward, const Vector3& up = kUp);

// Angle in degrees between two rotations, in [0, 180].
float Angle(const Quaternion& a, const Quaternion& b);

// Wraps an angle in degrees into [0, 360).
float Repeat360(float degrees);

}  // namespace math
}  // namespace dustup::engine
