// The phone's settings file as it is found on disk: written by an older build, cut off by
// a power loss, or edited by hand.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/engine/settings_store.h"

namespace {

namespace fs = std::filesystem;
using dustup::fuzz::Require;

// One folder for the whole run, named after the process so parallel jobs do not meet.
const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / ("dustup-fuzz-settings-" + std::to_string(::getpid()));
    fs::create_directories(f);
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Folder(), ec);
    });
    return f;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using dustup::engine::SettingsStore;
  const fs::path file = Folder() / SettingsStore::kFileName;
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  int lines = 0;
  SettingsStore store(Folder(), [&lines](const std::string&) { ++lines; });
  // What the game reads at start, and the one counter it adds to.
  const int spins = store.GetInt("SP", 0);
  store.GetInt("Tut");
  store.HasKey("music");
  if (spins < 3) store.SetInt("SP", spins + 1);
  // Whatever was found, the store writes a file it reads back the same.
  SettingsStore again(Folder(), {});
  Require(again.GetInt("SP", 0) == store.GetInt("SP", 0), "the file reads back as written");
  Require(lines < 1000000, "the log stays bounded");
  return 0;
}
