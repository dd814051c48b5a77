#pragma once

#include <string>

#include "common/single_instance.h"

namespace dustup {

// Shares the game through the phone's share sheet.
class NativeShareManager : public SingleInstance<NativeShareManager> {
 public:
  // The game's store link, put after the share text (a setting).
  std::string GameSmartLink;

  static NativeShareManager* Instance() { return instance(); }

  // The text the share sheet gets: the two line breaks belong to it.
  std::string ShareText() const;
  void ShareNow();

  std::string_view ClassName() const override { return "NativeShareManager"; }
};

}  // namespace dustup
