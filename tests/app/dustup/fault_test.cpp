#include <gtest/gtest.h>

#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/app/dustup-server/child_process.h"
#include "tests/support/fault_process.h"

// Processes killed without warning (SIGKILL) at chosen moments of a real match between
// two phone processes and dustup-server: what the survivors do, and what the store holds
// afterwards.
namespace dustup::testing {
namespace {

constexpr std::int32_t kStartingSilver = 1000;  // the title's initial deposit
constexpr std::int32_t kNewbieFee = 50;
constexpr std::int32_t kNewbiePrize = 100;

FaultProcess::Clock::time_point In(int seconds) { return FaultProcess::Clock::now() + std::chrono::seconds(seconds); }

// dustup-server on a free port with its own store, killable at any moment; started again
// on the port it had, it is the same server, which settles the matches its relay carried.
struct KillableServer {
  KillableServer(const fs::path& dir, const std::string& db, int on_port = FreeLoopbackPort()) : port(on_port) {
    process = std::make_unique<FaultProcess>(
        std::vector<std::string>{(BinaryDir() / "app" / "dustup-server").string(), "--port", std::to_string(port),
                                 "--db", db},
        dir / ("server-" + std::to_string(port) + ".txt"));
  }
  bool Ready() const { return port > 0 && process->started() && process->OutputHas("relay listening", In(20)); }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port); }

  int port;
  std::unique_ptr<FaultProcess> process;
};

// A bot phone process. The game writes its output a line at a time, so the duel's
// transcript shows the moment it happens and the test can strike at it.
std::unique_ptr<FaultProcess> Phone(const fs::path& dir, const std::string& server, const std::string& device,
                                    const std::string& search_after, const std::string& reaction,
                                    const std::string& max_seconds = "60") {
  return std::make_unique<FaultProcess>(
      std::vector<std::string>{(BinaryDir() / "app" / "dustup").string(), "duel", "--online",
                               "--server", server, "--device", device, "--data", PhoneData(device), "--search-after", search_after,
                               "--max-seconds", max_seconds, "--reaction", reaction, "--verbose"},
      dir / (device + ".txt"));
}

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// Reads a player's silver until it reaches `wanted` or the deadline passes; the last
// value read.
std::int32_t SilverOnceSettled(int port, const std::string& device, std::int32_t wanted,
                               FaultProcess::Clock::time_point deadline) {
  std::int32_t silver = -1;
  while (true) {
    const PlayerRecord record = ReadRecord(port, device);
    if (record.found && record.balances.count("CH") == 1) silver = record.balances.at("CH");
    if (silver == wanted || FaultProcess::Clock::now() >= deadline) return silver;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// ----- The server killed -----

struct ServerKill {
  const char* what;
  // The server dies once the first phone has logged this line (and the second phone its
  // own `other_marker`, when given).
  const char* marker;
  const char* other_marker;
  const char* reaction_a;
  const char* reaction_b;
  // Silver each player holds after the restart.
  std::int32_t silver_a;
  std::int32_t silver_b;
  // The first phone's match was over when the server died.
  bool a_may_finish;
  // When given, the server dies once it has logged this line instead.
  const char* server_marker = nullptr;
};

class ServerKilled : public ::testing::TestWithParam<ServerKill> {};

TEST_P(ServerKilled, BothPhonesEndWithACauseAndTheStoreKeepsEveryAcknowledgedPayment) {
  const ServerKill& c = GetParam();
  ScratchDir dir(std::string("dustup-server-killed-") + c.what);
  const std::string db = (dir.path / "backend.sqlite3").string();
  auto server = std::make_unique<KillableServer>(dir.path, db);
  ASSERT_TRUE(server->Ready()) << server->process->Output();
  const std::string a_device = std::string("killed-") + c.what + "-a";
  const std::string b_device = std::string("killed-") + c.what + "-b";
  auto a = Phone(dir.path, server->Address(), a_device, "0", c.reaction_a);
  auto b = Phone(dir.path, server->Address(), b_device, "3", c.reaction_b);
  if (c.server_marker != nullptr) {
    ASSERT_TRUE(server->process->OutputHas(c.server_marker, In(60))) << server->process->Output();
  } else {
    ASSERT_TRUE(a->OutputHas(c.marker, In(60))) << a->Output();
  }
  if (c.other_marker != nullptr) {
    ASSERT_TRUE(b->OutputHas(c.other_marker, In(30))) << b->Output();
  }
  server->process->KillHard();

  // The relay's link and the backend's requests fail: a phone still in its duel says so
  // and stops; one whose match was over may still make its way back to the menu.
  for (FaultProcess* phone : {a.get(), b.get()}) {
    const auto code = phone->WaitUntil(In(30));
    ASSERT_TRUE(code.has_value()) << "a phone kept waiting:\n" << phone->Output();
    const std::string output = phone->Output();
    if (phone == a.get() && c.a_may_finish && *code == 0) {
      EXPECT_NE(output.find("won against the other phone, back at the menu"), std::string::npos) << output;
      continue;
    }
    EXPECT_NE(*code, 0);
    EXPECT_TRUE(output.find("was lost") != std::string::npos || output.find("cannot reach") != std::string::npos)
        << output;
  }

  // Up again on the same store: every payment the server acknowledged is there, once.
  server = std::make_unique<KillableServer>(dir.path, db, server->port);
  ASSERT_TRUE(server->Ready()) << server->process->Output();
  const PlayerRecord ra = ReadRecord(server->port, a_device);
  const PlayerRecord rb = ReadRecord(server->port, b_device);
  ASSERT_TRUE(ra.found && rb.found) << "an account was lost";
  EXPECT_EQ(ra.balances.at("CH"), c.silver_a);
  EXPECT_EQ(rb.balances.at("CH"), c.silver_b);
  EXPECT_EQ(Count(a->Output(), "SubtractCurrencySuccess"), 1u) << "the first phone paid its fee once";
  // The start settled everything owed: a third start finds nothing more to pay or give back.
  server = std::make_unique<KillableServer>(dir.path, db, server->port);
  ASSERT_TRUE(server->Ready()) << server->process->Output();
  EXPECT_EQ(ReadRecord(server->port, a_device).balances.at("CH"), c.silver_a);
  EXPECT_EQ(ReadRecord(server->port, b_device).balances.at("CH"), c.silver_b);
}

INSTANTIATE_TEST_SUITE_P(
    MidDuel, ServerKilled,
    ::testing::Values(
        // Both in the game scene, slow to draw: nobody has won yet. The restarted server
        // gives each fee back once.
        ServerKill{"ready", "ReadyButton Is Active", "ReadyButton Is Active", "10", "10", kStartingSilver,
                   kStartingSilver, false, nullptr},
        // The verdict is on record, its prize maybe not yet claimed: the quick one is paid
        // once, by its own claim or by the restarted server, and the loser's fee stands.
        ServerKill{"verdict", "", nullptr, "0.3", "10", kStartingSilver - kNewbieFee + kNewbiePrize,
                   kStartingSilver - kNewbieFee, true, "match_recorded"},
        // The quick one's prize was acknowledged a moment before the server died.
        ServerKill{"prize", "AddCurrencySuccess", nullptr, "0.3", "10",
                   kStartingSilver - kNewbieFee + kNewbiePrize, kStartingSilver - kNewbieFee, true, nullptr}),
    [](const auto& test) { return std::string(test.param.what); });

// ----- A phone killed -----

struct PhoneKill {
  const char* what;
  const char* marker;  // the first phone dies once it has logged this line
  const char* reaction_a;
  // Silver each player holds afterwards. The second phone's figure is for a loss when it
  // ends up facing the computer; a win there adds the prize.
  std::int32_t silver_a;
  std::int32_t silver_b;
  // The second phone's bot ends on its own, back at the menu, after its duel.
  bool b_returns;
  // A line the second phone logs once it has heard that its opponent left.
  const char* b_then;
};

void PrintTo(const PhoneKill& c, std::ostream* out) { *out << c.what; }

class PhoneKilled : public ::testing::TestWithParam<PhoneKill> {};

TEST_P(PhoneKilled, TheOtherPhoneMovesOnAndPaysOneFee) {
  const PhoneKill& c = GetParam();
  ScratchDir dir(std::string("dustup-phone-killed-") + c.what);
  KillableServer server(dir.path, (dir.path / "backend.sqlite3").string());
  ASSERT_TRUE(server.Ready()) << server.process->Output();
  const std::string a_device = std::string("phone-killed-") + c.what + "-a";
  const std::string b_device = std::string("phone-killed-") + c.what + "-b";
  auto a = Phone(dir.path, server.Address(), a_device, "0", c.reaction_a);
  auto b = Phone(dir.path, server.Address(), b_device, "3", "2", "90");
  ASSERT_TRUE(a->OutputHas(c.marker, In(60))) << a->Output();
  a->KillHard();

  // The relay notices the lost link (or the match was over already) and the other phone
  // goes on: to a walk-over, to the computer, or back to the menu.
  if (c.b_then != nullptr) {
    ASSERT_TRUE(b->OutputHas(c.b_then, In(60))) << b->Output();
  }
  if (c.b_returns) {
    EXPECT_EQ(b->WaitUntil(In(60)), std::optional<int>(0)) << b->Output();
    EXPECT_NE(b->Output().find("back at the menu"), std::string::npos) << b->Output();
  }
  const bool beat_computer = b->Output().find("won against the computer") != std::string::npos;
  const std::int32_t silver_b = c.silver_b + (beat_computer ? kNewbiePrize : 0);
  EXPECT_EQ(SilverOnceSettled(server.port, b_device, silver_b, In(20)), silver_b) << b->Output();
  // Whatever the phone does next, it paid one fee and was paid at most once.
  EXPECT_EQ(Count(b->Output(), "SubtractCurrencySuccess"), 1u) << b->Output();
  EXPECT_LE(Count(b->Output(), "AddCurrencySuccess"), 1u) << b->Output();
  EXPECT_EQ(SilverOnceSettled(server.port, b_device, silver_b, In(1)), silver_b);
  const PlayerRecord ra = ReadRecord(server.port, a_device);
  ASSERT_TRUE(ra.found);
  EXPECT_EQ(ra.balances.at("CH"), c.silver_a);
}

constexpr std::int32_t kPaidFee = kStartingSilver - kNewbieFee;
constexpr std::int32_t kWonMatch = kStartingSilver - kNewbieFee + kNewbiePrize;

INSTANTIATE_TEST_SUITE_P(
    AtEachPhase, PhoneKilled,
    ::testing::Values(
        // The room's maker died as it opened its room: the other phone, alone in it (or in
        // a room of its own), waits out the time-out and duels the computer.
        PhoneKill{"searching", "OnCreatedRoom", "10", kStartingSilver, kPaidFee, true, "AIMatchMaking"},
        // Both had paid and the game scene was 2 s away: a walk-over, back in the menu.
        PhoneKill{"in_room", "SubtractCurrencySuccess", "10", kPaidFee, kWonMatch, true,
                  "The opponent left before the duel: walk-over"},
        // In the game scene, before either is ready: the walk-over, then the menu.
        PhoneKill{"ready", "ReadyButton Is Active", "10", kPaidFee, kWonMatch, true, "OnPhotonPlayerDisconnected"},
        PhoneKill{"countdown", "Countdown \"2\"", "0.3", kPaidFee, kWonMatch, true, "OnPhotonPlayerDisconnected"},
        PhoneKill{"duel", "The bell rings: draw!", "0.3", kPaidFee, kWonMatch, true, "OnPhotonPlayerDisconnected"},
        // The match was decided and paid before the phone went: the other keeps its loss.
        PhoneKill{"after_the_shot", "AddCurrencySuccess", "0.3", kWonMatch, kPaidFee, true, nullptr}),
    [](const auto& test) { return std::string(test.param.what); });

}  // namespace
}  // namespace dustup::testing
