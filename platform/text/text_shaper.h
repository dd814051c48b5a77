#pragma once

#include <string>
#include <string_view>

namespace dustup::platform {

// Turns text in logical (typed) order into the order and letter forms a plain label
// renderer can draw left to right. Labels never do their own bidi or joining, so every
// Arabic text, player names included, goes through one of these first.
class TextShaper {
 public:
  virtual ~TextShaper() = default;
  virtual std::string Shape(std::string_view logicalUtf8) const = 0;
};

}  // namespace dustup::platform
