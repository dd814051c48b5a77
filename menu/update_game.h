#pragma once

#include <string>

#include "platform/engine/component.h"

namespace dustup {

// On the update popup: the store pages' addresses (settings) and the button to go there.
class UpdateGame : public engine::Component {
 public:
  std::string AppStoreLink, GooglePlayLink;

  void UpdateGameButton();
  std::string_view ClassName() const override { return "UpdateGame"; }
};

}  // namespace dustup
