#pragma once

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/ref.h"
#include "platform/engine/ui.h"

namespace dustup {

// The privacy consent panel: shown at every start until the player accepts.
class DGPRPanel : public engine::Component {
 public:
  void SetPoliciesConsent();
  void OpenPrivacyPolicy(const std::string& _url);

  // Scene settings: the panel and its status line.
  void SetSceneObjects(engine::Ref<engine::GameObject> panelObject, engine::Ref<engine::Text> statusLine) {
    panel = std::move(panelObject);
    debugger = std::move(statusLine);
  }

  std::string_view ClassName() const override { return "DGPRPanel"; }
  const engine::MethodTable* Methods() const override;

 protected:
  void Start() override;

 private:
  void ShowGDPR();

  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> debugger;
};

}  // namespace dustup
