/*
 * Hides the consent panel at start, then shows it from a deferred call unless the stored consent
 * is 1; accepting writes that value and leaves the panel as it is.
 */
#include "menu/dgpr_panel.h"

#include "common/scene_objects.h"
#include "platform/device/browser.h"
#include "platform/engine/method_table.h"
#include "platform/engine/world.h"

namespace dustup {

namespace {

constexpr const char* kConsentKey = "GDPR_Consent";

}  // namespace

// Start asks for ShowGDPR by its name, so the string in this table and the one passed to Invoke
// must stay the same.
const engine::MethodTable* DGPRPanel::Methods() const {
  static const engine::MethodTable table = engine::MethodTable::Of<DGPRPanel>({{"ShowGDPR", &DGPRPanel::ShowGDPR}});
  return &table;
}

// The check waits one evaluation so that it comes after everything else the start shows.
void DGPRPanel::Start() {
  scene_objects::Show(panel, false);
  Invoke("ShowGDPR", 0.0f);
}

void DGPRPanel::ShowGDPR() {
  if (world().settings().GetInt(kConsentKey) == 1) {
    world().log().Log("Already Confirmed");
    scene_objects::SetLabel(debugger, "Already Confirmed");
    return;
  }
  world().log().Log("Not Confirmed");
  scene_objects::Show(panel, true);
}

void DGPRPanel::SetPoliciesConsent() { world().settings().SetInt(kConsentKey, 1); }

void DGPRPanel::OpenPrivacyPolicy(const std::string& _url) {
  if (_url.empty()) return;
  if (platform::Browser* browser = world().Service<platform::Browser>()) browser->OpenURL(_url);
}

}  // namespace dustup
