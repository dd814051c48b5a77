#pragma once

#include <string>
#include <string_view>

#include "platform/text/text_shaper.h"

namespace dustup::platform {

// Display form of Arabic text, built on GNU FriBidi:
// - diacritic marks (harakat U+064B..U+065F and the superscript alef U+0670) are dropped
//   first, since our label fonts have no mark positioning; tatweel stays;
// - Arabic-Indic digits (U+0660..U+0669, U+06F0..U+06F9) become 0..9; Western digits are
//   never touched, so scores and round numbers read the same in both languages;
// - text with any right-to-left letter gets a right-to-left paragraph for all of its
//   lines, joined letters in their presentation forms (lam-alef as one ligature) and
//   visual order; Latin words and numbers inside it stay left to right;
// - text without right-to-left letters comes back as it was;
// - lines ('\n') are reordered one by one and keep their order;
// - bytes that are not UTF-8 become U+FFFD.
// Stateless and thread-safe.
class ArabicTextShaper final : public TextShaper {
 public:
  std::string Shape(std::string_view logicalUtf8) const override;
};

}  // namespace dustup::platform
