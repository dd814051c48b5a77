#pragma once

#include "platform/engine/component.h"

namespace dustup {

// On a child of each slice, with the slice's trigger area: the arrow's sensor entering
// the area pays the slice.
class SpinnerColliderListener : public engine::Component {
 public:
  void OnTriggerEnter2D(engine::GameObject& other);

  std::string_view ClassName() const override { return "SpinnerColliderListener"; }
};

}  // namespace dustup
