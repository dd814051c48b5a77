#pragma once

#include <cstdint>
#include <string>

#include "common/item_records.h"
#include "common/single_instance.h"
#include "menu/nickname_validation.h"
#include "platform/engine/method_table.h"
#include "platform/engine/ui.h"

namespace dustup {

// The menu shell: references to the screens, popups and labels of the menu and of the duel's
// display, and the buttons' operations: each opens or closes something and hands the work to
// the component that does it. Each scene has its own.
class UIManager : public SingleInstance<UIManager> {
 public:
  template <class T>
  using Ref = engine::Ref<T>;
  using Object = engine::Ref<engine::GameObject>;
  using Label = engine::Ref<engine::Text>;

  // The duel's display.
  Object DrawYourGunNowText, MainMenu, Ingame, ShootingButton, StopWatch;
  Ref<engine::Image> StopWatchFiller;
  Object DrawYourWeaponTextObject;
  Label ReadyGoText;
  Object ReadyButton, CountDownTextObject, QuickChatButton;
  // The menu.
  Object LowerMenu, NoEdgeMenu;
  Object UI_Inventory, UI_SocialAndFriends, UI_Leaderboard, UI_Store;
  Object GoldBuyButton, CashBuyButton, SelectButton, SelectedButton;
  Label CashPriceText, GoldPriceText;
  Object Loading;
  Label NickNameText;
  Object DisplayNamePopup;
  Object SocialAndFriendsMiddle, LeaderboardMiddle, StoreMiddle, ChallengeModes, StoreDimmer;
  // The versus screen.
  Label LocalNameText, LocalKillsText, LocalDeathsText, LocalFastestKillText, LocalSilverCountText,
      LocalGoldCountText, LocalHealthText, LocalDamageText;
  Label OpponentNameText, OpponentKillsText, OpponentDeathsText, OpponentFastestKillText,
      OpponentSilverCountText, OpponentGoldCountText, OpponentHealthText, OpponentDamageText;
  bool isVSTransition = false;
  // The currency icons of the mode buttons' fees and rewards.
  Object RockeyFeesSilverIcon, RockeyFeesGoldIcon, RockeyRewardSilverIcon, RockeyRewardGoldIcon,
      ProFeesSilverIcon, ProFeesGoldIcon, ProRewardSilverIcon, ProRewardGoldIcon, NewbieFeesSilverIcon,
      NewbieFeesGoldIcon, NewbieRewardSilverIcon, NewbieRewardGoldIcon;
  // The balance animations: an amount falling from or added to a balance.
  Object SilverCashDrop, GoldCashDrop, SilverCashAddition, GoldCashAddition;
  Object CustomChallengeSidePopup;
  Object NotEnoughSilverPopup, NotEnoughGoldPopup;
  Object InitialCameraPos;
  float LerpingSpeed = 1.0f;
  Label MatchSpecsText;
  Object FriendlyTimeoutPopup, SemiFullLoading, NoCrosshairTextObject;
  std::string unFixedText;
  Object MiddleInventory;
  Object AlreadyFriendsPopup, FriendAddedPopup;
  Object CancelMatchButton, UITutorial;
  Object RoomIsFullPopup, MainLobbySelection, RoomsSelection, RoomCreation, MissionScreen,
      CustomRoomCreateionPopup, RoomsSelectionLoading, RoomDoesNotExist;
  Label OnlinePlayersText;
  Object MissionSideBannerObject;
  // The customization screen's lists: slot choice, parts of a slot, guns.
  Object CustomizationTypesScrollView, CustomizationPartsScrollView, CustomizationGunsTypesScrollView;
  Object ChooseCharacterPopup;
  // The customization screen's buy and select buttons, and the way back from a parts list.
  Object SelectionAndBuyButtonsParents, BackFromCustomizationPartsButton;
  // The display-name popup's entry field, where the player types.
  Ref<engine::InputField> NickNameInput;
  // The privacy policy's address: a setting of the scene.
  std::string PrivacyPolicyLink;

  // The state of the shop's buy and select buttons.
  enum class PurchaseMethod { Cash = 0, Gold = 1, Purchased = 2, Selected = 3 };

  // One of the four buttons shows; a buy button shows its price as plain decimal text.
  void UpdateShopPurchaseButtons(PurchaseMethod _method, std::uint32_t _cashAmount, std::uint32_t _goldAmount);
  void DisplayNotEnoughSilverPopup();
  void DisplayNotEnoughGoldPopup();
  // The balance animations: an amount falling from a balance (a price or a fee taken,
  // shown as a positive number without a sign) or added to it ("+" and the amount).
  // Showing the object starts its animation; its own end-of-clip component hides it.
  void CurrencyDropAnimation(int _amount, item_records::CurrencyType _type);
  void CurrencyAdditionAnimation(int _amount, item_records::CurrencyType _type);

  // The menu's four screens and the ways back from them.
  void DisplayInventory();
  void DisplaySocialAndFriends();
  void DisplayLeaderboard();
  void DisplayStore();
  void BackFromStore();
  void BackFromFriendsAndSocial();
  void BackFromInventory();
  void BackFromLeaderboard();

  // The lobby: modes, custom rooms, room creation, missions.
  void MainPlayButtonPressed();
  void MultiplayerInit();
  void OnlineRoomsButtonPressed();
  void RefreshRoomsButton();
  void CreateRoomButtonPressed();
  void BackButtonFromRoomsCreation();
  void BackFromRoomsSelection();
  void BackButtonFromMissions();
  void MainLobbyRollOut();
  void RoomsSelectionRollOut();
  void RoomCreationRollOut();
  void MissionScreenRollOut();
  void MultiplayerModesRollOut();

  // The searches by mode: each checks the fee against the balance first.
  void NewbieChallenge();
  void RockeyChallenge();
  void ProChallenge();
  void CancelMatchMaking();
  void ReturnToDefaultCharacterPos();
  void EnableCancelButton();

  // The duel's buttons.
  void StartGameButton();
  void ShootButtonPressed();
  void QuickChatPressedToggle();
  void EmojiButtonPressed(int _index);
  bool QuickChatOpen() const { return QuickChatIsOpen; }

  void MyProfileInfo();
  void OpenExternalLink(const std::string& _link);
  void PrivacyPolicyButtonPressed();

  // The customization screen and the showroom's carousel, handed to the shop.
  void CustomizationPressed(int _index);
  void BackFromCustomizationParts();
  void CharacterSelectionShopManager();
  void Inventory_CharactersButton();
  void Inventory_GunsButton();
  void Inventory_NextButton();
  void Inventory_PreviousButton();
  void Inventory_SelectButton();
  void Inventory_BuyButton();

  // The display name.
  void DisplayDisplayNamePopup();
  void RemoveDisplayNamePopup();
  void FixText();
  void SubmitDisplayName();
  // The popup's error box for `_error` (the backend shows the taken-name one).
  void DisplayNameError(NicknameValidation::ErrorType _error);

  void GetCurrentOnlinePlayersNumbers();
  bool MovingHome() const { return isTranslateToInitialPos; }

  std::string_view ClassName() const override { return "UIManager"; }
  const engine::MethodTable* Methods() const override;

 protected:
  void Start() override;
  void Update() override;

 private:
  struct ModeSearch;
  void SearchByMode(const ModeSearch& search);
  void StartMoveHome();
  void StepMoveHome();
  void OpenMenuScreen(const Object& screen);
  void CloseMenuScreen();
  void ShowDefaultGunWhenNone();

  float startTime = 0.0f;
  float journeyLength = 0.0f;
  bool isTranslateToInitialPos = false;
  bool QuickChatIsOpen = false;
  bool storeOverInventory_ = false;
};

}  // namespace dustup
