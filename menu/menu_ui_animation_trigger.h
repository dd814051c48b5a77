#pragma once

#include "platform/engine/component.h"
#include "platform/engine/ref.h"

namespace dustup::engine {
class GameObject;
}

namespace dustup {

// On the lower menu: when its "Hide" animation ends, the versus screen of a search comes
// in, or else the frame of the screen being opened rises.
class MenuUIAnimationTrigger : public engine::Component {
 public:
  engine::Ref<engine::GameObject> LowerMainMenu, NoEdgeMenu, VSScreen;

  void LowerMenuHidden();
  std::string_view ClassName() const override { return "MenuUIAnimationTrigger"; }
  const engine::MethodTable* Methods() const override;
};

// On the full-screen frame: when its "Hide" animation ends, the lower menu rises again.
class NoEdgeAnimationTrigger : public engine::Component {
 public:
  engine::Ref<engine::GameObject> LowerMenu;

  void NoEdgeHidden();
  std::string_view ClassName() const override { return "NoEdgeAnimationTrigger"; }
  const engine::MethodTable* Methods() const override;
};

}  // namespace dustup
