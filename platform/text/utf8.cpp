/*
 * Converts between UTF-8 and UTF-32 and checks UTF-8 for validity. Decoding and checking share one
 * routine that reads a single code point and moves the position on, so they agree on what is
 * ill-formed. Bad input never stops a conversion; it turns into the replacement character.
 */
#include "platform/text/utf8.h"

#include <cstdint>

namespace dustup::platform {

namespace {

struct LeadInfo {
  int length;           // bytes in the whole sequence; 0 for a byte that cannot start one
  std::uint8_t low;     // allowed range of the second byte: it rules out overlong forms,
  std::uint8_t high;    // surrogates and values above U+10FFFF in one check
  char32_t initial;     // payload bits of the lead byte
};

// 0x80..0xC1 and 0xF5..0xFF fall through to length 0: continuation bytes, leads that could only be
// overlong, and leads beyond U+10FFFF.
LeadInfo ClassifyLead(std::uint8_t b) {
  if (b < 0x80) return {1, 0, 0, b};
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF, static_cast<char32_t>(b & 0x1F)};
  // A second byte from 0xA0 makes the smallest result U+0800; anything lower would fit in two
  // bytes.
  if (b == 0xE0) return {3, 0xA0, 0xBF, 0};
  // Stopping at 0x9F makes U+D7FF the largest result, just below the surrogates.
  if (b == 0xED) return {3, 0x80, 0x9F, 0xD};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF, static_cast<char32_t>(b & 0x0F)};
  if (b == 0xF0) return {4, 0x90, 0xBF, 0};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF, static_cast<char32_t>(b & 0x07)};
  if (b == 0xF4) return {4, 0x80, 0x8F, 4};
  return {0, 0, 0, 0};
}

// The flag is needed beside the value, because a correctly encoded U+FFFD decodes to the same
// value as an error.
struct Decoded {
  char32_t value;
  bool valid;
};

// Reads one code point at `pos`, advancing past it (or past the ill-formed part).
Decoded DecodeOne(std::string_view text, std::size_t& pos) {
  // Needs pos < text.size(); at least one byte is consumed, so the callers' loops always end.
  const auto lead = static_cast<std::uint8_t>(text[pos]);
  ++pos;
  const LeadInfo info = ClassifyLead(lead);
  if (info.length == 1) return {info.initial, true};
  if (info.length == 0) return {kReplacementCharacter, false};
  char32_t value = info.initial;
  for (int i = 1; i < info.length; ++i) {
    if (pos >= text.size()) return {kReplacementCharacter, false};
    const auto b = static_cast<std::uint8_t>(text[pos]);
    const std::uint8_t low = i == 1 ? info.low : std::uint8_t{0x80};
    const std::uint8_t high = i == 1 ? info.high : std::uint8_t{0xBF};
    // The offending byte is not consumed, as it may start the next character: E2 82 41 gives
    // U+FFFD, then 'A'.
    if (b < low || b > high) return {kReplacementCharacter, false};
    // Six payload bits per byte: for E2 82 AC the value goes 0x2, 0x82, 0x20AC.
    value = (value << 6) | (b & 0x3Fu);
    ++pos;
  }
  return {value, true};
}

bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  // Enough for the whole result, since a code point takes at least one byte.
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) out.push_back(DecodeOne(text, pos).value);
  return out;
}

std::string EncodeUtf8(std::u32string_view codePoints) {
  std::string out;
  // Three bytes cover code points up to U+FFFF; the string can still grow for four-byte ones.
  out.reserve(codePoints.size() * 3);
  for (char32_t c : codePoints) {
    // Replaced before the length is chosen, so a surrogate comes out as the three bytes of U+FFFD.
    if (!IsScalarValue(c)) c = kReplacementCharacter;
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

bool IsValidUtf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (!DecodeOne(text, pos).valid) return false;
  }
  return true;
}

}  // namespace dustup::platform
