/*
 * Checks how a device id is generated, stored, read back and replaced, and which device names may
 * become a folder. Most tests work in a temporary directory and inspect the files that
 * LoadOrCreate leaves there. One test goes further and logs in twice with the stored id, to show
 * that the id is what ties a phone to its account. The name table checks DeviceNameProblem and
 * DeviceFolder against each other, then creates an id to see where the files land.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "backend/device_identity.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

namespace fs = std::filesystem;

// Returns the first line without its line break. A file that cannot be opened gives an empty
// string, so a comparison fails instead of throwing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(DeviceIdentity, IsMadeOnceAndKeptInTheDevicesFolder) {
  core::testing::TempDir dir;
  // Neither "devices" nor "my-phone" exists yet, so LoadOrCreate has to create the whole path.
  const fs::path folder = dir.path() / "devices" / "my-phone";
  std::string note;
  const auto first = device_identity::LoadOrCreate(folder, &note);
  // ASSERT is needed because the optional is dereferenced below; the note explains a failure.
  ASSERT_TRUE(first) << note;
  EXPECT_EQ(first->size(), 32u);
  EXPECT_EQ(ReadFile(folder / device_identity::kFileName), *first);
  EXPECT_FALSE(fs::exists(folder / "device_id.tmp"));
  // The second call finds the stored file and must return it unchanged; a fresh id here would mean
  // a new identity at each start.
  const auto again = device_identity::LoadOrCreate(folder);
  EXPECT_EQ(again, first);
}

TEST(DeviceIdentity, NewIdsComeFromTheSystemsRandomSource) {
  EXPECT_NE(device_identity::NewDeviceId(), device_identity::NewDeviceId());
  unsigned next = 0;
  // The counter replaces the random source. Eight draws, 0 to 7, are each written as four digits,
  // 0000 0001 up to 0007, which gives the 32 characters expected of a new id.
  EXPECT_EQ(device_identity::NewDeviceId([&next] { return next++; }), "00000001000200030004000500060007");
}

TEST(DeviceIdentity, AStoredIdOfAnotherFormIsKeptButAnUnusableOneIsReplaced) {
  core::testing::TempDir dir;
  {
    // The temporary stream is destroyed at the end of the statement, so the text is flushed and
    // the file closed before LoadOrCreate reads it.
    std::ofstream(dir.path() / device_identity::kFileName) << "legacy-phone-7\n";
  }
  // The id is not in the 32-character form but is usable, so it is kept, without its newline.
  EXPECT_EQ(device_identity::LoadOrCreate(dir.path()), "legacy-phone-7");
  {
    // Opening the stream truncates the earlier file. The space makes this id unusable, so a new
    // one replaces it and the note says why, although the call succeeds.
    std::ofstream(dir.path() / device_identity::kFileName) << "two words\n";
  }
  std::string note;
  const auto replaced = device_identity::LoadOrCreate(dir.path(), &note);
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(device_identity::IsValidDeviceId(*replaced));
  EXPECT_NE(*replaced, "two words");
  EXPECT_NE(note.find("is not valid; a new one is made"), std::string::npos) << note;
}

TEST(DeviceIdentity, AFolderThatCannotBeWrittenGivesNoId) {
  core::testing::TempDir dir;
  // A regular file stands where a directory would be needed, so creating "sub" fails whatever the
  // permissions of the user running the test.
  const fs::path blocker = dir.path() / "file";
  std::ofstream(blocker) << "x";
  std::string note;
  EXPECT_FALSE(device_identity::LoadOrCreate(blocker / "sub", &note));
  EXPECT_FALSE(note.empty());
}

TEST(DeviceIdentity, TheSameDeviceLogsIntoTheSameAccountAfterARestart) {
  core::testing::TempDir dir;
  // Lives outside the loop, so the accounts outlast each phone. The phone is destroyed at the end
  // of each pass, which plays the part of a restart.
  EmbeddedBackend embedded;
  std::string accounts[2];
  for (std::string& account : accounts) {
    const auto id = device_identity::LoadOrCreate(dir.path() / "devices" / "phone");
    ASSERT_TRUE(id);
    ProfilePhone phone(embedded, Phone(*id));
    phone.StartAtMenu();
    phone.Run(0.2f);
    account = phone.backend().PlayfabPlayerID;
  }
  // Without this check two logins that both failed would compare as equal.
  EXPECT_FALSE(accounts[0].empty());
  EXPECT_EQ(accounts[0], accounts[1]);
}


struct NameCase {
  const char* label;
  // A std::string rather than a char pointer, so that a name can hold a NUL byte. The label
  // becomes the test's name and therefore has to be unique and alphanumeric.
  std::string name;
  bool accepted;
};

class DeviceName : public ::testing::TestWithParam<NameCase> {};

// Whatever the player types, the phone's folder is one folder directly inside the devices
// folder, or the name is refused with a reason and nothing is written.
TEST_P(DeviceName, IsRefusedOrKeptInsideTheDevicesFolder) {
  core::testing::TempDir dir;
  // Nothing creates "data" in advance, so its absence after a refusal shows that nothing was
  // written.
  const fs::path devices = dir.path() / "data" / "devices";
  std::string problem;
  const auto folder = device_identity::DeviceFolder(devices, GetParam().name, &problem);
  // An empty problem text means accepted; the two functions must agree on every name.
  EXPECT_EQ(device_identity::DeviceNameProblem(GetParam().name).empty(), GetParam().accepted);
  if (!GetParam().accepted) {
    EXPECT_FALSE(folder);
    EXPECT_FALSE(problem.empty());
    EXPECT_FALSE(fs::exists(dir.path() / "data"));
    return;
  }
  ASSERT_TRUE(folder) << problem;
  EXPECT_EQ(folder->parent_path(), devices);
  EXPECT_EQ(folder->filename().string(), GetParam().name);
  ASSERT_TRUE(device_identity::LoadOrCreate(*folder));
  std::size_t entries = 0;
  // Only "data" may appear at the top of the temporary directory; another entry would mean that
  // the name led out of the devices folder.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename(), "data");
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
  EXPECT_TRUE(fs::exists(devices / GetParam().name / device_identity::kFileName));
}

// Exactly kMaxDeviceNameLength characters pass and one more is refused. Dots are allowed inside a
// name but not at its start. NulInside gives its length, 6, explicitly, since the text would
// otherwise end at the NUL.
INSTANTIATE_TEST_SUITE_P(
    HostileAndPlainNames, DeviceName,
    ::testing::Values(NameCase{"Plain", "phone-a", true}, NameCase{"DotsInside", "phone.v2_b", true},
                      NameCase{"LongestAllowed", std::string(device_identity::kMaxDeviceNameLength, 'a'), true},
                      NameCase{"Empty", "", false}, NameCase{"Dot", ".", false}, NameCase{"Parent", "..", false},
                      NameCase{"ParentThenName", "../x", false}, NameCase{"Hidden", ".phone", false},
                      NameCase{"Absolute", "/abs/path", false}, NameCase{"Separator", "a/b", false},
                      NameCase{"BackSlash", "a\\b", false}, NameCase{"Blank", "my phone", false},
                      NameCase{"Newline", "phone\n", false}, NameCase{"Escape", "ph\x1bone", false},
                      NameCase{"NulInside", std::string("ph\0one", 6), false},
                      NameCase{"NonAscii", "t\xc3\xa9l\xc3\xa9phone", false},
                      NameCase{"TooLong", std::string(device_identity::kMaxDeviceNameLength + 1, 'a'), false},
                      NameCase{"Huge", std::string(5000, 'a'), false}),
    [](const auto& p) { return std::string(p.param.label); });

}  // namespace
}  // namespace dustup::testing
