#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dustup::device_identity {

// The identifier a phone logs in with: made once, from the system's random source, and
// kept in the phone's data folder, so the same phone finds the same account after every
// restart. It is identity, not gameplay, so it never draws from a World's seeded random.
inline constexpr const char* kFileName = "device_id";

// 32 lower-case hex digits from `randomWord` (std::random_device when none is given).
std::string NewDeviceId(const std::function<unsigned()>& randomWord = {});

// Whether a stored id can be logged in with: 1 to 64 printable characters, no blanks.
// Ids of other forms are kept as they are, so an older phone keeps its account.
bool IsValidDeviceId(const std::string& id);

// The id kept in `folder`, made and stored (through a temporary file and a rename, so a
// killed process never leaves half an id) on the first call. A stored file that does not
// hold a valid id is replaced by a new one and `note` says so: without a valid id the
// phone could not log in at all. None, with the reason in `note`, when the folder cannot
// be written.
std::optional<std::string> LoadOrCreate(const std::filesystem::path& folder, std::string* note = nullptr,
                                        const std::function<unsigned()>& randomWord = {});

// The id kept in `folder`, never making one: none when the phone has no valid id there.
std::optional<std::string> LoadExisting(const std::filesystem::path& folder);

// The longest device name a player may choose: well inside every file system's limit for
// one folder name.
inline constexpr std::size_t kMaxDeviceNameLength = 64;

// Why `name` cannot name a phone's folder, or empty when it can. A device name is one
// folder name under the devices folder, never a path: 1 to kMaxDeviceNameLength letters,
// digits, '-', '_' and '.', not starting with '.' (so neither "." nor ".." nor a hidden
// folder), and nothing else (no separator, blank or control character). Refusing rather
// than encoding keeps the folder a player sees the same as the name they typed.
std::string DeviceNameProblem(std::string_view name);

// `devicesFolder`/`name` when the name is a device name; none, with the reason in
// `problem`, otherwise.
std::optional<std::filesystem::path> DeviceFolder(const std::filesystem::path& devicesFolder, std::string_view name,
                                                  std::string* problem = nullptr);

}  // namespace dustup::device_identity
