#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace dustup::bench {

// A fresh folder under the system's temporary one; empty when none could be made.
inline std::filesystem::path MakeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dustup-bench-XXXXXX").string();
  return ::mkdtemp(pattern.data()) != nullptr ? std::filesystem::path(pattern) : std::filesystem::path();
}

// A fresh folder, removed with everything in it when the object goes.
struct TempDir {
  std::filesystem::path path = MakeTempDir();
  TempDir() = default;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace dustup::bench
