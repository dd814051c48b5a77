#pragma once

#include <string>
#include <vector>

#include "platform/device/share_sheet.h"

namespace dustup::platform {

// A share sheet with nowhere to send: it keeps each request so the game's side of
// sharing can be checked headless.
class RecordingShareSheet final : public ShareSheet {
 public:
  void ShareText(const std::string& text) override { shared_.push_back(text); }
  const std::vector<std::string>& Shared() const { return shared_; }

 private:
  std::vector<std::string> shared_;
};

}  // namespace dustup::platform
