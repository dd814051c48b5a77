/*
 * Checks a store of integers under text keys, kept in memory or in a JSON file. The fixture gives
 * each test a fresh temp directory, a helper that opens a store on one folder inside it, and a log
 * shared by the stores opened that way. Most tests write through one store and open another on the
 * same folder to see what reached the disk, or plant file content first to see how opening copes
 * with it. The last two tests use no fixture and pass in a lookup function instead of the real
 * environment.
 */
#include "platform/engine/settings_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace dustup::engine {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class SettingsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "dustup-settings-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside the buffer it is given, so pattern must be a writable
    // string and holds the real path only after this call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folder_ = root_ / "devices" / "phone-1";  // not there yet: the first write makes it
  }
  void TearDown() override { fs::remove_all(root_); }

  // Each call builds a separate store on the same folder, which is how the tests imitate a
  // restart. The callback captures this, so lines from all of these stores gather in log_.
  SettingsStore Open() {
    return SettingsStore(folder_, [this](const std::string& line) { log_.push_back(line); });
  }
  fs::path File() const { return folder_ / SettingsStore::kFileName; }
  // Creates the parent folders first, because a test may plant a file before a store has made
  // them. The unnamed stream closes at the end of the statement, so the content is written out
  // before the next store opens.
  void WriteFile(const fs::path& path, const std::string& content) const {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string ReadFile(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  fs::path root_;
  fs::path folder_;
  std::vector<std::string> log_;
};

// The same rules hold whether the values live on disk or only in memory.
TEST_F(SettingsStoreTest, KeepsIntegersUnderTextKeys) {
  SettingsStore inMemory;
  SettingsStore onDisk = Open();
  // Both stores go through identical steps. Only the one on disk reports to log_, so the check for
  // an empty log at the end speaks for that one.
  for (SettingsStore* store : {&inMemory, &onDisk}) {
    EXPECT_FALSE(store->HasKey("RUKENC"));
    EXPECT_EQ(store->GetInt("RUKENC", 1), 1);
    EXPECT_EQ(store->GetInt("SP"), 0);

    store->SetInt("RUKENC", -1);
    store->SetInt("SP", 2);
    store->SetInt("SP", 3);
    EXPECT_TRUE(store->HasKey("RUKENC"));
    EXPECT_EQ(store->GetInt("RUKENC", 1), -1);
    EXPECT_EQ(store->GetInt("SP"), 3);
    EXPECT_FALSE(store->HasKey("sp"));  // keys are case-sensitive

    store->DeleteKey("SP");
    // Deleting a key that was never set must do nothing, and the empty log at the end shows that
    // it is not reported either.
    store->DeleteKey("never-set");
    EXPECT_FALSE(store->HasKey("SP"));
    EXPECT_EQ(store->GetInt("SP", 7), 7);

    store->DeleteAll();
    EXPECT_FALSE(store->HasKey("RUKENC"));
    // Saving succeeds for the store without a folder too, so callers need not ask which kind they
    // hold.
    EXPECT_TRUE(store->Save());
  }
  EXPECT_FALSE(inMemory.IsPersistent());
  EXPECT_TRUE(onDisk.IsPersistent());
  EXPECT_THAT(log_, IsEmpty());
}

TEST_F(SettingsStoreTest, ANewInstanceReadsWhatTheOldOneWrote) {
  {
    SettingsStore first = Open();
    first.SetInt("music", 0);
    first.SetInt("GDPR_Consent", 1);
    first.SetInt("SP", 5);
    first.SetInt("lowest", INT_MIN);
    first.SetInt("highest", INT_MAX);
    first.SetInt("الجولة", 3);
    first.SetInt("", 9);
    first.DeleteKey("SP");
  }
  SettingsStore second = Open();
  // The fallback 1 differs from the stored 0, so a lost key would show up as 1 instead of passing
  // by luck.
  EXPECT_EQ(second.GetInt("music", 1), 0);
  EXPECT_EQ(second.GetInt("GDPR_Consent"), 1);
  EXPECT_FALSE(second.HasKey("SP"));
  EXPECT_EQ(second.GetInt("lowest"), INT_MIN);
  EXPECT_EQ(second.GetInt("highest"), INT_MAX);
  EXPECT_EQ(second.GetInt("الجولة"), 3);
  EXPECT_EQ(second.GetInt("", 0), 9);

  second.DeleteAll();
  // The second store is still alive and nobody called Save, so the deletion must have reached the
  // file by itself.
  EXPECT_FALSE(Open().HasKey("music"));
  EXPECT_THAT(log_, IsEmpty());
}

TEST_F(SettingsStoreTest, WritesEachChangeAsOneJsonObject) {
  SettingsStore store = Open();
  store.SetInt("music", 0);
  // The file is read while the store is still open, which proves that SetInt writes at once and
  // not on destruction. Comparing parsed JSON leaves spacing and key order free.
  EXPECT_EQ(nlohmann::json::parse(ReadFile(File())), nlohmann::json({{"music", 0}}));
  store.SetInt("blood", 1);
  store.DeleteKey("music");
  EXPECT_EQ(nlohmann::json::parse(ReadFile(File())), nlohmann::json({{"blood", 1}}));
  // Nothing but the settings file is left in the folder: every temp file was renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

// A write cut off before its rename leaves a temp file beside the complete old file.
TEST_F(SettingsStoreTest, ALeftoverTempFileDoesNotHideTheLastCompleteSet) {
  Open().SetInt("Tut", 1);
  const fs::path leftover = folder_ / "settings.json.tmp-Ab12Cd";
  // The leftover says Tut is 0 and the complete file says 1, so the value read below tells which
  // of the two was used.
  WriteFile(leftover, "{\"Tut\": 0, \"SP\"");

  SettingsStore store = Open();
  EXPECT_EQ(store.GetInt("Tut"), 1);
  EXPECT_FALSE(store.HasKey("SP"));
  // Opening a store also clears such leftovers away, and does so without a log line.
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_THAT(log_, IsEmpty());
}

// What a write that never reached the disk, a foreign program or a broken disk can leave.
TEST_F(SettingsStoreTest, AnUnreadableFileStartsEmptyWithOneLogLineAndIsRepaired) {
  // The zeroed case passes its length, 4, because a string built from the literal alone would stop
  // at the first NUL and repeat the empty case.
  const std::string cases[] = {
      "",                                      // created, never filled
      "{\n  \"music\": 0,\n  \"sou",           // cut off mid-write
      "{\"music\": 0",                         // missing its end
      std::string("\0\0\0\0", 4),              // zeroed blocks after a power cut
      "\xFF\xFE{}",                            // not text
      "{\"na\xFFme\": 1}",                     // a key that is not UTF-8
      "[0, 1]",                                // JSON, but not an object
      "42",
      "null",
  };
  for (const std::string& content : cases) {
    WriteFile(File(), content);
    log_.clear();
    SettingsStore store = Open();
    // Two of the cut-off cases hold a complete "music" entry, so this also proves that nothing is
    // salvaged from a file that does not parse as a whole.
    EXPECT_FALSE(store.HasKey("music")) << content;
    ASSERT_THAT(log_, SizeIs(1)) << content;
    EXPECT_THAT(log_[0], HasSubstr(File().string()));
    EXPECT_THAT(log_[0], HasSubstr("starting empty"));

    // The next change replaces the bad content with a good file, which a fresh store then reads.
    store.SetInt("sounds", 0);
    EXPECT_EQ(Open().GetInt("sounds", 1), 0) << content;
  }
}

TEST_F(SettingsStoreTest, SkipsValuesThatAreNotIntegersAndKeepsTheRest) {
  // The JSON type decides, not the value: 1.0 and true are skipped although both could be turned
  // into 1. The two big numbers lie one step outside a 32-bit int, whose range is -2147483648 to
  // 2147483647.
  WriteFile(File(), R"({"music": 0, "sounds": "1", "blood": 1.0, "Tut": true,
                       "SP": null, "menu_tut": [1], "GDPR_Consent": {"v": 1},
                       "too_big": 2147483648, "too_small": -2147483649,
                       "RUKENC": -1})");
  SettingsStore store = Open();
  EXPECT_EQ(store.GetInt("music", 1), 0);
  EXPECT_EQ(store.GetInt("RUKENC", 1), -1);
  const std::string skipped[] = {"sounds", "blood", "Tut", "SP", "menu_tut",
                                 "GDPR_Consent", "too_big", "too_small"};
  ASSERT_THAT(log_, SizeIs(std::size(skipped)));
  for (const std::string& key : skipped) {
    EXPECT_FALSE(store.HasKey(key)) << key;
    EXPECT_EQ(std::count_if(log_.begin(), log_.end(),
                            [&](const std::string& line) {
                              // Searching for the key with its quotes keeps a short name such as
                              // SP from matching inside another word of the line.
                              return line.find("\"" + key + "\"") != std::string::npos;
                            }),
              1)
        << key;
  }
}

TEST_F(SettingsStoreTest, AFailedWriteKeepsTheChangeInMemoryAndSaysSo) {
  // A plain file in the place of a parent folder makes creating the folder fail whatever rights
  // the test runs with.
  WriteFile(root_ / "devices", "a file where the devices folder should be");
  SettingsStore store = Open();
  store.SetInt("music", 0);
  EXPECT_EQ(store.GetInt("music", 1), 0);
  // The single line comes from the failed write, so opening a store whose folder cannot exist yet
  // is silent.
  ASSERT_THAT(log_, SizeIs(1));
  EXPECT_THAT(log_[0], HasSubstr("could not write"));
  EXPECT_FALSE(store.Save());

  fs::remove(root_ / "devices");
  // Save writes what is still held in memory, so the earlier change reaches the disk without being
  // set again.
  EXPECT_TRUE(store.Save());
  EXPECT_EQ(Open().GetInt("music", 1), 0);
}

TEST_F(SettingsStoreTest, AKeyThatIsNotUtf8IsRefusedWithoutLosingTheFile) {
  SettingsStore store = Open();
  store.SetInt("music", 0);
  // The byte C3 opens a two-byte UTF-8 sequence that never ends. The key is refused already in
  // memory, because all values share one JSON object and a key that cannot be encoded would stand
  // in the way of every later write.
  store.SetInt("bad\xC3", 1);
  EXPECT_FALSE(store.HasKey("bad\xC3"));
  EXPECT_THAT(log_, SizeIs(1));
  store.SetInt("sounds", 0);
  SettingsStore reopened = Open();
  EXPECT_EQ(reopened.GetInt("music", 1), 0);
  EXPECT_EQ(reopened.GetInt("sounds", 1), 0);
}

TEST(SettingsStoreDeviceFolderTest, EveryDeviceIdStaysInsideTheDevicesFolder) {
  // Bytes outside letters, digits, dash, underscore and dot become a percent sign and two hex
  // digits, and so does a dot that opens the id. In "../../etc" the first dot turns into %2E and
  // both slashes into %2F, while the other dots stay, giving "%2E.%2F..%2Fetc". Escaping goes byte
  // by byte, so three Arabic letters of two bytes each give six escapes.
  const std::pair<std::string, std::string> cases[] = {
      {"3f2a9c01-77be", "3f2a9c01-77be"},
      {"Device_7.local", "Device_7.local"},
      {".", "%2E"},
      {"..", "%2E."},
      {"../../etc", "%2E.%2F..%2Fetc"},
      {"/etc/passwd", "%2Fetc%2Fpasswd"},
      {"a\\b", "a%5Cb"},
      {"a b", "a%20b"},
      {"50%", "50%25"},
      {"a%2Fb", "a%252Fb"},  // differs from "a/b": two ids never share a folder
      {std::string("a\0b", 3), "a%00b"},
      {"علي", "%D8%B9%D9%84%D9%8A"},
  };
  const auto environment = [](const std::string& name) -> std::optional<std::string> {
    if (name == "XDG_DATA_HOME") return "/test-data";
    return std::nullopt;
  };
  for (const auto& [id, folderName] : cases) {
    EXPECT_EQ(SettingsStore::DeviceFolderName(id), folderName) << id;
    const auto folder = SettingsStore::DefaultDeviceFolder(id, environment);
    ASSERT_TRUE(folder.has_value()) << id;
    EXPECT_EQ(folder->parent_path(), fs::path("/test-data/dustup/devices")) << id;
    EXPECT_EQ(folder->filename().string(), folderName) << id;
    // A path equal to its normal form has no "." or ".." part left that could lead elsewhere.
    EXPECT_EQ(folder->lexically_normal(), *folder) << id;
  }
  // An empty id would add no folder name of its own, so there is no result instead of a folder
  // shared by all devices.
  EXPECT_FALSE(SettingsStore::DefaultDeviceFolder("", environment).has_value());
}

TEST(SettingsStoreDeviceFolderTest, FollowsTheXdgDataHomeThenHome) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> variables;
    std::optional<fs::path> folder;
  };
  const Case cases[] = {
      {"data home set", {{"XDG_DATA_HOME", "/test-data"}, {"HOME", "/test-home"}},
       fs::path("/test-data/dustup/devices/dev1")},
      {"only home", {{"HOME", "/test-home"}},
       fs::path("/test-home/.local/share/dustup/devices/dev1")},
      {"empty data home", {{"XDG_DATA_HOME", ""}, {"HOME", "/test-home"}},
       fs::path("/test-home/.local/share/dustup/devices/dev1")},
      {"relative data home is ignored", {{"XDG_DATA_HOME", "data"}, {"HOME", "/test-home"}},
       fs::path("/test-home/.local/share/dustup/devices/dev1")},
      {"nothing usable", {{"HOME", "relative"}}, std::nullopt},
      {"nothing set", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Keeps a variable that is set but empty apart from one that is missing; the "empty data home"
    // case depends on that difference.
    const auto environment = [&](const std::string& name) -> std::optional<std::string> {
      const auto it = c.variables.find(name);
      if (it == c.variables.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(SettingsStore::DefaultDeviceFolder("dev1", environment), c.folder) << c.what;
  }
}

}  // namespace
}  // namespace dustup::engine
