#pragma once

#include <string>

#include "common/scheduled_methods.h"
#include "platform/engine/component.h"
#include "platform/engine/ui.h"

namespace dustup {

// One entry of the missions screen: its progress bar and count, the collect button, the
// collected stamp, and on the sharing and following missions their button.
class MissionItem : public engine::Component {
 public:
  using Object = engine::Ref<engine::GameObject>;

  std::string Name;
  engine::Ref<engine::Text> RewardText;
  engine::Ref<engine::Text> CompletionLimitText;
  engine::Ref<engine::Image> ProgressBar;
  int Reward = 0;
  float ProgressNumber = 0.0f;
  float Limit = 1.0f;
  Object CollectButton, CollectAnimatedObject, Glow, BarHolder;
  bool IsCompleted = false;
  bool IsCollected = false;
  bool IsNotified = false;
  Object ShareTheGameButton, FollowUsButton;
  // The maker's social-media page the follow button opens (a setting).
  std::string FollowUsAddress;

  void FillData(bool _isCompleted, bool _isCollected, bool _isNotified, int _progress);
  void UpdateValues(int headshots);
  void Collect();
  void CollectEffects(bool _withAnimation);
  void ShareTheGameButtonPressed();
  void FollowUsOnInstagramButtonPressed();
  void UpdateValueShareWithDelay();
  void UpdateValueFolloweWithDelay();

  // The Arabic title the entry's own Arabic text component holds.
  std::string ArabicTitle() const;

  const engine::MethodTable* Methods() const override {
    static const auto table = ScheduledMethods<MissionItem>(
        {{"UpdateValueShareWithDelay", &MissionItem::UpdateValueShareWithDelay},
         {"UpdateValueFolloweWithDelay", &MissionItem::UpdateValueFolloweWithDelay}});
    return &table;
  }
  std::string_view ClassName() const override { return "MissionItem"; }

 private:
  void ShowProgress();
  void ShowCompleted();
  void HideSharingButtons();
  void AnnounceOnce();
  template <class Change>
  void ForEachRecord(Change change);

  bool IsNotifiedMissionProgressSide = false;
};

}  // namespace dustup
