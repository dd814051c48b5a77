#pragma once

#include <string>
#include <vector>

#include "platform/device/browser.h"

namespace dustup::platform {

// A browser that opens nothing: it keeps each address asked for, for a headless phone.
// A desktop build gives the World a browser that opens the real one instead.
class RecordingBrowser final : public Browser {
 public:
  void OpenURL(const std::string& address) override { opened_.push_back(address); }
  const std::vector<std::string>& Opened() const { return opened_; }

 private:
  std::vector<std::string> opened_;
};

}  // namespace dustup::platform
