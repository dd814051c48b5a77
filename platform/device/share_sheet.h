#pragma once

#include <string>

namespace dustup::platform {

// The phone's system share sheet: the player picks where a text goes.
class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void ShareText(const std::string& text) = 0;
};

}  // namespace dustup::platform
