#include "progression/mission_item.h"

#include "backend/play_fab_manager.h"
#include "common/scene_objects.h"
#include "menu/set_arabic_text_example.h"
#include "menu/ui_manager.h"
#include "platform/device/browser.h"
#include "platform/engine/animator.h"
#include "progression/mission_completed_side_banner.h"
#include "progression/missions_manager.h"
#include "progression/missions_progress.h"
#include "progression/native_share_manager.h"

namespace dustup {

using scene_objects::Decimal;
using scene_objects::SetLabel;
using scene_objects::Show;

namespace {

void SaveMissions() {
  if (PlayFabManager* backend = PlayFabManager::instance()) backend->UpdateMissions();
}

void CheckBadge() {
  if (MissionsManager* missions = MissionsManager::instance()) missions->CheckIfAnyRemainingUnCollectedMissions();
}

}  // namespace

// Applies the change to every record with this entry's Name, duplicates included, and does nothing
// while there is no MissionsProgress.
template <class Change>
void MissionItem::ForEachRecord(Change change) {
  MissionsProgress* progress = MissionsProgress::instance();
  if (!progress) return;
  for (auto& record : progress->Missions) {
    if (record.Name == Name) change(record);
  }
}

std::string MissionItem::ArabicTitle() const {
  std::vector<SetArabicTextExample*> found;
  gameObject().GetComponentsInChildren<SetArabicTextExample>(found, true);
  return found.empty() ? std::string() : found.front()->text;
}

void MissionItem::ShowProgress() {
  if (engine::Image* bar = ProgressBar.get()) bar->fillAmount = Limit > 0.0f ? ProgressNumber / Limit : 1.0f;
  SetLabel(CompletionLimitText, Decimal(ProgressNumber) + "/" + Decimal(Limit));
}

void MissionItem::HideSharingButtons() {
  Show(ShareTheGameButton, false);
  Show(FollowUsButton, false);
}

void MissionItem::ShowCompleted() {
  Show(CollectButton, true);
  Show(Glow, true);
  Show(BarHolder, false);
}

void MissionItem::FillData(bool _isCompleted, bool _isCollected, bool _isNotified, int _progress) {
  IsCompleted = _isCompleted;
  IsCollected = _isCollected;
  IsNotified = _isNotified;
  ProgressNumber = static_cast<float>(_progress);
  // Collected is tested first, so it wins even over a record not marked completed. The stamp then
  // appears without its animation.
  if (IsCollected) {
    CollectEffects(false);
  } else if (!IsCompleted) {
    // Entries with a share or follow button do not get the bar holder shown here.
    if (!ShareTheGameButton && !FollowUsButton) Show(BarHolder, true);
    Show(CollectButton, false);
    Show(CollectAnimatedObject, false);
    Show(Glow, false);
    ShowProgress();
  } else {
    ShowCompleted();
    HideSharingButtons();
  }
}

void MissionItem::UpdateValues(int headshots) {
  // Callers without a count pass -1, which becomes one step. With Limit 5 and progress 4, three
  // headshots give 7 and complete the mission.
  const int increment = headshots <= 1 ? 1 : headshots;
  ProgressNumber += static_cast<float>(increment);
  ShowProgress();
  ForEachRecord([increment](auto& record) { record.Progress += increment; });
  if (Limit <= ProgressNumber) {
    ForEachRecord([](auto& record) { record.IsCompleted = true; });
    IsCompleted = true;
    ShowCompleted();
    // Takes over the record's mark, so that a mission already announced there is not announced
    // again by this entry.
    ForEachRecord([this](const auto& record) { IsNotifiedMissionProgressSide = record.IsNotified; });
    AnnounceOnce();
    HideSharingButtons();
  }
  CheckBadge();
}

void MissionItem::AnnounceOnce() {
  if (IsNotified || IsNotifiedMissionProgressSide) return;
  UIManager* ui = UIManager::instance();
  // Without a banner object neither the entry nor its record is marked as notified.
  if (!ui || !ui->MissionSideBannerObject) return;
  MissionCompletedSideBanner::Announce(ui->MissionSideBannerObject, Name, ArabicTitle());
  ForEachRecord([](auto& record) { record.IsNotified = true; });
  IsNotified = true;
  SaveMissions();
}

void MissionItem::Collect() {
  if (IsCompleted && !IsCollected) {
    CollectEffects(true);
    ForEachRecord([](auto& record) { record.IsCollected = true; });
    // Set before the currency call, so another press no longer passes the test above.
    IsCollected = true;
    if (PlayFabManager* backend = PlayFabManager::instance()) {
      backend->MissionRewardName = Name;
      backend->AddCurrency(Reward, ShopData::CurrencyType::Gold, false, true);
    }
  }
  CheckBadge();
}

void MissionItem::CollectEffects(bool _withAnimation) {
  if (engine::GameObject* stamp = CollectAnimatedObject.get()) {
    // Set before the stamp is shown, because MissionCollectedStamp::OnEnable mutes the sounds if
    // it finds the animator disabled.
    if (auto* animator = stamp->GetComponent<engine::Animator>()) animator->SetEnabled(_withAnimation);
  }
  Show(CollectAnimatedObject, true);
  Show(CollectButton, false);
  Show(BarHolder, false);
  Show(Glow, true);
  if (engine::GameObject* glow = Glow.get()) {
    // The glow's animator goes off before the colour is set, so that it does not animate over it.
    if (auto* animator = glow->GetComponent<engine::Animator>()) animator->SetEnabled(false);
    if (auto* image = glow->GetComponent<engine::Image>()) image->color = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  }
  HideSharingButtons();
}

void MissionItem::ShareTheGameButtonPressed() {
  if (NativeShareManager* share = NativeShareManager::Instance()) share->ShareNow();
  Invoke("UpdateValueShareWithDelay", 5.0f);
}

void MissionItem::FollowUsOnInstagramButtonPressed() {
  if (platform::Browser* browser = world().Service<platform::Browser>()) {
    browser->OpenURL(FollowUsAddress);
  } else {
    world().log().Log("FollowUsOnInstagramButtonPressed: this phone has no browser");
  }
  Invoke("UpdateValueFolloweWithDelay", 5.0f);
}

void MissionItem::UpdateValueShareWithDelay() {
  if (MissionsManager* missions = MissionsManager::instance()) missions->MissionTrigger(MissionsManager::MissionCatType::Share, -1);
}

void MissionItem::UpdateValueFolloweWithDelay() {
  if (MissionsManager* missions = MissionsManager::instance()) {
    missions->MissionTrigger(MissionsManager::MissionCatType::Instagram, -1);
  }
}

}  // namespace dustup
