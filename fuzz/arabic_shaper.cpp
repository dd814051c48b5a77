// Any text a label shows passes the shaper first, player names included: names come from
// other players, so every byte sequence reaches it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/text/arabic_text_shaper.h"
#include "platform/text/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using dustup::fuzz::Require;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const dustup::platform::ArabicTextShaper shaper;
  const std::string shaped = shaper.Shape(text);
  Require(dustup::platform::IsValidUtf8(shaped), "the shaped text is UTF-8");
  const std::u32string in = dustup::platform::DecodeUtf8(text);
  const std::u32string out = dustup::platform::DecodeUtf8(shaped);
  // Shaping drops marks and joins lam-alef, it never adds letters.
  Require(out.size() <= in.size(), "shaping never lengthens the text");
  Require(dustup::platform::EncodeUtf8(out) == shaped, "the shaped text re-encodes the same");
  return 0;
}
