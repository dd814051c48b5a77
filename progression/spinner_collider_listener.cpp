/*
 * Passes the arrow's hit on to the parent slice's SpinnerElement; objects without the
 * "SpinnerArrow" tag, and parents without that component, are ignored.
 */
#include "progression/spinner_collider_listener.h"

#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/world.h"
#include "progression/spinner_element.h"

namespace dustup {

void SpinnerColliderListener::OnTriggerEnter2D(engine::GameObject& other) {
  world().log().Log("HIHI");
  if (!other.CompareTag("SpinnerArrow")) return;
  engine::Transform* slice = transform().Parent();
  if (SpinnerElement* element = slice ? slice->gameObject().GetComponent<SpinnerElement>() : nullptr) {
    element->GotHit();
  }
}

}  // namespace dustup
