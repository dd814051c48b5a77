#pragma once

#include "platform/engine/component.h"

namespace dustup {

// One silver offer of the store: a fixed amount of gold for a fixed amount of silver.
// The conversion has no rate of its own; each offer states both amounts.
class SilverStoreItem : public engine::Component {
 public:
  int GoldAmount = 0;
  int SilverAmount = 0;

  // Converts through the backend when the gold suffices, else shows the gold popup.
  void BuySilver();

  std::string_view ClassName() const override { return "SilverStoreItem"; }
};

}  // namespace dustup
