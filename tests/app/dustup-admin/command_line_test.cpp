#include <gtest/gtest.h>

#include <fstream>
#include <utility>

#include "tests/app/dustup-server/child_process.h"

namespace dustup::testing {
namespace {

Ran Admin(const ScratchDir& dir, const std::string& name, std::vector<std::string> args) {
  return RunToEnd(dir, "dustup-admin", name, std::move(args));
}

class AdminExitCode : public ::testing::TestWithParam<ExitCase> {};

TEST_P(AdminExitCode, FollowsTheRule) {
  ScratchDir dir("dustup-admin-exit");
  const Ran r = Admin(dir, GetParam().name, GetParam().args);
  EXPECT_EQ(r.code, std::optional<int>(GetParam().code)) << r.output;
  EXPECT_NE(r.output.find(GetParam().said), std::string::npos) << r.output;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, AdminExitCode,
    ::testing::Values(ExitCase{"Help", {"--help"}, 0, "Exit codes: 0 success; 1 the run failed"},
                      ExitCase{"ListHelp", {"list", "--help"}, 0, "=20"},
                      ExitCase{"NoSubcommand", {}, 2, "A subcommand is required"},
                      ExitCase{"UnknownOption", {"list", "--frobnicate"}, 2, "--frobnicate"},
                      ExitCase{"PageZero", {"list", "--page", "0"}, 2, "--page"},
                      ExitCase{"BanWithoutPlayer", {"ban"}, 2, "player_id"}),
    [](const auto& p) { return std::string(p.param.name); });

// A mistyped --db is an error, not a new, empty store.
TEST(AdminStore, OpensOnlyAStoreThatIsThereUnlessToldToCreateOne) {
  ScratchDir dir("dustup-admin-missing");
  const fs::path store = dir.path / "mistyped.sqlite3";
  const Ran refused = Admin(dir, "refused", {"--db", store.string(), "list"});
  EXPECT_EQ(refused.code, std::optional<int>(1)) << refused.output;
  EXPECT_NE(refused.output.find("there is no backend store at " + store.string() + " (--create makes"),
            std::string::npos)
      << refused.output;
  EXPECT_EQ(refused.output.find("player(s)"), std::string::npos) << refused.output;
  EXPECT_FALSE(fs::exists(store));

  const Ran created = Admin(dir, "created", {"--db", store.string(), "--create", "list"});
  EXPECT_EQ(created.code, std::optional<int>(0)) << created.output;
  EXPECT_TRUE(fs::exists(store));
  const Ran again = Admin(dir, "again", {"list", "--db", store.string()});
  EXPECT_EQ(again.code, std::optional<int>(0)) << again.output;
}

// Each store that cannot be opened is named with what is wrong with it.
TEST(AdminStore, AStoreThatCannotOpenIsNamedWithItsCause) {
  ScratchDir dir("dustup-admin-causes");
  const fs::path corrupt = dir.path / "corrupt.sqlite3";
  {
    std::ofstream out(corrupt);
    out << std::string(4096, 'x');
  }
  const fs::path folder = dir.path / "a-folder.sqlite3";
  fs::create_directories(folder);
  // A folder the store cannot make, for a file stands in its way.
  const fs::path under_a_file = corrupt / "store.sqlite3";
  struct Case {
    fs::path store;
    std::string cause;
  };
  for (const Case& c : {Case{corrupt, "the file is not a Dustup store, or it is corrupt"},
                        Case{folder, "it is a folder, not a file"},
                        Case{under_a_file, corrupt.string() + " is a file, not a folder"}}) {
    const Ran r = Admin(dir, c.store.parent_path().filename().string() + "-" + c.store.filename().string(), {"--db", c.store.string(), "--create", "list"});
    EXPECT_EQ(r.code, std::optional<int>(1)) << r.output;
    EXPECT_NE(r.output.find("dustup-admin: the backend store " + c.store.string() + " cannot be opened: " + c.cause),
              std::string::npos)
        << r.output;
  }
}

}  // namespace
}  // namespace dustup::testing
