#pragma once

#include <cstdint>
#include <string>

#include "common/single_instance.h"
#include "platform/engine/ui.h"

namespace dustup {

// The menu shell: references to the screens, popups and labels of the menu and of the duel's
// display. Each scene has its own.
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
  Object SemiFullLoading, NoCrosshairTextObject, UITutorial, MissionSideBannerObject, ChooseCharacterPopup;
  Object NotEnoughSilverPopup, NotEnoughGoldPopup, CancelMatchButton;
  Label MatchSpecsText, OnlinePlayersText;
  Object FriendlyTimeoutPopup, RoomIsFullPopup;
  std::string unFixedText;
  // The currency icons of the mode buttons' fees and rewards.
  Object RockeyFeesSilverIcon, RockeyFeesGoldIcon, RockeyRewardSilverIcon, RockeyRewardGoldIcon,
      ProFeesSilverIcon, ProFeesGoldIcon, ProRewardSilverIcon, ProRewardGoldIcon, NewbieFeesSilverIcon,
      NewbieFeesGoldIcon, NewbieRewardSilverIcon, NewbieRewardGoldIcon;
  // The customization screen's lists: slot choice, parts of a slot, guns.
  Object CustomizationTypesScrollView, CustomizationPartsScrollView, CustomizationGunsTypesScrollView;
  // The balance animations: an amount falling from or added to a balance.
  Object SilverCashDrop, GoldCashDrop, SilverCashAddition, GoldCashAddition;
  // The customization screen's buy and select buttons, and the way back from a parts list.
  Object SelectionAndBuyButtonsParents, BackFromCustomizationPartsButton;

  // The state of the shop's buy and select buttons.
  enum class PurchaseMethod { Cash = 0, Gold = 1, Purchased = 2, Selected = 3 };

  // One of the four buttons shows; a buy button shows its price as plain decimal text.
  void UpdateShopPurchaseButtons(PurchaseMethod _method, std::uint32_t _cashAmount, std::uint32_t _goldAmount) {
    Show(GoldBuyButton, _method == PurchaseMethod::Gold);
    Show(CashBuyButton, _method == PurchaseMethod::Cash);
    Show(SelectButton, _method == PurchaseMethod::Purchased);
    Show(SelectedButton, _method == PurchaseMethod::Selected);
    if (_method == PurchaseMethod::Cash && CashPriceText) CashPriceText->text = std::to_string(_cashAmount);
    if (_method == PurchaseMethod::Gold && GoldPriceText) GoldPriceText->text = std::to_string(_goldAmount);
  }
  void DisplayNotEnoughSilverPopup() {
    Show(NotEnoughSilverPopup, true);
    Show(NotEnoughGoldPopup, false);
  }
  void DisplayNotEnoughGoldPopup() {
    Show(NotEnoughGoldPopup, true);
    Show(NotEnoughSilverPopup, false);
  }

  std::string_view ClassName() const override { return "UIManager"; }

 private:
  static void Show(const Object& object, bool visible) {
    if (object) object->SetActive(visible);
  }
};

}  // namespace dustup
