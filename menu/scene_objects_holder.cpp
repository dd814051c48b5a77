/*
 * Hands the menu scene's objects to components reached through their own instance() and has them
 * refresh what they show. CleanAndReassign is the whole path, and a component with no instance is
 * skipped. The matchmaking and currency labels are linked before the calls that refresh them.
 * Backend requests go out only once a player ID is present, so a start before login relinks the
 * objects and leaves those requests out.
 */
#include "menu/scene_objects_holder.h"

#include "backend/play_fab_manager.h"
#include "duel/training_manager.h"
#include "duel_net/participants_data.h"
#include "duel_net/scene_sync_manager.h"
#include "matchmaking/match_making_manager.h"
#include "menu/ui_manager.h"
#include "menu/rate_us_manager.h"
#include "progression/missions_manager.h"
#include "shop/local_player_inventory.h"
#include "shop/shop_data.h"
#include "shop/shop_manager.h"

namespace dustup {

namespace {

// The backend's requests need a logged-in player. At the very first menu start the login
// has not answered yet; the start-up chain makes those reads itself then.
PlayFabManager* LoggedInBackend() {
  // An empty player ID counts as not logged in, so callers get null in that case as well as when
  // there is no backend.
  PlayFabManager* backend = PlayFabManager::instance();
  return backend && !backend->PlayfabPlayerID.empty() ? backend : nullptr;
}

}  // namespace

// UIManager's start may have done the work already; the flag then keeps this start from counting
// the same menu start twice toward the rating prompt.
void SceneObjectsHolder::Start() {
  if (!reassigned_) CleanAndReassign();
}

void SceneObjectsHolder::CleanAndReassign() {
  reassigned_ = true;
  world().log().Log("Clean And Reassign");
  if (RateUsManager* rateUs = RateUsManager::instance()) rateUs->CheckRateUsValidation();
  if (PlayFabManager* backend = LoggedInBackend()) backend->GetSpinnerSideItem();
  // Comes before RefreshMatchAttributes and UpdateRoundsText, which would otherwise still have the
  // labels of the previous menu.
  RelinkMatchMaking();
  if (LocalPlayerInventory* inventory = LocalPlayerInventory::instance()) {
    inventory->CashText = CashCountText;
    inventory->GoldText = GoldCountText;
    inventory->UpdateCurrenciesUI();
  }
  if (MatchMakingManager* mm = MatchMakingManager::instance()) mm->RefreshMatchAttributes();
  RelinkBackend();
  RelinkParticipantsTrainingAndShop();
  if (PlayFabManager* backend = LoggedInBackend()) backend->GetGlobalLeaderboard("Kills");
  if (MatchMakingManager* mm = MatchMakingManager::instance()) mm->UpdateRoundsText();
  if (PlayFabManager* backend = LoggedInBackend()) backend->GetCustomRoomPresetsAfterSceneDestroyed();
  MenuTutorial();
  if (MissionsManager* missions = MissionsManager::instance()) {
    missions->TakeSceneObjects(MissionItems, MissionsBadge);
    missions->CheckForNewStats();
  }
  if (SceneSyncManager* sync = SceneSyncManager::instance()) {
    // Both loaded flags go back to false, so that values from a finished duel do not carry over
    // into the next one.
    sync->MySceneIsLoaded = false;
    sync->OtherSceneIsLoaded = false;
  }
}

void SceneObjectsHolder::RelinkMatchMaking() {
  MatchMakingManager* mm = MatchMakingManager::instance();
  if (!mm) return;
  // The two sides spell some names differently, such as ProRewaredText here and ProRewardText
  // there, so a search for one spelling misses half of the pair.
  mm->ProFeesText = ProFeesText;
  mm->ProRewaredText = ProRewardText;
  mm->RockeyFeesText = RockeyFeesText;
  mm->RockeyRewaredText = RockeyRewardText;
  mm->NewbieFeesText = NewbieFeesText;
  mm->NewbieRewardText = NewbieRewardText;
  mm->MatchMakingCameraPos = MatchMakingCameraPos;
  mm->OpponentCharacterPos = OpponentCharacterPos;
  mm->VSScreen = VSScreen;
  mm->ProRoundsText = ProRoundsText;
  mm->RookieRoundsText = RookieRoundsText;
  mm->NewbieRoundsText = NewbieRoundsText;
  // A mode left over from the last search or duel is dropped along with the old links.
  mm->CurrentMatchMode = MatchMakingManager::MatchMode::None;
}

void SceneObjectsHolder::RelinkBackend() {
  PlayFabManager* backend = PlayFabManager::instance();
  if (!backend) return;
  backend->UpdateGamePopup = UpdateGamePopup;
  backend->BanPopup = BanPopup;
  backend->TitleNewsPopup = TitleNewsPopup;
  backend->TitleNewsTitleText = TitleNewsTitleText;
  backend->TitleNewsBodyText = TitleNewsBodyText;
  backend->NoInternetPopup = NoInternetPopup;
  backend->SomethingWentWrongPopup = SomethingWentWrongPopup;
  backend->PlayerInfoPopupObject = PlayerInfoPopupObject;
}

void SceneObjectsHolder::RelinkParticipantsTrainingAndShop() {
  if (ParticipantsData* participants = ParticipantsData::instance()) {
    participants->Loadings = Loadings;
    participants->OpponentAttsBox = OpponentAttsBox;
    // The matchmaking manager holds this same object too, so a change of position object has to
    // reach both.
    participants->OpponentCharacterPos = OpponentCharacterPos;
  }
  if (TrainingManager* training = TrainingManager::instance()) {
    training->MainCanvas = MainCanvas;
    training->WelcomeCanvas = WelcomeCanvas;
  }
  if (ShopData* shop = ShopData::instance()) {
    shop->CustomizaionPartTemplate = CustomizationPartTemplate;
    shop->CustomizationGunPartTemplate = CustomizationGunTemplate;
  }
  if (ShopManager* showroom = ShopManager::instance()) {
    showroom->GunPos = GunPos;
    showroom->characterPos = CharacterPos;
    showroom->CameraGunPos = CameraGunPos;
    showroom->CameraCharacterPos = CameraCharacterPos;
    showroom->ItemDisplayNameText = ItemDisplayNameText;
  }
  // After a duel the showroom went with the old menu; the start-up chain builds it the
  // first time, once the player's data has arrived.
  if (LoggedInBackend()) {
    if (LocalPlayerInventory* inventory = LocalPlayerInventory::instance()) inventory->InitSelectedCharacterGunOnLaunch();
  }
}

void SceneObjectsHolder::MenuTutorial() {
  UIManager* ui = UIManager::instance();
  engine::GameObject* overlay = ui ? ui->UITutorial.get() : nullptr;
  engine::SettingsStore& settings = world().settings();
  // The overlay is due only with "menu_tut" at 0 and "Tut" at 1. While "Tut" is not yet 1 the
  // overlay is hidden and nothing is stored, so it stays due for a later menu start.
  if (settings.GetInt("menu_tut") != 0 || settings.GetInt("Tut") != 1) {
    if (overlay) overlay->SetActive(false);
    return;
  }
  if (overlay) overlay->SetActive(true);
  // Stored even when there is no overlay to show; from then on each menu start takes the hiding
  // branch above.
  settings.SetInt("menu_tut", 1);
}

}  // namespace dustup
