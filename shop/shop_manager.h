#pragma once

#include <string>

#include "common/item_records.h"
#include "common/single_instance.h"
#include "platform/engine/ui.h"

namespace dustup {

// The showroom of the inventory screen: the player's character at its spot holding the
// selected gun, a gun stand beside it, and the main camera easing between the views. It
// steps through the catalog's guns and characters like a carousel, shows the buy or
// select buttons of the item on show, buys it through the backend and selects it.
// Long-lived; the menu scene's spots are handed to it on every menu load.
class ShopManager : public SingleInstance<ShopManager> {
 public:
  using Object = engine::Ref<engine::GameObject>;

  // What the carousel, buy and select work on; only guns and characters do anything.
  enum class ItemType { Gun = 0, Character = 1, Hats = 2, Heads = 3, Shirts = 4, Pants = 5, Boots = 6 };

  Object GunPos, characterPos;
  Object activeGunItem, activeCharacterItem;
  ItemType currentItemType = ItemType::Character;
  item_records::GunRef ActiveGunAttributes;
  item_records::CharacterRef ActiveCharacterAttributes;
  Object CameraCharacterPos, CameraGunPos, CameraHatPos, CameraHeadPos, CameraShirtPos, CameraPantsPos,
      CameraBootsPos;
  float LerpingSpeed = 1.0f;
  bool IsGunShowRoom = false;
  bool IsCharacterShowRoom = false;
  engine::Ref<engine::Text> ItemDisplayNameText;

  void GoToItemWithIndex(int _itemIndex, ItemType _itemType);
  void NextItem();
  void PreviousItem();
  void UpdateCurrentSelection();
  void ReturnToCurrentlySelected();
  void CharactersSelection();
  void HatsSelection();
  void HeadSelection();
  void ShirtSelection();
  void PantsSelection();
  void BootsSelection();
  void GunsSelection();
  void SetActiveShopSelection(ItemType _itemType);
  void Buy();
  void SelectItem();
  // The character holds the player's selected gun and carries the one on the stand in
  // its holster, whatever the stand shows.
  void AttachGunToTheCharacter();

  // The last catalog record with exactly this id, or none.
  item_records::GunRef GetGunWithItemID(const std::string& _gunID) const;
  item_records::CharacterRef GetCharacterWithItemID(const std::string& _characterID) const;

  // The carousel's positions and the gun copies on the character, for the screens and
  // tests that read them.
  int ItemIndexOfGuns() const { return ItemIndexGuns; }
  int ItemIndexOfCharacters() const { return ItemIndexCharacters; }
  const Object& HolsterGun() const { return tempHolster; }
  const Object& HandGun() const { return tempHand; }
  // Whether a camera move is running.
  bool CameraIsMoving() const;

  std::string_view ClassName() const override { return "ShopManager"; }

 protected:
  void Update() override;

 private:
  enum View { Characters, Guns, Hats, Heads, Shirts, Pants, Boots, kViewCount };

  // Starts the camera's move to a view's spot; false when that move already runs.
  bool StartView(View view, const Object& spot);
  const Object& SpotOf(View view) const;
  void MoveCamera(View view);
  void ShowPartView(View view, item_records::CustomizationPartType part);
  void Step(int position, ItemType kind);

  int ItemIndexCharacters = 0;
  int ItemIndexGuns = 0;
  bool isTranslateTo[kViewCount] = {};
  float startTime = 0.0f;
  float journeyLength = 0.0f;
  Object tempHolster, tempHand;
};

}  // namespace dustup
