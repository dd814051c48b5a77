/*
 * Runs the customization screen's item lists and its health and damage totals. CurrentSelected
 * names the list in use: UpdateOutline keeps one entry outlined in it, and PurchaseItem and
 * SelectItem act on the outlined entry. ApplyDifference previews how an item would change a total,
 * with guns affecting damage and the other types health. ResetHealth and ResetDamage end a preview
 * by reading the real totals from the inventory again.
 */
#include "shop/customizaion_selection_manager.h"

#include <cstdlib>

#include "common/scene_objects.h"
#include "shop/customization_item.h"
#include "shop/local_player_inventory.h"

namespace dustup {

namespace {

using scene_objects::SetLabel;
using scene_objects::Show;
using PartType = item_records::CustomizationPartType;

const glm::vec4 kWhite{1.0f};

void Paint(const engine::Ref<engine::Text>& label, const glm::vec4& colour) {
  if (label) label->color = colour;
}

}  // namespace

// Totals are read anew each time the screen is enabled; without an inventory the labels keep their
// old text.
void CustomizaionSelectionManager::OnEnable() {
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (!inventory) return;
  TotalHealthAmount = inventory->GetTotalHealth();
  TotalDamageAmount = inventory->CurrentTotalDamage;
  UpdateTotalHealthAmountUI();
  UpdateTotalDamageAmountUI();
}

CustomizaionSelectionManager::Entries* CustomizaionSelectionManager::EntriesOf(CustomizationPartType type) {
  switch (type) {
    case PartType::Hats: return &HatsItems;
    case PartType::Heads: return &HeadsItems;
    case PartType::Shirts: return &ShirtsItems;
    case PartType::Pants: return &PantsItems;
    case PartType::Boots: return &BootsItem;
    case PartType::Guns: return &GunsItem;
  }
  return nullptr;
}

void CustomizaionSelectionManager::FlushItems() {
  for (Entries* list : {&HatsItems, &HeadsItems, &ShirtsItems, &PantsItems, &BootsItem, &GunsItem}) list->clear();
}

// Removes the outline from the other entries of the current list and redraws them. It does not set
// the flag on `_outlined` itself, which is left to the caller; passing null clears the whole list.
void CustomizaionSelectionManager::UpdateOutline(CustomizationItem* _outlined) {
  Entries* list = EntriesOf(CurrentSelected);
  if (!list) return;
  for (const auto& entry : *list) {
    if (!entry || entry.get() == _outlined) continue;
    entry->IsOutlined = false;
    entry->UpdateUI();
  }
}

// Null when nothing is outlined, which makes PurchaseItem and SelectItem do nothing. If several
// entries are outlined, the last one counts.
CustomizationItem* CustomizaionSelectionManager::GetOutlinedItem() {
  Entries* list = EntriesOf(CurrentSelected);
  if (!list) return nullptr;
  CustomizationItem* outlined = nullptr;
  for (const auto& entry : *list) {
    if (entry && entry->IsOutlined) outlined = entry.get();
  }
  return outlined;
}

void CustomizaionSelectionManager::PurchaseItem() {
  CustomizationItem* entry = GetOutlinedItem();
  if (!entry) return;
  world().log().Log("GetOutlineItem itemId: " + entry->ItemID);
  entry->PurchaseItem();
}

void CustomizaionSelectionManager::SelectItem() {
  if (CustomizationItem* entry = GetOutlinedItem()) entry->SelectItem();
}

// With a health total of 100, an item that would make it 120 shows the up arrow, "120" as the
// total and "20" as the change. One that would make it 90 shows the down arrow, "90" and "10",
// since the arrow and colour carry the sign.
void CustomizaionSelectionManager::ApplyDifference(CustomizationPartType _type, int _value) {
  const LocalPlayerInventory* inventory = LocalPlayerInventory::instance();
  if (!inventory) return;
  const bool damage = _type == PartType::Guns;
  const int current = damage ? inventory->CurrentTotalDamage : inventory->GetTotalHealth();
  const int after = damage ? inventory->GetTotalDamageAfterAdjustment(_type, _value)
                           : inventory->GetTotalHealthAfterAdjustment(_type, _value);
  const Label& total = damage ? TotalDamageAmountText : TotalHealthAmountText;
  const Label& change = damage ? DifferenceDamageOnlyText : DifferenceOnlyText;
  // A reference, so the code below writes the damage or the health field without branching again.
  int& afterField = damage ? DamageAfterAdjustment : HealthAfterAdjustment;
  // A head adds no health, so its preview is always the plain total.
  if (_value <= 0 || after == current || _type == PartType::Heads) {
    // -1 marks that there is no preview. Both difference objects are hidden, whichever total was
    // asked about, and the label returns to the real total in white.
    afterField = -1;
    Show(DifferenceOnTotalObject, false);
    Show(DifferenceOnTotalObjectDamage, false);
    Paint(total, kWhite);
    (damage ? TotalDamageAmount : TotalHealthAmount) = current;
    SetLabel(total, std::to_string(current));
    return;
  }
  const bool rise = after > current;
  Show(damage ? UpArrowDamage : UpArrow, rise);
  Show(damage ? DownArrowDamage : DownArrow, !rise);
  if (rise) afterField = after;
  // Only the label takes the previewed total; TotalHealthAmount and TotalDamageAmount are not
  // changed on this path.
  SetLabel(total, std::to_string(after));
  const glm::vec4& colour = rise ? UpArrowColor : DownArrowColor;
  Paint(total, colour);
  Paint(change, colour);
  SetLabel(change, std::to_string(std::abs(after - current)));
  Show(damage ? DifferenceOnTotalObjectDamage : DifferenceOnTotalObject, true);
  // The two difference objects exclude each other: previewing a gun hides the health one, and
  // previewing clothing hides the damage one.
  Show(damage ? DifferenceOnTotalObject : DifferenceOnTotalObjectDamage, false);
}

// Without an inventory the last stored total is shown again, still with the preview colour and
// difference removed.
void CustomizaionSelectionManager::ResetHealth() {
  if (const LocalPlayerInventory* inventory = LocalPlayerInventory::instance()) TotalHealthAmount = inventory->GetTotalHealth();
  Paint(TotalHealthAmountText, kWhite);
  Show(DifferenceOnTotalObject, false);
  UpdateTotalHealthAmountUI();
}

void CustomizaionSelectionManager::ResetDamage() {
  if (const LocalPlayerInventory* inventory = LocalPlayerInventory::instance()) TotalDamageAmount = inventory->CurrentTotalDamage;
  Paint(TotalDamageAmountText, kWhite);
  Show(DifferenceOnTotalObjectDamage, false);
  UpdateTotalDamageAmountUI();
}

// Writes the stored amount and does not ask the inventory, so callers refresh the field first.
void CustomizaionSelectionManager::UpdateTotalHealthAmountUI() { SetLabel(TotalHealthAmountText, std::to_string(TotalHealthAmount)); }

void CustomizaionSelectionManager::UpdateTotalDamageAmountUI() { SetLabel(TotalDamageAmountText, std::to_string(TotalDamageAmount)); }

}  // namespace dustup
