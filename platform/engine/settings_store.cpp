/*
 * Keeps integer settings in a map and mirrors the whole map to one JSON file. The folder
 * constructor runs Load once; after that, reads come from memory and each change goes through
 * Write, which replaces the file as a whole by way of a temp file and a rename. The file helpers
 * hand failures back to SettingsStore, which turns them into log lines. Without a folder the same
 * calls work on the map alone.
 */
#include "platform/engine/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "platform/text/utf8.h"

namespace dustup::engine {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr std::string_view kTempInfix = ".tmp-";

std::string ErrnoText() { return std::strerror(errno); }

// Closes a file descriptor on every way out of a write.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }
  // Unlike the destructor this reports the result, since a delayed write error can surface at
  // close. The descriptor is forgotten first, so the destructor does not close the same number
  // again, even after a failure.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, std::string_view content) {
  while (!content.empty()) {
    const ssize_t n = ::write(fd, content.data(), content.size());
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as a failure too, or a write that makes no progress would loop forever.
    if (n <= 0) return false;
    // One write may take only a part: after 4096 of 10000 bytes, the next round sends the
    // remaining 5904.
    content.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// The folder's own entry must reach the disk too, or the rename can be lost on power cut.
bool SyncFolder(const fs::path& folder) {
  FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return dir.Get() >= 0 && ::fsync(dir.Get()) == 0;
}

// Temp file in the same folder (rename is only atomic within one file system), written,
// fsynced, renamed over `target`. Returns an empty text on success, else what failed.
std::string ReplaceFileAtomically(const fs::path& target, std::string_view content) {
  const fs::path folder = target.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return "cannot create the folder: " + ec.message();

  std::string pattern = target.string() + std::string(kTempInfix) + "XXXXXX";
  // mkstemp fills in the X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FileDescriptor file(::mkstemp(name.data()));
  if (file.Get() < 0) return "cannot create a temp file: " + ErrnoText();
  const fs::path temp(name.data());

  std::string failure;
  // The order matters: the content is synced before the rename, so a power cut cannot leave the
  // target's name on half-written data. Each text is taken from errno at once, before the cleanup
  // below can change it.
  if (!WriteAll(file.Get(), content)) {
    failure = "cannot write the temp file: " + ErrnoText();
  } else if (::fsync(file.Get()) != 0) {
    failure = "cannot sync the temp file: " + ErrnoText();
  } else if (!file.Close()) {
    failure = "cannot close the temp file: " + ErrnoText();
  } else if (::rename(temp.c_str(), target.c_str()) != 0) {
    failure = "cannot rename the temp file: " + ErrnoText();
  }
  if (!failure.empty()) {
    fs::remove(temp, ec);
    return failure;
  }
  // The new content is already in place here; a failure means the rename may not outlast a power
  // cut.
  if (!SyncFolder(folder)) return "cannot sync the folder: " + ErrnoText();
  return {};
}

// A temp file left behind means a write was cut off before its rename; the settings
// file itself still holds the set before it, so the leftover is only clutter.
void RemoveLeftoverTempFiles(const fs::path& folder) {
  std::error_code ec;
  const std::string prefix = std::string(SettingsStore::kFileName) + std::string(kTempInfix);
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) == 0) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

std::optional<std::string> ReadWholeFile(const fs::path& path, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = ErrnoText();
    return std::nullopt;
  }
  // An empty file yields an empty text, not an error; Load then rejects it as invalid JSON.
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = "read error";
    return std::nullopt;
  }
  return text.str();
}

std::optional<int> AsInt(const json& value) {
  // Unsigned comes first because is_number_integer also accepts unsigned values, and
  // 18446744073709551615 read as a signed 64-bit number would turn into -1. Here it is refused, as
  // are 3000000000, 1.0 and true.
  if (value.is_number_unsigned()) {
    const auto v = value.get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(v);
  }
  if (value.is_number_integer()) {
    const auto v = value.get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
    return static_cast<int>(v);
  }
  return std::nullopt;
}

std::optional<std::string> Lookup(const SettingsStore::EnvironmentLookup& environment,
                                  const std::string& name) {
  std::optional<std::string> value = environment(name);
  // Relative values are invalid for these variables and are ignored, as the XDG base
  // directory rules ask.
  if (!value || value->empty() || !fs::path(*value).is_absolute()) return std::nullopt;
  return value;
}

}  // namespace

SettingsStore::SettingsStore(LogSink log) : log_(std::move(log)) {}

SettingsStore::SettingsStore(std::filesystem::path folder, LogSink log)
    : folder_(std::move(folder)), log_(std::move(log)) {
  Load();
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
  const auto it = values_.find(key);
  return it == values_.end() ? defaultValue : it->second;
}

void SettingsStore::SetInt(std::string_view key, int value) {
  // By default json::dump throws on text that is not UTF-8, so such a key must not enter the map.
  if (!platform::IsValidUtf8(key)) {
    Log("Settings: ignoring a key that is not UTF-8 text");
    return;
  }
  const auto it = values_.find(key);
  // An equal value skips the write, so setting it again does not retry a failed one. Save or the
  // next real change does, as both write the whole map.
  if (it != values_.end() && it->second == value) return;
  values_.insert_or_assign(std::string(key), value);
  Write();
}

bool SettingsStore::HasKey(std::string_view key) const { return values_.contains(key); }

void SettingsStore::DeleteKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  Write();
}

void SettingsStore::DeleteAll() {
  values_.clear();
  Write();
}

bool SettingsStore::Save() { return Write(); }

// Dereferences the folder, so call it only when one is set: Load runs from the folder constructor,
// and Write checks first.
std::filesystem::path SettingsStore::FilePath() const { return *folder_ / kFileName; }

void SettingsStore::Log(const std::string& line) const {
  if (log_) log_(line);
}

void SettingsStore::Load() {
  const fs::path path = FilePath();
  RemoveLeftoverTempFiles(*folder_);
  std::error_code ec;
  // A file that is simply not there leaves ec clear; ec is set when the lookup itself failed.
  if (!fs::exists(path, ec)) {
    if (ec) {
      Log("Settings: cannot look for " + path.string() + " (" + ec.message() +
          "); starting empty");
    }
    return;  // otherwise a fresh install
  }
  std::string error;
  const std::optional<std::string> text = ReadWholeFile(path, error);
  if (!text) {
    Log("Settings: cannot read " + path.string() + " (" + error + "); starting empty");
    return;
  }
  json root;
  try {
    root = json::parse(*text);
  } catch (const json::exception& e) {
    Log("Settings: " + path.string() + " is not valid JSON (" + e.what() +
        "); starting empty");
    return;
  }
  if (!root.is_object()) {
    Log("Settings: " + path.string() + " does not hold an object of values; starting empty");
    return;
  }
  for (const auto& [key, value] : root.items()) {
    // One bad value costs only its own key. That key also leaves the file at the next successful
    // Write, which stores just the map.
    if (const std::optional<int> number = AsInt(value)) {
      values_.emplace(key, *number);
    } else {
      Log("Settings: ignoring \"" + key + "\" in " + path.string() +
          ": not an integer of the int range");
    }
  }
}

bool SettingsStore::Write() {
  // A memory-only store has nothing to write, which counts as success.
  if (!folder_) return true;
  const json root(values_);
  const std::string failure = ReplaceFileAtomically(FilePath(), root.dump(2) + "\n");
  if (failure.empty()) return true;
  Log("Settings: could not write " + FilePath().string() + " (" + failure +
      "); the change is kept in memory only");
  return false;
}

std::string SettingsStore::DeviceFolderName(std::string_view deviceId) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (std::size_t i = 0; i < deviceId.size(); ++i) {
    // Where char is signed, bytes above 127 would be negative without the cast and index outside
    // kHex.
    const auto byte = static_cast<unsigned char>(deviceId[i]);
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                       (byte == '.' && i > 0);
    if (plain) {
      name.push_back(static_cast<char>(byte));
    } else {
      // The percent sign is escaped as well, which keeps names distinct: id "/" becomes "%2F"
      // while id "%2F" becomes "%252F". An id of ".." becomes "%2E.", which no longer means the
      // parent folder.
      name.push_back('%');
      name.push_back(kHex[byte >> 4]);
      name.push_back(kHex[byte & 0x0F]);
    }
  }
  return name;
}

std::optional<std::filesystem::path> SettingsStore::DefaultDeviceFolder(
    std::string_view deviceId) {
  const auto processEnvironment = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  return DefaultDeviceFolder(deviceId, processEnvironment);
}

std::optional<std::filesystem::path> SettingsStore::DefaultDeviceFolder(
    std::string_view deviceId, const EnvironmentLookup& environment) {
  // An empty id would give an empty name, and the path would then be the folder that holds all
  // devices.
  if (deviceId.empty()) return std::nullopt;
  fs::path base;
  if (const auto dataHome = Lookup(environment, "XDG_DATA_HOME")) {
    base = *dataHome;
  } else if (const auto home = Lookup(environment, "HOME")) {
    base = fs::path(*home) / ".local" / "share";
  } else {
    return std::nullopt;
  }
  // With XDG_DATA_HOME set to /data, the id "a:b" gives /data/dustup/devices/a%3Ab.
  return base / "dustup" / "devices" / DeviceFolderName(deviceId);
}

}  // namespace dustup::engine
