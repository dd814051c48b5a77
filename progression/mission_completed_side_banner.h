#pragma once

#include <string>

#include "common/scheduled_methods.h"
#include "common/single_instance.h"
#include "platform/engine/ui.h"

namespace dustup {

// The side banner that announces a completed mission. It shows itself through its
// object's rise animation and hides itself at the animation's end.
class MissionCompletedSideBanner : public SingleInstance<MissionCompletedSideBanner> {
 public:
  engine::Ref<engine::Text> MissionTitle;
  engine::Ref<engine::GameObject> DescEnglish, DescArabic;
  std::string ArabicFont = "Arabic";
  std::string EnglishFont = "English";

  // Puts the mission's title in the banner's language and shows the banner object.
  // False when the scene has no banner.
  static bool Announce(const engine::Ref<engine::GameObject>& bannerObject, const std::string& name,
                       const std::string& arabicTitle);

  // The end of the rise animation.
  void HideBanner();

  const engine::MethodTable* Methods() const override {
    static const auto table = ScheduledMethods<MissionCompletedSideBanner>(
        {{"HideBanner", &MissionCompletedSideBanner::HideBanner}});
    return &table;
  }
  std::string_view ClassName() const override { return "MissionCompletedSideBanner"; }

 protected:
  void AwakeInstance() override;

 private:
  void SetTitle(const std::string& name, const std::string& arabicTitle);
};

}  // namespace dustup
