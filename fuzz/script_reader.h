#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dustup::fuzz {

// Reads a fuzz input front to back as a script: single bytes for choices and
// length-prefixed texts, so a seed is easy to write by hand and a mutation changes one
// step, not the reading of every step after it. A finished input reads as zeros.
class ScriptReader {
 public:
  ScriptReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool done() const { return at_ >= size_; }

  // A choice among `count` (at least 1) things.
  std::size_t Choice(std::size_t count) { return done() ? 0 : data_[at_++] % count; }

  // A text of up to `max_bytes`: a two-byte length, then that many bytes (fewer when the
  // input ends first).
  std::string Text(std::size_t max_bytes) {
    std::size_t length = Choice(256) << 8;
    length |= Choice(256);
    if (length > max_bytes) length %= max_bytes + 1;
    if (length > size_ - at_) length = size_ - at_;
    std::string text(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace dustup::fuzz
