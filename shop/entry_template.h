#pragma once

#include "platform/engine/component.h"
#include "platform/engine/resources.h"

namespace dustup {

// Marks a hidden list template: the model its entries are built from. The engine copies
// models, not live objects, so a template names the model it was built from.
class EntryTemplate : public engine::Component {
 public:
  engine::Prefab Entry;
  std::string_view ClassName() const override { return "EntryTemplate"; }
};

}  // namespace dustup
