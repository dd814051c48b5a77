#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dustup::services::backend::crypto {

// Hex text of `count` bytes from the operating system's secure random source.
std::string RandomHex(std::size_t count);

std::string Sha256Hex(std::string_view data);
std::string HmacSha256Hex(std::string_view key, std::string_view data);

// Comparison whose time does not depend on where the texts first differ, so a signature
// cannot be guessed one character at a time.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

}  // namespace dustup::services::backend::crypto
