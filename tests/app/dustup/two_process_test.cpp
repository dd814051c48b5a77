#include <gtest/gtest.h>

#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/dustup-server/child_process.h"

namespace dustup::testing {
namespace {

// A phone process that knows only the server's address and its own device id; its log
// lines (--verbose) tell the test where in the match it is.
std::unique_ptr<Child> Phone(const fs::path& dir, const std::string& server, const std::string& device,
                             const std::string& search_after, const std::string& reaction = "0.3") {
  return std::make_unique<Child>(
      std::vector<std::string>{(BinaryDir() / "app" / "dustup").string(), "duel", "--online", "--server", server,
                               "--device", device, "--data", PhoneData(device), "--search-after", search_after, "--max-seconds", "90",
                               "--reaction", reaction, "--verbose"},
      dir / (device + ".txt"));
}

constexpr std::int32_t kStartingSilver = 1000;  // the title's initial deposit
constexpr std::int32_t kNewbieFee = 50;
constexpr std::int32_t kNewbiePrize = 100;

TEST(TwoProcesses, TwoPhonesDuelThroughTheServerAndBothRecordsShowTheResult) {
  ScratchDir dir("dustup-two-process");
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  ServerProcess server(dir.path, (dir.path / "backend.sqlite3").string(), port);
  ASSERT_TRUE(server.Ready()) << server.child->Output();
  // The second phone searches a few seconds later, so that it finds the first one's room.
  auto a = Phone(dir.path, server.Address(), "two-process-a", "0");
  auto b = Phone(dir.path, server.Address(), "two-process-b", "3");
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  EXPECT_EQ(a->WaitUntil(deadline), std::optional<int>(0)) << a->Output();
  EXPECT_EQ(b->WaitUntil(deadline), std::optional<int>(0)) << b->Output();
  EXPECT_NE(a->Output().find("against the other phone, back at the menu"), std::string::npos);
  EXPECT_NE(b->Output().find("against the other phone, back at the menu"), std::string::npos);

  const PlayerRecord ra = ReadRecord(port, "two-process-a");
  const PlayerRecord rb = ReadRecord(port, "two-process-b");
  ASSERT_TRUE(ra.found && rb.found);
  // One of them won the duel (a kill) and the other lost it (a death).
  EXPECT_EQ(ra.Statistic("Kills") + rb.Statistic("Kills"), 1);
  EXPECT_EQ(ra.Statistic("Deaths") + rb.Statistic("Deaths"), 1);
  EXPECT_EQ(ra.Statistic("Kills"), rb.Statistic("Deaths"));
  // Both paid the fee once; the winner got the prize once.
  const std::int32_t winner = ra.Statistic("Kills") == 1 ? ra.balances.at("CH") : rb.balances.at("CH");
  const std::int32_t loser = ra.Statistic("Kills") == 1 ? rb.balances.at("CH") : ra.balances.at("CH");
  EXPECT_EQ(winner, kStartingSilver - kNewbieFee + kNewbiePrize);
  EXPECT_EQ(loser, kStartingSilver - kNewbieFee);

  server.child->Stop();
  EXPECT_EQ(server.child->WaitUntil(Clock::now() + std::chrono::seconds(10)), std::optional<int>(0));
  EXPECT_NE(server.child->Output().find("event=match_finished"), std::string::npos);
}

TEST(TwoProcesses, AServerStoppedMidDuelEndsBothPhonesWithACauseAndGivesEachFeeBackOnce) {
  ScratchDir dir("dustup-two-process-stop");
  const std::string db = (dir.path / "backend.sqlite3").string();
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  auto server = std::make_unique<ServerProcess>(dir.path, db, port);
  ASSERT_TRUE(server->Ready()) << server->child->Output();
  // Bots slow to draw, so the duel is surely still on when the server goes.
  auto a = Phone(dir.path, server->Address(), "stopped-a", "0", "10");
  auto b = Phone(dir.path, server->Address(), "stopped-b", "3", "10");
  // Both are in the game scene, ready to draw: the server goes away.
  const auto in_duel = Clock::now() + std::chrono::seconds(60);
  ASSERT_TRUE(a->OutputHas("ReadyButton Is Active", in_duel)) << a->Output();
  ASSERT_TRUE(b->OutputHas("ReadyButton Is Active", in_duel)) << b->Output();
  server->child->Stop();
  ASSERT_EQ(server->child->WaitUntil(Clock::now() + std::chrono::seconds(10)), std::optional<int>(0));

  const auto deadline = Clock::now() + std::chrono::seconds(30);
  for (Child* phone : {a.get(), b.get()}) {
    const auto code = phone->WaitUntil(deadline);
    ASSERT_TRUE(code.has_value()) << "a phone kept waiting:\n" << phone->Output();
    EXPECT_NE(*code, 0);
    const std::string output = phone->Output();
    EXPECT_TRUE(output.find("was lost") != std::string::npos || output.find("cannot reach") != std::string::npos)
        << output;
  }

  // Back up on the same store: the match was cut short, so each fee was given back once,
  // and no prize paid.
  const int again = FreeLoopbackPort();
  server = std::make_unique<ServerProcess>(dir.path, db, again);
  ASSERT_TRUE(server->Ready()) << server->child->Output();
  for (const char* device : {"stopped-a", "stopped-b"}) {
    SCOPED_TRACE(device);
    const PlayerRecord record = ReadRecord(again, device);
    ASSERT_TRUE(record.found);
    EXPECT_EQ(record.balances.at("CH"), kStartingSilver);
    EXPECT_EQ(record.Statistic("Kills"), 0);
  }
}

// A device name is one account on every command: the phone's id is the one kept in the data
// folder's devices/NAME (where play and demo keep theirs), made on the first run and read on
// every other, never the name itself.
TEST(DeviceName, IsOneAccountKeptInTheDataFolder) {
  ScratchDir dir("dustup-device-rule");
  const int port = FreeLoopbackPort();
  ASSERT_GT(port, 0);
  ServerProcess server(dir.path, (dir.path / "backend.sqlite3").string(), port);
  ASSERT_TRUE(server.Ready()) << server.child->Output();
  const fs::path data = dir.path / "data";
  const fs::path id_file = data / "devices" / "same-name" / "device_id";
  std::string first_id;
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    Child phone({(BinaryDir() / "app" / "dustup").string(), "duel", "--online", "--server", server.Address(),
                 "--device", "same-name", "--data", data.string(), "--max-seconds", "4", "--verbose"},
                dir.path / ("phone-" + std::to_string(run) + ".txt"));
    phone.WaitUntil(Clock::now() + std::chrono::seconds(30));
    std::ifstream in(id_file);
    std::string id;
    std::getline(in, id);
    ASSERT_FALSE(id.empty()) << phone.Output();
    if (run == 0) first_id = id;
    EXPECT_EQ(id, first_id) << "the second run keeps the first run's id";
  }
  EXPECT_TRUE(ReadRecord(port, first_id).found) << "the phone logged in with the kept id";
  EXPECT_FALSE(ReadRecord(port, "same-name").found) << "the name itself is no account";
}

}  // namespace
}  // namespace dustup::testing
