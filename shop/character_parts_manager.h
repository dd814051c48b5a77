#pragma once

#include <string>
#include <vector>

#include "common/item_records.h"
#include "common/participant.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"

namespace dustup {

// Sits on every character model and shows the clothing models of its body: each model
// object is named with the item id of its catalog part. Every dressed character has one
// (the showroom character, the opponent on the versus screen, the duel's avatars); only
// the first live one is the class-wide instance, the showroom character the customization
// screen works on. A later copy never removes itself: the other bodies need theirs.
class CharacterPartsManager : public engine::Component {
 public:
  using Object = engine::Ref<engine::GameObject>;
  using CustomizationPartType = item_records::CustomizationPartType;

  std::vector<Object> Hats, Heads, Shirts, Pants, Boots;
  item_records::CutomizaionGender ThisGender = item_records::CutomizaionGender::None;
  Object CameraHatPos, CameraHeadPos, CameraShirtPos, CameraPantsPos, CameraBootsPos;

  static CharacterPartsManager* instance();

  // Tries an item on: a clothing slot shows only the models named `_itemId` (an unknown
  // id leaves the slot bare); a gun goes onto the shop's gun stand.
  void ShowItemForDisplay(const std::string& _itemId, CustomizationPartType _type);
  // Makes the item the player's: worn, marked selected in the catalog, and the
  // inventory's current selection of its kind.
  void SelectItem(const std::string& _itemId, CustomizationPartType _type);
  // Dresses the character in the current selection of every slot.
  void ReturnSelectedItems();

  // Dresses the body in five parts, in the order hats, heads, shirts, pants, boots.
  void DressIn(const std::string& _hatID, const std::string& _headID, const std::string& _shirtID,
               const std::string& _pantsID, const std::string& _bootsID);

  // Dresses the body found under `character` in the fighter's five parts; a part the
  // fighter lacks leaves its slot bare. Nothing happens without a parts manager there.
  static void DressFighter(engine::GameObject& character, const Participant& fighter);

  // The clothing models of one slot; null for guns.
  std::vector<Object>* ModelsOf(CustomizationPartType type);
  // The id of the model now shown in a slot, empty when the slot is bare.
  std::string WornItem(CustomizationPartType type);

  std::string_view ClassName() const override { return "CharacterPartsManager"; }

 protected:
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void ShowOnly(std::vector<Object>& models, const std::string& itemId);
};

}  // namespace dustup
