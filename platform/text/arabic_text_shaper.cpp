/*
 * Turns logical text into display order in two stages: a cleanup of marks and digits over the
 * whole text, then FriBidi line by line. Text without a right-to-left letter skips the second
 * stage. The work is done on UTF-32, so one element is one code point for FriBidi, and UTF-8
 * appears only at the two ends.
 */
#include "platform/text/arabic_text_shaper.h"

#include <fribidi.h>

#include <algorithm>
#include <vector>

#include "platform/text/utf8.h"

namespace dustup::platform {

namespace {

bool IsDiacriticMark(char32_t c) { return (c >= 0x064B && c <= 0x065F) || c == 0x0670; }

// The digits of both blocks are contiguous, so the offset carries over: U+0663 - U+0660 = 3 gives
// '3'.
char32_t WesternDigit(char32_t c) {
  if (c >= 0x0660 && c <= 0x0669) return U'0' + (c - 0x0660);
  if (c >= 0x06F0 && c <= 0x06F9) return U'0' + (c - 0x06F0);
  return c;
}

std::u32string DropMarksAndWesternizeDigits(std::u32string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (char32_t c : text) {
    if (!IsDiacriticMark(c)) out.push_back(WesternDigit(c));
  }
  return out;
}

// Digits and punctuation have other bidi types, so a text of only those does not count as
// right-to-left.
bool HasRightToLeftLetter(std::u32string_view text) {
  return std::any_of(text.begin(), text.end(), [](char32_t c) {
    const FriBidiCharType type = fribidi_get_bidi_type(c);
    return type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL;
  });
}

// One line as one right-to-left paragraph: levels, joining, shaping, then reordering.
std::u32string ShapeLine(std::u32string_view line) {
  if (line.empty()) return {};
  const auto len = static_cast<FriBidiStrIndex>(line.size());
  // Shaping and reordering rewrite this copy in place; `line` stays intact for the fallback
  // returns.
  std::vector<FriBidiChar> str(line.begin(), line.end());
  std::vector<FriBidiCharType> types(line.size());
  std::vector<FriBidiBracketType> brackets(line.size());
  std::vector<FriBidiLevel> levels(line.size());
  std::vector<FriBidiArabicProp> joining(line.size());

  fribidi_get_bidi_types(str.data(), len, types.data());
  fribidi_get_bracket_types(str.data(), len, types.data(), brackets.data());
  // Passed by address because FriBidi writes the resolved direction back; the reordering below
  // reads it.
  FriBidiParType base = FRIBIDI_PAR_RTL;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), len, &base,
                                          levels.data()) == 0) {
    return std::u32string(line);  // out of memory inside FriBidi: logical text beats none
  }
  // The order matters: joining needs the levels, and shaping picks letter forms from the joined
  // properties. Reordering comes last, since joining depends on logical neighbours.
  fribidi_get_joining_types(str.data(), len, joining.data());
  fribidi_join_arabic(types.data(), len, levels.data(), joining.data());
  const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
  fribidi_shape(flags, levels.data(), len, joining.data(), str.data());
  if (fribidi_reorder_line(flags, types.data(), len, 0, base, levels.data(), str.data(),
                           nullptr) == 0) {
    return std::u32string(line);
  }
  // A lam-alef ligature leaves a zero-width filler where the lam was.
  std::u32string out;
  out.reserve(str.size());
  for (FriBidiChar c : str) {
    if (c != FRIBIDI_CHAR_FILL) out.push_back(static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace

std::string ArabicTextShaper::Shape(std::string_view logicalUtf8) const {
  const std::u32string text = DropMarksAndWesternizeDigits(DecodeUtf8(logicalUtf8));
  if (!HasRightToLeftLetter(text)) return EncodeUtf8(text);
  std::u32string out;
  out.reserve(text.size());
  std::size_t begin = 0;
  while (true) {
    // Text ending in '\n' gives one last empty line, which shapes to nothing, so the break is
    // kept.
    const std::size_t end = text.find(U'\n', begin);
    const std::u32string_view line =
        std::u32string_view(text).substr(begin, end == std::u32string::npos ? end : end - begin);
    out += ShapeLine(line);
    if (end == std::u32string::npos) break;
    out.push_back(U'\n');
    begin = end + 1;
  }
  return EncodeUtf8(out);
}

}  // namespace dustup::platform
