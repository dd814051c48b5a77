#pragma once

#include <vector>

#include "common/item_records.h"
#include "common/single_instance.h"
#include "platform/engine/math.h"
#include "platform/engine/ui.h"

namespace dustup {

class CustomizationItem;

// The customization screen: the entries of the open list by slot, the total health and
// damage with the change a tapped entry would make, and the screen's buy and select
// buttons, which act on the outlined entry. One per menu scene.
class CustomizaionSelectionManager : public SingleInstance<CustomizaionSelectionManager> {
 public:
  using Object = engine::Ref<engine::GameObject>;
  using Label = engine::Ref<engine::Text>;
  using Entries = std::vector<engine::Ref<CustomizationItem>>;
  using CustomizationPartType = item_records::CustomizationPartType;

  Entries HatsItems, HeadsItems, ShirtsItems, PantsItems, BootsItem, GunsItem;
  CustomizationPartType CurrentSelected = CustomizationPartType::Hats;
  Label TotalHealthAmountText, TotalDamageAmountText;
  Label DifferenceOnlyText, DifferenceDamageOnlyText;
  int TotalHealthAmount = 0;
  int TotalDamageAmount = 0;
  Object DifferenceOnTotalObject, UpArrow, DownArrow;
  Object DifferenceOnTotalObjectDamage, UpArrowDamage, DownArrowDamage;
  glm::vec4 UpArrowColor{0.2f, 0.8f, 0.2f, 1.0f};
  glm::vec4 DownArrowColor{0.9f, 0.2f, 0.2f, 1.0f};
  Label DisplayName;

  void FlushItems();
  void UpdateOutline(CustomizationItem* _outlined);
  CustomizationItem* GetOutlinedItem();
  void PurchaseItem();
  void SelectItem();
  // Previews the totals as they would be with an item of this slot adding `_value`.
  void ApplyDifference(CustomizationPartType _type, int _value);
  int GetTotalHealthAfterAdjustment() const { return HealthAfterAdjustment; }
  int GetDamageAfterAdjustment() const { return DamageAfterAdjustment; }
  void ResetHealth();
  void ResetDamage();
  void UpdateTotalHealthAmountUI();
  void UpdateTotalDamageAmountUI();

  // The entry list of a slot; null for a value outside the six.
  Entries* EntriesOf(CustomizationPartType type);

  std::string_view ClassName() const override { return "CustomizaionSelectionManager"; }

 protected:
  void OnEnable() override;

 private:
  int HealthAfterAdjustment = -1;
  int DamageAfterAdjustment = -1;
};

}  // namespace dustup
