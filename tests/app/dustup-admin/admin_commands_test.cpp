#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <utility>

#include "app/dustup-admin/admin_commands.h"
#include "services/backend/backend_core.h"
#include "tests/app/dustup-server/child_process.h"

namespace dustup::testing {
namespace {

namespace backend = services::backend;

// A store file with three players, one of them banned and one with a purchase.
class AdminTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendOptions options;
    options.database_path = db_;
    options.content_dir = backend::BackendOptions::DefaultContentDirectory();
    options.log = [](const std::string&) {};
    // Local to SetUp, so it goes out of scope before a test opens the same file through the admin
    // commands.
    auto opened = backend::BackendCore::Open(options);
    ASSERT_TRUE(opened.ok());
    auto& core = *opened.value();
    for (const char* device : {"admin-a", "admin-b", "admin-c"}) {
      auto login = core.LoginWithDevice({device, true});
      ASSERT_TRUE(login.ok());
      ids_.push_back(login->player_id);
      tickets_.push_back(login->session_ticket);
    }
    ASSERT_TRUE(core.SetBanned(ids_[1], true).ok());
    ASSERT_TRUE(core.UpdateStatistics(tickets_[0], {{"Kills", 4}}).ok());
    ASSERT_TRUE(core.UpdatePlayerData(tickets_[0], {{{"CGID", "gun_rsilver"}}, {}, backend::DataPermission::Private}).ok());
  }

  // The store as a server beside the admin tool opens it.
  std::unique_ptr<backend::BackendCore> OpenStore() {
    backend::BackendOptions options;
    options.database_path = db_;
    options.log = [](const std::string&) {};
    auto opened = backend::BackendCore::Open(options);
    if (!opened.ok()) return nullptr;
    return std::move(opened).value();
  }

  int Run(const std::function<int(admin::AdminCommands&)>& command) {
    // Both streams are emptied first, so a test sees only the output of its latest run.
    out_.str("");
    err_.str("");
    admin::AdminCommands commands(db_, out_, err_);
    return command(commands);
  }

  ScratchDir dir_{"dustup-admin"};
  // Built from dir_, which therefore has to be declared before it: members are initialised in
  // declaration order.
  std::string db_ = (dir_.path / "store.sqlite3").string();
  std::vector<std::string> ids_;
  std::vector<std::string> tickets_;
  std::ostringstream out_;
  std::ostringstream err_;
};

TEST_F(AdminTest, ShowTellsBalancesStatisticsDataAndTheBan) {
  ASSERT_EQ(Run([&](admin::AdminCommands& c) { return c.Show(ids_[0]); }), 0) << err_.str();
  const std::string shown = out_.str();
  EXPECT_NE(shown.find("player " + ids_[0]), std::string::npos) << shown;
  EXPECT_NE(shown.find("not banned"), std::string::npos) << shown;
  // SetUp never grants currency, so this balance is what a newly created account has.
  EXPECT_NE(shown.find("CH 1000"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Kills 4"), std::string::npos) << shown;
  EXPECT_NE(shown.find("CGID = gun_rsilver (private)"), std::string::npos) << shown;

  ASSERT_EQ(Run([&](admin::AdminCommands& c) { return c.Show(ids_[1]); }), 0);
  EXPECT_NE(out_.str().find("BANNED"), std::string::npos);
  // An unknown player gives exit code 1, with the reason on the error stream.
  EXPECT_EQ(Run([&](admin::AdminCommands& c) { return c.Show("NOSUCHPLAYER"); }), 1);
  EXPECT_NE(err_.str().find("AccountNotFound"), std::string::npos) << err_.str();
}

TEST_F(AdminTest, ListPagesThroughThePlayersOldestFirst) {
  // The title's computer opponents are accounts too; ours come after them.
  std::vector<std::string> listed;
  // The bound keeps a listing that never runs short from looping for ever: at most 49 pages of two
  // rows are read.
  for (int page = 1; page < 50; ++page) {
    ASSERT_EQ(Run([&](admin::AdminCommands& c) { return c.List(page, 2); }), 0) << err_.str();
    std::istringstream lines(out_.str());
    std::string line;
    int rows = 0;
    while (std::getline(lines, line)) {
      if (line.rfind("page ", 0) == 0) continue;
      // The id is the text before the first space of a row.
      listed.push_back(line.substr(0, line.find(' ')));
      ++rows;
      // Compares two truths, so it fails both when the banned player lacks the mark and when
      // anyone else carries it.
      EXPECT_EQ(line.find("BANNED") != std::string::npos, listed.back() == ids_[1]) << line;
    }
    // A page that is not full is the last. Five accounts give pages of 2, 2 and 1 rows; six give
    // three full pages and then an empty one.
    if (rows < 2) break;
  }
  // Has to be an ASSERT, because end() - 3 below is undefined for a shorter list.
  ASSERT_GE(listed.size(), 3u);
  const std::vector<std::string> last(listed.end() - 3, listed.end());
  EXPECT_EQ(last, ids_);
}

// A record of JSON, as "Missions" is, reads one field a line rather than as one long line.
TEST_F(AdminTest, ShowPrintsAJsonRecordOneFieldALine) {
  {
    auto core = OpenStore();
    ASSERT_TRUE(core);
    auto login = core->LoginWithDevice({"admin-a", false});
    ASSERT_TRUE(login.ok());
    ASSERT_TRUE(core
                    ->UpdatePlayerData(login->session_ticket,
                                       {{{"Missions", R"({"kills":{"progress":3,"done":false},"wins":[1,2]})"}},
                                        {},
                                        backend::DataPermission::Private})
                    .ok());
  }
  ASSERT_EQ(Run([&](admin::AdminCommands& c) { return c.Show(ids_[0]); }), 0) << err_.str();
  const std::string shown = out_.str();
  EXPECT_NE(shown.find("  Missions = {\n      \"kills\": {\n        \"done\": false,\n        \"progress\": 3\n"),
            std::string::npos)
      << shown;
  EXPECT_NE(shown.find("  CGID = gun_rsilver (private)"), std::string::npos) << shown;
}

// A search finds an account by its name (any part, any case), its id or one of its
// devices, and each row tells the devices, the last login and the balances.
TEST_F(AdminTest, ListSearchesByNameIdOrDeviceAndTellsDevicesLoginAndBalances) {
  {
    auto core = OpenStore();
    ASSERT_TRUE(core);
    ASSERT_TRUE(core->UpdateDisplayName(tickets_[2], "Zebulon_Quill").ok());
    ASSERT_TRUE(core->LoginWithDevice({"admin-c", false}).ok());  // a second login
  }
  struct Case {
    std::string search;
    std::string found;
  };
  for (const Case& c : {Case{"bulon_q", ids_[2]}, Case{"ZEBULON", ids_[2]}, Case{ids_[0], ids_[0]},
                        Case{"admin-b", ids_[1]}}) {
    SCOPED_TRACE(c.search);
    ASSERT_EQ(Run([&](admin::AdminCommands& a) { return a.List(1, 20, c.search); }), 0) << err_.str();
    const std::string shown = out_.str();
    EXPECT_EQ(shown.rfind(c.found + "  ", 0), 0u) << shown;
    EXPECT_NE(shown.find("page 1: 1 player(s) matching"), std::string::npos) << shown;
  }
  ASSERT_EQ(Run([&](admin::AdminCommands& a) { return a.List(1, 20, "admin-c"); }), 0);
  const std::string jane = out_.str();
  EXPECT_NE(jane.find("\"Zebulon_Quill\""), std::string::npos) << jane;
  EXPECT_EQ(jane.find("last login -"), std::string::npos) << "logged in again: " << jane;
  EXPECT_NE(jane.find("  devices admin-c  balances "), std::string::npos) << jane;
  EXPECT_NE(jane.find(" CH 1000"), std::string::npos) << jane;
  // A pattern's wildcards are taken as letters, and a part of an id or device finds nothing.
  for (const char* nothing : {"%", "n%q", "admin-", "Zebulon%"}) {
    ASSERT_EQ(Run([&](admin::AdminCommands& a) { return a.List(1, 20, nothing); }), 0);
    EXPECT_NE(out_.str().find("page 1: 0 player(s)"), std::string::npos) << nothing << ": " << out_.str();
  }
}

// A ban's reason is shown by show, and told to the phone at its login; an unban clears it.
TEST_F(AdminTest, ABansReasonIsShownAndToldAtLogin) {
  ASSERT_EQ(Run([&](admin::AdminCommands& c) { return c.SetBanned(ids_[0], true, "cheating at cards"); }), 0)
      << err_.str();
  EXPECT_NE(out_.str().find("banned (reason: cheating at cards)"), std::string::npos) << out_.str();
  ASSERT_EQ(Run([&](admin::AdminCommands& c) { return c.Show(ids_[0]); }), 0);
  EXPECT_NE(out_.str().find("BANNED (reason: cheating at cards)"), std::string::npos) << out_.str();
  {
    auto core = OpenStore();
    ASSERT_TRUE(core);
    auto login = core->LoginWithDevice({"admin-a", false});
    ASSERT_FALSE(login.ok());
    EXPECT_EQ(login.error().message, "the account is banned: cheating at cards");
  }
  ASSERT_EQ(Run([&](admin::AdminCommands& c) { return c.SetBanned(ids_[0], false); }), 0);
  ASSERT_EQ(Run([&](admin::AdminCommands& c) { return c.SetBanned(ids_[0], true); }), 0);
  ASSERT_EQ(Run([&](admin::AdminCommands& c) { return c.Show(ids_[0]); }), 0);
  EXPECT_EQ(out_.str().find("reason:"), std::string::npos) << "the old reason went with the unban: " << out_.str();
}

TEST_F(AdminTest, TheStoreMayBeNamedBeforeOrAfterTheSubcommand) {
  // Runs the program itself, since Run calls the commands directly and never parses arguments.
  const std::string admin = (BinaryDir() / "app" / "dustup-admin").string();
  struct Case {
    const char* what;
    std::vector<std::string> argv;
  };
  const Case cases[] = {
      {"before", {admin, "--db", db_, "show", ids_[2]}},
      {"after", {admin, "show", ids_[2], "--db", db_}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Child child(c.argv, dir_.path / (std::string(c.what) + ".txt"));
    // Comparing with an optional that holds 0 also fails if no exit code is returned by the
    // deadline.
    EXPECT_EQ(child.WaitUntil(Clock::now() + std::chrono::seconds(20)), std::optional<int>(0)) << child.Output();
    EXPECT_NE(child.Output().find("player " + ids_[2]), std::string::npos) << child.Output();
  }
}

}  // namespace
}  // namespace dustup::testing
