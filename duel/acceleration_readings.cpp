/*
 * Rewrites the label each frame from the World's current acceleration, one axis to a line, and
 * does nothing while the label is unset.
 */
#include "duel/acceleration_readings.h"

#include <sstream>

#include "platform/engine/world.h"

namespace dustup {

void AccelerationReadings::Update() {
  if (!ReadingsText) return;
  const engine::Vector3& a = world().input().Acceleration();
  std::ostringstream out;
  out << "x: " << a.x << "\n Y: " << a.y << "\n Z: " << a.z << "\n";
  ReadingsText->text = out.str();
}

}  // namespace dustup
