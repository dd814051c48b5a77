#pragma once

#include <string>

namespace dustup::platform {

// The phone's web browser.
class Browser {
 public:
  virtual ~Browser() = default;
  virtual void OpenURL(const std::string& address) = 0;
};

}  // namespace dustup::platform
