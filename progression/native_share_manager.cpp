/*
 * Builds the share text with the store link at its end and hands it to the phone's share sheet, or
 * just logs when there is none.
 */
#include "progression/native_share_manager.h"

#include "platform/device/share_sheet.h"

namespace dustup {

std::string NativeShareManager::ShareText() const { return "How fast can you draw?\n #Varnock\n" + GameSmartLink; }

void NativeShareManager::ShareNow() {
  if (platform::ShareSheet* sheet = world().Service<platform::ShareSheet>()) {
    sheet->ShareText(ShareText());
  } else {
    world().log().Log("ShareNow: this phone has no share sheet");
  }
}

}  // namespace dustup
