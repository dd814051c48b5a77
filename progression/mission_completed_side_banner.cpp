/*
 * Puts a completed mission's name on a side banner and shows it. Announce works on the object it
 * is handed, and the banner component is optional: without one the object is still shown, with its
 * title unchanged. The language decides which description is visible, set at awake, and which font
 * and text the title gets, set at each announcement.
 */
#include "progression/mission_completed_side_banner.h"

#include "common/scene_objects.h"
#include "menu/set_arabic_text_example.h"

namespace dustup {

using scene_objects::Show;

void MissionCompletedSideBanner::AwakeInstance() {
  const bool arabic = world().IsArabic();
  Show(DescArabic, arabic);
  Show(DescEnglish, !arabic);
}

bool MissionCompletedSideBanner::Announce(const engine::Ref<engine::GameObject>& bannerObject,
                                          const std::string& name, const std::string& arabicTitle) {
  engine::GameObject* object = bannerObject.get();
  if (!object) return false;
  if (auto* banner = object->GetComponent<MissionCompletedSideBanner>()) banner->SetTitle(name, arabicTitle);
  // A banner already up starts its rise again for the new mission.
  object->SetActive(false);
  object->SetActive(true);
  return true;
}

void MissionCompletedSideBanner::SetTitle(const std::string& name, const std::string& arabicTitle) {
  engine::Text* title = MissionTitle.get();
  if (!title) return;
  auto* arabic = title->gameObject().GetComponent<SetArabicTextExample>();
  if (world().IsArabic()) {
    title->font = ArabicFont;
    // If the title carries the Arabic text component, the text goes through it; otherwise the
    // title takes the shaped text directly.
    if (arabic) {
      arabic->text = arabicTitle;
      arabic->SetEnabled(true);
      arabic->FixCustom();
    } else {
      title->text = world().Shape(arabicTitle);
    }
    return;
  }
  if (arabic) arabic->SetEnabled(false);
  title->font = EnglishFont;
  title->text = name;
}

void MissionCompletedSideBanner::HideBanner() { gameObject().SetActive(false); }

}  // namespace dustup
