#pragma once

#include <string>
#include <string_view>

namespace dustup::platform {

// The replacement character stands in for every byte sequence that is not UTF-8, so a
// broken name from the network still shows as text instead of stopping the label.
inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// Decodes UTF-8; each maximal ill-formed subsequence (the usual practice of the Unicode
// standard) becomes one U+FFFD, so a cut-off multi-byte letter costs one mark, not three.
std::u32string DecodeUtf8(std::string_view text);

// Encodes code points; surrogates and values above U+10FFFF become U+FFFD.
std::string EncodeUtf8(std::u32string_view codePoints);

bool IsValidUtf8(std::string_view text);

}  // namespace dustup::platform
