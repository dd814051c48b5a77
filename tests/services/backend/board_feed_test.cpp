/*
 * Runs several backend cores over one store and checks that a statistic, name or removal written
 * through one reaches the boards the others hold in memory, by way of a numbered log of changes in
 * the store. SetUp picks the store, Open adds a core to it, and a test writes through one core and
 * polls another with Eventually, since changes arrive in the background. A second fixture drives a
 * ChangeFeed by hand and writes log entries with chosen numbers, to see what a follower does about
 * a gap. Other tests cover rollback, write order, migration, pruning and a dropped listening
 * connection.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "services/backend/board_changes.h"
#include "services/backend/change_feed.h"
#include "services/backend/schema.h"
#include "services/backend/statistics.h"
#include "services/backend/store.h"
#include "tests/services/backend/backend_fixture.h"
#include "tests/services/backend/postgres_schema.h"

namespace dustup::services::backend::testing {
namespace {

using namespace std::chrono_literals;

// True once ready() holds, polling for a few seconds; false if it never does.
bool Eventually(const std::function<bool()>& ready) {
  // Real time, since a ManualClock stands still until it is advanced and a deadline on it would
  // never pass.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    std::this_thread::sleep_for(5ms);
  }
  // One last look, so a condition that came true during the final sleep still counts.
  return ready();
}

// What a core logged, kept apart from the others'.
struct Log {
  void Add(const std::string& line) {
    // The lock lets the test search the lines while a core's callback may be appending from
    // another thread.
    std::lock_guard<std::mutex> lock(mutex);
    lines.push_back(line);
  }
  bool Has(const std::string& part) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& line : lines) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::mutex mutex;
  std::vector<std::string> lines;
};

// Several servers on one store, each with its own connections and boards in memory, as
// several dustup-server processes are: a SQLite file, or with DUSTUP_TEST_STORE set to
// "postgres" a schema of its own in DUSTUP_TEST_POSTGRES's database.
class BoardFeedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (PostgresRun()) {
      const std::string server = PostgresServer();
      if (server.empty()) {
        GTEST_SKIP() << kWithoutPostgres;
      }
      schema_ = std::make_unique<PostgresSchema>(server);
      ASSERT_TRUE(schema_->error().empty()) << schema_->error();
      url_ = schema_->url();
    } else {
      ASSERT_FALSE(dir_.path().empty());
      url_ = (dir_.path() / "backend.sqlite3").string();
    }
  }

  // A server on the store; the first one opened applies the title.
  BackendCore* Open(std::chrono::milliseconds poll = 20ms, std::int64_t kept = 100000) {
    logs_.push_back(std::make_unique<Log>());
    // The core's callback keeps this raw pointer. It stays good when logs_ grows, because the
    // vector moves only the unique_ptr and not the Log.
    Log* log = logs_.back().get();
    BackendOptions options;
    options.database_path = url_;
    options.clock = clock_;
    // The same secret for each server: the tests take a ticket issued by one server and present it
    // to another.
    options.session_secret = std::string(40, 's');
    options.log = [log](const std::string& line) { log->Add(line); };
    options.board_poll = poll;
    options.board_changes_kept = kept;
    auto core = BackendCore::Open(options);
    EXPECT_TRUE(core.ok());
    if (!core.ok()) return nullptr;
    // Still empty for the first server, because the push comes after this. A title that fails to
    // apply is reported as a test failure, but the core is returned all the same.
    if (cores_.empty()) {
      auto content = TitleContentReader::Parse(SmallTitle());
      EXPECT_TRUE(content.ok() && core.value()->ApplyContent(content.value()).ok());
    }
    cores_.push_back(std::move(core).value());
    // The fixture keeps ownership; callers get a pointer that lasts until the fixture is
    // destroyed.
    return cores_.back().get();
  }

  // The index follows the order of the Open calls, so LogOf(1) is the log of the second server.
  Log& LogOf(std::size_t core) { return *logs_[core]; }

  // On a failed login the ticket is empty and id is left untouched; on success id is written
  // without a null check.
  std::string NewPlayer(BackendCore& core, const std::string& device, std::string* id) {
    auto login = core.LoginWithDevice({device, true});
    EXPECT_TRUE(login.ok());
    if (!login.ok()) return {};
    *id = login->player_id;
    return login->session_ticket;
  }

  // The player's value on the board as this server ranks it, or nothing.
  static std::optional<std::int32_t> ValueOn(BackendCore& core, const std::string& ticket,
                                             const std::string& board, const std::string& id) {
    // Looks through the first 100 places, ample for boards holding at most two players and the
    // computer opponent. A failed query and an absent player both come back empty.
    auto top = core.GetLeaderboard(ticket, board, 0, 100);
    if (!top.ok()) return std::nullopt;
    for (const LeaderboardEntry& entry : top.value()) {
      if (entry.player_id == id) return entry.value;
    }
    return std::nullopt;
  }

  // An error and an absence give two different strings, so a failed comparison shows which of them
  // happened.
  static std::string NameOn(BackendCore& core, const std::string& ticket,
                            const std::string& board, const std::string& id) {
    auto around = core.GetLeaderboardAroundPlayer(ticket, board, id, 3);
    if (!around.ok()) return "(error)";
    for (const LeaderboardEntry& entry : around.value()) {
      if (entry.player_id == id) return entry.display_name;
    }
    return "(absent)";
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  TempDir dir_;
  // Null in a SQLite run, which is how the tests tell the two kinds of store apart.
  std::unique_ptr<PostgresSchema> schema_;
  std::string url_;
  // Declared before the servers, so each Log outlives the core whose callback writes to it.
  std::vector<std::unique_ptr<Log>> logs_;
  // Last, so the servers close before their schema is dropped.
  std::vector<std::unique_ptr<BackendCore>> cores_;
};

// Each server writes for its own player and is watched from the other, so changes are seen to
// travel both ways.
TEST_F(BoardFeedTest, AStatisticWrittenOnOneServerIsRankedOnTheOther) {
  BackendCore* a = Open();
  BackendCore* b = Open();
  ASSERT_TRUE(a && b);
  std::string first, second;
  const std::string first_ticket = NewPlayer(*a, "device-1", &first);
  const std::string second_ticket = NewPlayer(*b, "device-2", &second);

  ASSERT_TRUE(a->UpdateStatistics(first_ticket, {{"Kills", 10}}).ok());
  EXPECT_TRUE(Eventually([&] { return ValueOn(*b, second_ticket, "Kills", first) == 10; }));
  ASSERT_TRUE(b->UpdateStatistics(second_ticket, {{"Kills", 20}}).ok());
  ASSERT_TRUE(Eventually([&] { return ValueOn(*a, first_ticket, "Kills", second) == 20; }));

  // Both rank the same board the same way, the computer opponent's 7 included.
  for (BackendCore* core : {a, b}) {
    auto top = core->GetLeaderboard(first_ticket, "Kills", 0, 10);
    ASSERT_TRUE(top.ok());
    ASSERT_EQ(top->size(), 3u);
    EXPECT_EQ(top.value()[0].player_id, second);
    EXPECT_EQ(top.value()[1].player_id, first);
    EXPECT_EQ(top.value()[2].value, 7);
    auto around = core->GetLeaderboardAroundPlayer(first_ticket, "Kills", first, 1);
    ASSERT_TRUE(around.ok());
    ASSERT_EQ(around->size(), 1u);
    // Positions count from 0: with 20 above it, the 10 stands at position 1, and a window of one
    // entry holds just the player asked about.
    EXPECT_EQ(around.value()[0].position, 1);
  }
}

TEST_F(BoardFeedTest, ANameChangeAndARemovalReachTheOtherServer) {
  BackendCore* a = Open();
  BackendCore* b = Open();
  ASSERT_TRUE(a && b);
  std::string id;
  const std::string ticket = NewPlayer(*a, "device-1", &id);
  ASSERT_TRUE(a->UpdateStatistics(ticket, {{"Kills", 3}}).ok());
  ASSERT_TRUE(Eventually([&] { return ValueOn(*b, ticket, "Kills", id) == 3; }));

  auto named = a->UpdateDisplayName(ticket, "Quick Draw");
  ASSERT_TRUE(named.ok());
  // At once on the server that made the change, soon on the other.
  EXPECT_EQ(NameOn(*a, ticket, "Kills", id), "Quick Draw");
  EXPECT_TRUE(Eventually([&] { return NameOn(*b, ticket, "Kills", id) == "Quick Draw"; }));

  // New content takes the computer opponent's statistics away.
  const std::string bot = "AITEST0000000001";
  // The opponent has to be seen on b first; otherwise its absence later could merely mean that b
  // had not ranked it yet.
  ASSERT_TRUE(Eventually([&] { return ValueOn(*b, ticket, "Kills", bot) == 7; }));
  nlohmann::json title = SmallTitle();
  title["computer_opponents"][0].erase("Statistics");
  auto content = TitleContentReader::Parse(title);
  ASSERT_TRUE(content.ok());
  ASSERT_TRUE(a->ApplyContent(content.value()).ok());
  EXPECT_EQ(ValueOn(*a, ticket, "Kills", bot), std::nullopt);
  EXPECT_TRUE(Eventually([&] { return !ValueOn(*b, ticket, "Kills", bot).has_value(); }));
  // The removal takes only the opponent's entry off the board; the player's 3 stays.
  EXPECT_EQ(ValueOn(*b, ticket, "Kills", id), 3);
}

TEST_F(BoardFeedTest, ARolledBackWriteLeavesNoChange) {
  BackendCore* a = Open();
  BackendCore* b = Open();
  ASSERT_TRUE(a && b);
  std::string id;
  const std::string ticket = NewPlayer(*a, "device-1", &id);
  std::int64_t before = 0;
  {
    // A connection of the test's own, so it can open a transaction and abandon it, which the
    // core's calls do not offer.
    Store store(url_);
    Statistics statistics(store);
    {
      Store::Transaction transaction(store, Store::Mode::Read);
      before = BoardChanges::Newest(store);
    }
    {
      // Leaving the scope without Commit rolls back, so the 99 and its log entry have to vanish
      // together.
      Store::Transaction transaction(store, Store::Mode::Write);
      statistics.Write(id, "Kills", 99);
      // Never committed.
    }
    Store::Transaction transaction(store, Store::Mode::Read);
    // Nothing after the old newest number, and that number unchanged, means the rollback gave the
    // sequence number back as well.
    EXPECT_TRUE(BoardChanges::ReadAfter(store, before, 10).empty());
    EXPECT_EQ(BoardChanges::Newest(store), before);
  }
  // The next write takes the number the rolled-back one had, and both servers show only it.
  ASSERT_TRUE(a->UpdateStatistics(ticket, {{"Deaths", 1}}).ok());
  // Waiting for Deaths gives the two checks for absence their meaning: by then b has taken in a
  // change made after the rollback.
  ASSERT_TRUE(Eventually([&] { return ValueOn(*b, ticket, "Deaths", id) == 1; }));
  EXPECT_EQ(ValueOn(*b, ticket, "Kills", id), std::nullopt);
  EXPECT_EQ(ValueOn(*a, ticket, "Kills", id), std::nullopt);
}

TEST_F(BoardFeedTest, AWriterHoldsTheNextNumberUntilItCommits) {
  BackendCore* a = Open();
  ASSERT_TRUE(a);
  std::string id;
  const std::string ticket = NewPlayer(*a, "device-1", &id);
  Store holder(url_);
  // Held by pointer so the test can choose when the transaction object goes away.
  auto held = std::make_unique<Store::Transaction>(holder, Store::Mode::Write);
  const std::int64_t reserved = BoardChanges::NextSequence(holder);
  // Another server's write must wait: were it to commit first with a later number, a
  // server following the log could pass the reserved one by.
  auto other = std::async(std::launch::async, [&] {
    return a->UpdateStatistics(ticket, {{"Kills", 5}}).ok();
  });
  // Still running after 100 ms, because the open write transaction keeps a's update from
  // finishing.
  EXPECT_EQ(other.wait_for(100ms), std::future_status::timeout);
  BoardChange change;
  change.seq = reserved;
  change.player_id = id;
  change.board = "Deaths";
  change.value = 1;
  BoardChanges::Record(holder, change);
  held->Commit();
  // Gone before a read transaction is begun on the same connection below.
  held.reset();
  // get() returns once the delayed update is done, so its change is in the log before the read
  // starts.
  ASSERT_TRUE(other.get());
  Store::Transaction transaction(holder, Store::Mode::Read);
  // Reading after reserved - 1 includes the reserved number itself. The write that waited must
  // have received the very next one, reserved + 1.
  auto changes = BoardChanges::ReadAfter(holder, reserved - 1, 10);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].board, "Deaths");
  EXPECT_EQ(changes[1].seq, reserved + 1);
  EXPECT_EQ(changes[1].board, "Kills");
}

TEST_F(BoardFeedTest, AStoreOfTheLayoutBeforeTheLogGainsIt) {
  {
    Store store(url_);
    // Builds the current layout and then takes it back by hand: the log table and its key in meta
    // go, and the version is set to 5, so the next Open has a migration to run.
    Schema::Migrate(store);
    Store::Transaction transaction(store, Store::Mode::Write);
    store.Execute("DROP TABLE board_changes");
    store.Execute("DELETE FROM meta WHERE key = 'board_changes_pruned'");
    store.Execute(schema_ ? "UPDATE store_version SET version = 5" : "PRAGMA user_version = 5");
    transaction.Commit();
  }
  BackendCore* a = Open();
  BackendCore* b = Open();
  ASSERT_TRUE(a && b);
  std::string id;
  const std::string ticket = NewPlayer(*a, "device-1", &id);
  ASSERT_TRUE(a->UpdateStatistics(ticket, {{"Kills", 4}}).ok());
  EXPECT_TRUE(Eventually([&] { return ValueOn(*b, ticket, "Kills", id) == 4; }));
}

// A follower of its own over the store, driven by hand, with changes put in the log
// directly so a hole can be made where the writers never leave one.
class BoardFeedHoleTest : public BoardFeedTest {
 protected:
  void SetUp() override {
    BoardFeedTest::SetUp();
    // A skip in the base ends only the base's SetUp; going on here would open stores on a url_
    // that was never set.
    if (IsSkipped()) return;
    // The core comes first because it lays out the tables and applies the title, whose computer
    // opponent Put writes values for.
    Open();
    ASSERT_FALSE(cores_.empty());
    writer_ = std::make_unique<Store>(url_);
    reader_ = std::make_unique<Store>(url_);
    statistics_ = std::make_unique<Statistics>(*reader_);
    // Loads the boards from the stored values, so the follower starts level with the log. base_
    // then records the newest number, and the tests count their changes from it.
    statistics_->Rebuild();
    {
      Store::Transaction transaction(*writer_, Store::Mode::Read);
      base_ = BoardChanges::Newest(*writer_);
    }
  }

  // Patience is how long the feed waits for a missing number before it rebuilds. The feed works on
  // the fixture's reader_ and statistics_, so a test must let go of it before the fixture ends.
  std::unique_ptr<ChangeFeed> Feed(std::chrono::milliseconds patience) {
    ChangeFeed::Options options;
    options.hole_patience = patience;
    options.log = [this](const std::string& line) { log_.Add(line); };
    return std::make_unique<ChangeFeed>(*reader_, *statistics_, options);
  }

  // A value for the computer opponent, logged under base + offset (and stored, so a
  // rebuild finds it too).
  void Put(std::int64_t offset, const std::string& board, std::int32_t value) {
    Store::Transaction transaction(*writer_, Store::Mode::Write);
    BoardChange change;
    // Set by hand instead of being taken from NextSequence, which is what makes a hole possible:
    // offset 2 without offset 1 leaves base_ + 1 missing.
    change.seq = base_ + offset;
    change.player_id = kBot;
    change.board = board;
    change.value = value;
    BoardChanges::Record(*writer_, change);
    writer_->Run(
        "INSERT INTO statistics(player_id, name, value, reached_seq) VALUES (?, ?, ?, ?)", kBot,
        board, static_cast<std::int64_t>(value), change.seq);
    // The store's counter never goes back: putting offset 1 after offset 2 leaves it at base_ + 2.
    writer_->Run("UPDATE meta SET value = ? WHERE key = 'statistic_sequence'",
                 std::to_string(std::max(base_ + offset, newest_)));
    newest_ = std::max(base_ + offset, newest_);
    transaction.Commit();
  }

  // Asks the follower's own statistics for the leading value. An empty board and a failed query
  // both give -1, which the tests never put in.
  std::int64_t Shown(const std::string& board) {
    auto top = statistics_->Top(board, 0, 10);
    return top.ok() && !top->empty() ? top.value()[0].value : -1;
  }

  static constexpr const char* kBot = "AITEST0000000001";
  std::unique_ptr<Store> writer_;
  std::unique_ptr<Store> reader_;
  std::unique_ptr<Statistics> statistics_;
  std::int64_t base_ = 0;
  std::int64_t newest_ = 0;
  Log log_;
};

TEST_F(BoardFeedHoleTest, AChangeCommittedAfterALaterOneIsWaitedFor) {
  // An hour of patience, so the feed cannot give up on the hole while the test runs.
  auto feed = Feed(1h);
  Put(2, "Second", 2);
  ASSERT_TRUE(feed->CatchUp());
  EXPECT_EQ(Shown("Second"), -1);
  // Number base_ + 2 is in the log but not applied, since applying it would step over base_ + 1. A
  // second CatchUp must hold back in the same way.
  EXPECT_EQ(statistics_->AppliedThrough(), base_);
  ASSERT_TRUE(feed->CatchUp());
  EXPECT_EQ(Shown("Second"), -1);

  Put(1, "First", 1);
  ASSERT_TRUE(feed->CatchUp());
  EXPECT_EQ(Shown("First"), 1);
  EXPECT_EQ(Shown("Second"), 2);
  EXPECT_EQ(statistics_->AppliedThrough(), base_ + 2);
  // Once the hole is filled, both changes are applied from the log in one pass, with no rebuild.
  EXPECT_EQ(feed->Count().rebuilds, 0u);
}

TEST_F(BoardFeedHoleTest, AHoleThatNeverFillsEndsInARebuild) {
  auto feed = Feed(50ms);
  Put(2, "Second", 2);
  Put(3, "Third", 3);
  ASSERT_TRUE(feed->CatchUp());
  EXPECT_EQ(Shown("Second"), -1);
  // Patience is only noticed by a further CatchUp, so the waiting loop itself drives the feed
  // until it counts one rebuild.
  ASSERT_TRUE(Eventually([&] { return feed->CatchUp() && feed->Count().rebuilds == 1; }));
  EXPECT_EQ(Shown("Second"), 2);
  EXPECT_EQ(Shown("Third"), 3);
  // The rebuild reads the stored values and moves the mark past the missing base_ + 1, up to base_
  // + 3.
  EXPECT_EQ(statistics_->AppliedThrough(), base_ + 3);
  EXPECT_TRUE(log_.Has("never appeared"));
}

TEST_F(BoardFeedTest, AServerBehindThePrunedChangesRebuildsItsBoards) {
  // Only a is told to keep 8 changes, so its own large commit is enough to prune the log.
  BackendCore* a = Open(20ms, 8);
  BackendCore* b = Open();
  ASSERT_TRUE(a && b);
  std::string id;
  const std::string ticket = NewPlayer(*a, "device-1", &id);
  // One commit of forty changes: the log keeps the last eight or so, and b has seen none.
  std::vector<StatisticValue> values;
  // Board0 gets 1 and Board39 gets 40, so a value tells which board it came from.
  for (int i = 0; i < 40; ++i) values.push_back({"Board" + std::to_string(i), i + 1});
  ASSERT_TRUE(a->UpdateStatistics(ticket, values).ok());
  {
    Store store(url_);
    Store::Transaction transaction(store, Store::Mode::Read);
    EXPECT_GT(BoardChanges::PrunedThrough(store), 0);
    EXPECT_LE(BoardChanges::ReadAfter(store, 0, 100).size(), 10u);
  }
  // With at most ten of the forty changes left in the log, b can learn the rest only from the
  // stored values.
  ASSERT_TRUE(Eventually([&] { return ValueOn(*b, ticket, "Board0", id) == 1; }));
  EXPECT_EQ(ValueOn(*b, ticket, "Board39", id), 40);
  EXPECT_TRUE(LogOf(1).Has("fell behind"));
  // And it follows the log again from there.
  ASSERT_TRUE(a->UpdateStatistics(ticket, {{"Board0", 100}}).ok());
  EXPECT_TRUE(Eventually([&] { return ValueOn(*b, ticket, "Board0", id) == 100; }));
}

TEST_F(BoardFeedTest, TheListeningConnectionIsOpenedAgainWhenDropped) {
  if (!schema_) GTEST_SKIP() << "PostgreSQL only: SQLite servers poll";
  BackendCore* a = Open();
  // Polling once an hour: only a notification brings a change in time.
  BackendCore* b = Open(1h);
  ASSERT_TRUE(a && b);
  std::string id;
  const std::string ticket = NewPlayer(*a, "device-1", &id);
  ASSERT_TRUE(a->UpdateStatistics(ticket, {{"Kills", 1}}).ok());
  ASSERT_TRUE(Eventually([&] { return ValueOn(*b, ticket, "Kills", id) == 1; }));

  // Both servers listen.
  EXPECT_EQ(schema_->HangUp(schema_->name() + " board feed"), 2);
  // The next write has to wait for this: PostgreSQL delivers a notification only to connections
  // listening at the time, and b's next poll is an hour away.
  ASSERT_TRUE(Eventually([&] { return LogOf(1).Has("board feed listens to the store again"); }));
  EXPECT_TRUE(LogOf(1).Has("lost its connection"));
  ASSERT_TRUE(a->UpdateStatistics(ticket, {{"Kills", 2}}).ok());
  EXPECT_TRUE(Eventually([&] { return ValueOn(*b, ticket, "Kills", id) == 2; }));
}

}  // namespace
}  // namespace dustup::services::backend::testing
