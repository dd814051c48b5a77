#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "backend/device_identity.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(DeviceIdentity, IsMadeOnceAndKeptInTheDevicesFolder) {
  core::testing::TempDir dir;
  const fs::path folder = dir.path() / "devices" / "my-phone";
  std::string note;
  const auto first = device_identity::LoadOrCreate(folder, &note);
  ASSERT_TRUE(first) << note;
  EXPECT_EQ(first->size(), 32u);
  EXPECT_EQ(ReadFile(folder / device_identity::kFileName), *first);
  EXPECT_FALSE(fs::exists(folder / "device_id.tmp"));
  const auto again = device_identity::LoadOrCreate(folder);
  EXPECT_EQ(again, first);
}

TEST(DeviceIdentity, NewIdsComeFromTheSystemsRandomSource) {
  EXPECT_NE(device_identity::NewDeviceId(), device_identity::NewDeviceId());
  unsigned next = 0;
  EXPECT_EQ(device_identity::NewDeviceId([&next] { return next++; }), "00000001000200030004000500060007");
}

TEST(DeviceIdentity, AStoredIdOfAnotherFormIsKeptButAnUnusableOneIsReplaced) {
  core::testing::TempDir dir;
  {
    std::ofstream(dir.path() / device_identity::kFileName) << "legacy-phone-7\n";
  }
  EXPECT_EQ(device_identity::LoadOrCreate(dir.path()), "legacy-phone-7");
  {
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
  const fs::path blocker = dir.path() / "file";
  std::ofstream(blocker) << "x";
  std::string note;
  EXPECT_FALSE(device_identity::LoadOrCreate(blocker / "sub", &note));
  EXPECT_FALSE(note.empty());
}

TEST(DeviceIdentity, TheSameDeviceLogsIntoTheSameAccountAfterARestart) {
  core::testing::TempDir dir;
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
  EXPECT_FALSE(accounts[0].empty());
  EXPECT_EQ(accounts[0], accounts[1]);
}

}  // namespace
}  // namespace dustup::testing
