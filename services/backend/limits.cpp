/*
 * Checks text byte by byte as UTF-8, without decoding code points. The validator takes a sequence
 * length from the lead byte, checks the bytes that follow and jumps ahead by that length. The name
 * check builds on it, and the character count relies on its caller having validated the text
 * first.
 */
#include "services/backend/limits.h"

namespace dustup::services::backend {
namespace {

// Length of the UTF-8 sequence starting with `lead`, or 0 when it cannot start one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Rejects overlong forms, surrogates and code points past U+10FFFF.
bool SecondByteInRange(unsigned char lead, unsigned char second) {
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second <= 0x8F;
  return true;
}

}  // namespace

bool TextRules::IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = SequenceLength(lead);
    // A sequence cut off by the end of the text is refused before its bytes are read: E2 82 at the
    // end asks for three bytes and has two.
    if (length == 0 || i + length > text.size()) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return false;
    }
    if (length > 1 && !SecondByteInRange(lead, static_cast<unsigned char>(text[i + 1]))) {
      return false;
    }
    i += length;
  }
  return true;
}

std::size_t TextRules::CountCharacters(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) {
    if (!IsContinuation(static_cast<unsigned char>(c))) ++count;
  }
  return count;
}

bool TextRules::IsValidName(std::string_view text, std::size_t max_bytes) {
  if (text.empty() || text.size() > max_bytes || !IsValidUtf8(text)) return false;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    // Looking at single bytes is enough here, since every byte of a multi-byte sequence is 0x80 or
    // higher.
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

}  // namespace dustup::services::backend
