/*
 * Keeps a phone's login id as the first line of a file in its data folder, and turns device names
 * into folders. LoadOrCreate reads the stored id, checks it, and makes and stores a new one if
 * that fails; LoadExisting stops after the check and writes nothing. DeviceFolder builds a path
 * only from a name DeviceNameProblem accepts.
 */
#include "backend/device_identity.h"

#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

namespace dustup::device_identity {

namespace {

// A file that cannot be opened gives none, but an empty file gives an empty id. LoadOrCreate
// therefore replaces the first without a note and reports the second as not valid.
std::optional<std::string> ReadStored(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) return std::nullopt;
  std::string id;
  std::getline(in, id);
  return id;
}

bool Store(const std::filesystem::path& folder, const std::string& id, std::string* note) {
  std::error_code ec;
  // The error is not looked at here: if the folder could not be made, opening the temporary file
  // fails and is reported below.
  std::filesystem::create_directories(folder, ec);
  const std::filesystem::path temp = folder / (std::string(kFileName) + ".tmp");
  {
    // The block closes the stream before the rename, which Windows refuses for a file still open.
    std::ofstream out(temp, std::ios::trunc);
    out << id << '\n';
    // Pushes the buffered text out so that a full disk shows in the stream's state before it is
    // tested.
    out.flush();
    if (!out) {
      if (note) *note = "the device id cannot be written in " + folder.string();
      return false;
    }
  }
  std::filesystem::rename(temp, folder / kFileName, ec);
  if (ec) {
    if (note) *note = "the device id cannot be stored: " + ec.message();
    // This call overwrites `ec`, so the message has to be taken first.
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

std::string NewDeviceId(const std::function<unsigned()>& randomWord) {
  std::random_device device;
  std::ostringstream id;
  id << std::hex;
  for (int i = 0; i < 8; ++i) {
    // Keeps the low 16 bits, four hex digits, of each of the eight words: 7 becomes "0007". The
    // width is set on each turn because a stream forgets it after one output.
    const unsigned word = (randomWord ? randomWord() : device()) & 0xFFFFu;
    id.width(4);
    id.fill('0');
    id << word;
  }
  return id.str();
}

bool IsValidDeviceId(const std::string& id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    // Bytes above 127 fail on either kind of char: as negative values they are below the blank, as
    // positive ones above '~'.
    if (c <= ' ' || c > '~') return false;
  }
  return true;
}

std::optional<std::string> LoadOrCreate(const std::filesystem::path& folder, std::string* note,
                                        const std::function<unsigned()>& randomWord) {
  const std::filesystem::path file = folder / kFileName;
  if (auto stored = ReadStored(file)) {
    if (IsValidDeviceId(*stored)) return stored;
    if (note) *note = "the stored device id in " + file.string() + " is not valid; a new one is made";
  }
  std::string id = NewDeviceId(randomWord);
  // An id that could not be stored is not handed out, as the next start would make another and
  // find another account.
  if (!Store(folder, id, note)) return std::nullopt;
  return id;
}

std::optional<std::string> LoadExisting(const std::filesystem::path& folder) {
  auto stored = ReadStored(folder / kFileName);
  if (!stored || !IsValidDeviceId(*stored)) return std::nullopt;
  return stored;
}

std::string DeviceNameProblem(std::string_view name) {
  if (name.empty()) return "a device name cannot be empty";
  if (name.size() > kMaxDeviceNameLength) {
    return "a device name has at most " + std::to_string(kMaxDeviceNameLength) + " characters, this one has " +
           std::to_string(name.size());
  }
  if (name.front() == '.') return "a device name cannot start with '.'";
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (!plain) return "a device name holds only letters, digits, '-', '_' and '.'";
  }
  return {};
}

std::optional<std::filesystem::path> DeviceFolder(const std::filesystem::path& devicesFolder, std::string_view name,
                                                  std::string* problem) {
  std::string why = DeviceNameProblem(name);
  if (!why.empty()) {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  }
  return devicesFolder / std::string(name);
}

}  // namespace dustup::device_identity
