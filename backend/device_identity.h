#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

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

}  // namespace dustup::device_identity
