/*
 * Chains two slide animations: when one object has finished hiding, the method named in its table
 * sets the "Rise" trigger on the other, so the lower menu and the frame take turns.
 */
#include "menu/menu_ui_animation_trigger.h"

#include "common/scene_objects.h"
#include "menu/ui_manager.h"
#include "platform/engine/animator.h"
#include "platform/engine/method_table.h"

namespace dustup {

namespace {

// An empty reference or an object without an animator is passed over.
void Trigger(const engine::Ref<engine::GameObject>& object, const char* trigger) {
  if (!object) return;
  if (auto* animator = object->GetComponent<engine::Animator>()) animator->SetTrigger(trigger);
}

}  // namespace

const engine::MethodTable* MenuUIAnimationTrigger::Methods() const {
  static const engine::MethodTable table =
      engine::MethodTable::Of<MenuUIAnimationTrigger>({{"LowerMenuHidden", &MenuUIAnimationTrigger::LowerMenuHidden}});
  return &table;
}

void MenuUIAnimationTrigger::LowerMenuHidden() {
  const UIManager* ui = UIManager::instance();
  // During a versus transition the frame must stay down, so the versus screen comes in instead and
  // the method ends before the "Rise" trigger.
  if (ui && ui->isVSTransition) {
    scene_objects::Show(VSScreen, true);
    return;
  }
  Trigger(NoEdgeMenu, "Rise");
}

const engine::MethodTable* NoEdgeAnimationTrigger::Methods() const {
  static const engine::MethodTable table =
      engine::MethodTable::Of<NoEdgeAnimationTrigger>({{"NoEdgeHidden", &NoEdgeAnimationTrigger::NoEdgeHidden}});
  return &table;
}

void NoEdgeAnimationTrigger::NoEdgeHidden() { Trigger(LowerMenu, "Rise"); }

}  // namespace dustup
