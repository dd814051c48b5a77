#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace dustup::engine {

// The phone's key-value settings ("music", "Tut", "SP", ...): integers under text keys.
//
// On disk it is one JSON object of integers, `settings.json` in the device's folder.
// Every change is written through at once (SetInt with a different value, DeleteKey of a
// present key, DeleteAll): the game writes a handful of values per screen, so durability
// costs nothing and a killed process never loses a spin count. Each write goes to a temp
// file in the same folder, is fsynced, renamed over the old file and the folder fsynced,
// so the file on disk is always one complete set of values, old or new.
//
// Nothing here throws. A file that cannot be read or parsed, or holds something other
// than an object, leaves the store empty; a value that is not an integer is skipped; a
// failed write keeps the change in memory. Each of these says so in one log line.
class SettingsStore {
 public:
  using LogSink = std::function<void(const std::string&)>;
  using EnvironmentLookup = std::function<std::optional<std::string>(const std::string&)>;

  static constexpr std::string_view kFileName = "settings.json";

  // Memory only: nothing is read or written.
  explicit SettingsStore(LogSink log = {});
  // Reads `folder`/settings.json now (missing means a fresh install) and writes every
  // change back; the folder is created on the first write.
  SettingsStore(std::filesystem::path folder, LogSink log);

  SettingsStore(const SettingsStore&) = delete;
  SettingsStore& operator=(const SettingsStore&) = delete;
  SettingsStore(SettingsStore&&) = default;
  SettingsStore& operator=(SettingsStore&&) = default;

  int GetInt(std::string_view key, int defaultValue = 0) const;
  void SetInt(std::string_view key, int value);
  bool HasKey(std::string_view key) const;
  void DeleteKey(std::string_view key);
  void DeleteAll();

  // Writes the whole set now. Changes are already written as they happen, so this only
  // matters after a failed write (disk full, folder gone). True when the values are on
  // disk, or when the store is memory only.
  bool Save();

  bool IsPersistent() const { return folder_.has_value(); }

  // `$XDG_DATA_HOME/dustup/devices/<id>/`, or `$HOME/.local/share/...` when
  // XDG_DATA_HOME is unset or not absolute. Empty when the id is empty or neither
  // variable gives an absolute path.
  static std::optional<std::filesystem::path> DefaultDeviceFolder(std::string_view deviceId);
  static std::optional<std::filesystem::path> DefaultDeviceFolder(
      std::string_view deviceId, const EnvironmentLookup& environment);

  // The device id as one safe file name: letters, digits, '-' and '_' stay, '.' stays
  // except in front, every other byte becomes %XX. Different ids never share a folder,
  // and no id names a parent folder or a path.
  static std::string DeviceFolderName(std::string_view deviceId);

 private:
  void Load();
  bool Write();
  void Log(const std::string& line) const;
  std::filesystem::path FilePath() const;

  std::optional<std::filesystem::path> folder_;
  LogSink log_;
  std::map<std::string, int, std::less<>> values_;
};

}  // namespace dustup::engine
