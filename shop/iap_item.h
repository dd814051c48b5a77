#pragma once

#include "platform/engine/component.h"

namespace dustup {

// One gold pack of the store.
class IAPItem : public engine::Component {
 public:
  int InGameCurrency = 0;  // the gold it grants

  // Grants the pack's gold through the backend; the balance and its "+" animation follow
  // the backend's answer, so a refused grant shows nothing it did not give.
  void GiveCurrency();

  std::string_view ClassName() const override { return "IAPItem"; }
};

}  // namespace dustup
