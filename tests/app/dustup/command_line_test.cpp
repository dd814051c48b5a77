#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// The command line in this process: the same registration as the executable, run on
// argument lists of the test's own.
#include "app/dustup/command_line.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::testing {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int code;
  std::string out, err;
};

// Puts the program's name first, in the place of argv[0], so callers list only what a user would
// type after it.
Outcome Dustup(std::vector<std::string> args) {
  args.insert(args.begin(), "dustup");
  std::ostringstream out, err;
  const int code = app::RunDustup(args, out, err);
  return {code, out.str(), err.str()};
}

struct ExitCase {
  const char* name;
  std::vector<std::string> args;
  int code;
  std::string said;  // in the error (usage errors) or the account (others)
};

class ExitCode : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ExitCode, FollowsTheRule) {
  const Outcome r = Dustup(GetParam().args);
  EXPECT_EQ(r.code, GetParam().code) << r.out << r.err;
  // A refusal is looked for in the error stream, any other outcome in the standard output; for
  // example "Winner: " must be in `out`.
  const std::string& where = GetParam().code == app::kExitUsageError ? r.err : r.out;
  EXPECT_NE(where.find(GetParam().said), std::string::npos) << "out:\n" << r.out << "err:\n" << r.err;
  if (GetParam().code == app::kExitUsageError) {
    EXPECT_EQ(r.out, "") << "a refused command does nothing";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ExitCode,
    ::testing::Values(
        ExitCase{"Help", {"--help"}, 0, "Exit codes: 0 success; 1 the run failed"},
        ExitCase{"SubcommandHelp", {"duel", "--help"}, 0, "Exit codes:"},
        ExitCase{"AComputerDuel", {"duel", "--vs-ai", "--quiet"}, 0, "Winner: "},
        ExitCase{"NoSubcommand", {}, 2, "A subcommand is required"},
        ExitCase{"UnknownSubcommand", {"fly"}, 2, "unknown subcommand \"fly\"; the subcommands are duel, demo, profile, play, bots"},
        ExitCase{"UnknownOption", {"duel", "--vs-ai", "--fast"}, 2, "--fast"},
        ExitCase{"NoKindOfDuel", {"duel"}, 2, "say --vs-ai"},
        ExitCase{"BothKindsOfDuel", {"duel", "--vs-ai", "--online"}, 2, "not both"},
        ExitCase{"OneBotAlone", {"duel", "--vs-ai", "--one-bot"}, 2, "--one-bot only works with --online"},
        ExitCase{"CustomRoomAlone", {"duel", "--vs-ai", "--custom-room"}, 2, "--custom-room only works with --online"},
        ExitCase{"RoomAndChallenge", {"duel", "--online", "--custom-room", "--challenge"}, 2, "excludes"},
        ExitCase{"ACustomRoomDuel", {"duel", "--online", "--custom-room", "--quiet"}, 0, "the room's creator"},
        ExitCase{"AFriendChallenge", {"duel", "--online", "--challenge", "--quiet"}, 0, "the challenged"},
        ExitCase{"ServerAlone", {"duel", "--vs-ai", "--server", "127.0.0.1:7770"}, 2, "--server only works with --online"},
        ExitCase{"ModeOnline", {"duel", "--online", "--mode", "Pro"}, 2, "--mode only works with --vs-ai"},
        ExitCase{"NegativeSeed", {"duel", "--vs-ai", "--seed", "-1"}, 2, "a seed is a whole number"},
        ExitCase{"SeedTooLarge", {"duel", "--vs-ai", "--seed", "18446744073709551616"}, 2, "a seed is a whole number"},
        ExitCase{"UnknownMode", {"duel", "--vs-ai", "--mode", "Rocky"}, 2, "Rocky not in {Newbie,Rockey,Pro,CustomRoom,None}"},
        ExitCase{"ReactionBelowZero", {"duel", "--vs-ai", "--reaction", "-1"}, 2, "--reaction"},
        ExitCase{"VerboseAndQuiet", {"duel", "--vs-ai", "--verbose", "--quiet"}, 2, "--verbose excludes --quiet"},
        ExitCase{"OnlineDeviceAPath", {"duel", "--online", "--server", "127.0.0.1:1", "--device", "../x"}, 2,
                 "a device name cannot start with '.'"},
        ExitCase{"DeviceWithoutServer", {"duel", "--online", "--device", "phone-a"}, 2,
                 "--device only works with --online --server"},
        ExitCase{"DemoDeviceAPath", {"demo", "--device", "/abs/path"}, 2, "a device name holds only"},
        ExitCase{"DemoDeviceEmpty", {"demo", "--device", ""}, 2, "a device name cannot be empty"},
        ExitCase{"DemoDataEmpty", {"demo", "--data", ""}, 2, "the data folder cannot be empty"},
        ExitCase{"DemoContentMissing", {"demo", "--content", "no-such-folder-here"}, 2, "--content"},
        ExitCase{"ProfileDeviceParent", {"profile", "--device", ".."}, 2, "a device name cannot start with '.'"},
        ExitCase{"PlayDeviceAPath", {"play", "--device", "../x"}, 2, "a device name cannot start with '.'"},
        ExitCase{"PlayDeviceEmpty", {"play", "--device", ""}, 2, "a device name cannot be empty"},
        ExitCase{"OnlineDeviceEmpty", {"duel", "--online", "--server", "127.0.0.1:1", "--device", ""}, 2,
                 "a device name cannot be empty"},
        ExitCase{"OnlineDeviceASeparator", {"duel", "--online", "--server", "127.0.0.1:1", "--device", "a/b"}, 2,
                 "a device name holds only"},
        ExitCase{"BotsModeNotSearched", {"bots", "--server", "127.0.0.1:1", "--mode", "customroom"}, 2,
                 "not in {Newbie,Rockey,Pro}"},
        ExitCase{"PlayNegativeSeed", {"play", "--seed", "-1"}, 2, "a seed is a whole number"}),
    [](const auto& p) { return std::string(p.param.name); });

// Every option's default is in the help, so nobody has to read the code to learn it.
TEST(Help, ShowsEveryDefault) {
  const std::string duel = Dustup({"duel", "--help"}).out;
  for (const char* shown : {"=Newbie", "{Newbie,Rockey,Pro,CustomRoom,None}", "--seed UINT:0..2^64-1=1", "=0.3", "=1",
                            "=3", "=180", "=0", "none: the relay in this process", "none: a store in memory",
                            "taps per second at most; the gun fires twice a second at most"}) {
    EXPECT_NE(duel.find(shown), std::string::npos) << shown << " in\n" << duel;
  }
  const std::string play = Dustup({"play", "--help"}).out;
  for (const char* shown : {"=540", "=960", "=player", "--seed UINT:0..2^64-1=1", "none: a person plays",
                            "$XDG_DATA_HOME/dustup or ~/.local/share/dustup", "DejaVu Sans", "Exit codes:"}) {
    EXPECT_NE(play.find(shown), std::string::npos) << shown << " in\n" << play;
  }
  const std::string bots = Dustup({"bots", "--help"}).out;
  EXPECT_NE(bots.find("{Newbie,Rockey,Pro}"), std::string::npos) << bots;
  for (const char* command : {"demo", "profile"}) {
    const std::string help = Dustup({command, "--help"}).out;
    EXPECT_NE(help.find("=player"), std::string::npos) << help;
    EXPECT_NE(help.find("$XDG_DATA_HOME/dustup or ~/.local/share/dustup"), std::string::npos) << help;
  }
}

TEST(ModeOption, TakesTheModesNameInAnyCase) {
  // Both runs use the default seed, 1, so their accounts can be compared whole and differ only if
  // the mode was read differently.
  const Outcome lower = Dustup({"duel", "--vs-ai", "--mode", "rockey"});
  const Outcome upper = Dustup({"duel", "--vs-ai", "--mode", "ROCKEY"});
  ASSERT_EQ(lower.code, 0) << lower.err;
  EXPECT_EQ(lower.out, upper.out);
  // `rfind` with position 0 can match only at the very start, so the result 0 means the account
  // opens with this line.
  EXPECT_EQ(lower.out.rfind("Rockey: 3 rounds, entry fee 200 silver, prize 400 silver", 0), 0u) << lower.out;
  const Outcome pro = Dustup({"duel", "--vs-ai", "--mode", "pro"});
  EXPECT_EQ(pro.out.rfind("Pro: 5 rounds, entry fee 10 gold, prize 20 gold", 0), 0u) << pro.out;
  EXPECT_NE(pro.out.find("(the match has 5 rounds)"), std::string::npos) << pro.out;
  // No --mode means Newbie, whose single round also tests the singular "1 round".
  EXPECT_NE(Dustup({"duel", "--vs-ai"}).out.find("(the match has 1 round)"), std::string::npos);
}

TEST(ArabicFlag, ChangesTheLabelsTheDuelShows) {
  // The same seed gives both runs the same duel, so what differs is the labels.
  const Outcome english = Dustup({"duel", "--vs-ai", "--seed", "4"});
  const Outcome arabic = Dustup({"duel", "--vs-ai", "--seed", "4", "--arabic"});
  ASSERT_EQ(arabic.code, 0) << arabic.err;
  // Shows that this English label really appears, without which its absence from the Arabic run
  // would prove nothing.
  EXPECT_NE(english.out.find("Countdown \"GO!\""), std::string::npos) << english.out;
  EXPECT_EQ(arabic.out.find("Countdown \"GO!\""), std::string::npos) << arabic.out;
  EXPECT_EQ(arabic.out.find("Banner \"Round 1\""), std::string::npos) << arabic.out;
}

TEST(Verbosity, TheGamesLogLinesOnlyWhenAskedFor) {
  const Outcome plain = Dustup({"duel", "--vs-ai", "--seed", "2"});
  const Outcome verbose = Dustup({"duel", "--vs-ai", "--seed", "2", "--verbose"});
  EXPECT_EQ(plain.out.find("AIDrawDelay"), std::string::npos) << plain.out;
  // The leading newline pins the log entry to the start of a line.
  EXPECT_NE(verbose.out.find("\nAIDrawDelay: "), std::string::npos) << verbose.out;
  // Without --verbose the account itself must remain, so an empty output can't pass for missing
  // log lines.
  EXPECT_NE(plain.out.find("Final health: "), std::string::npos) << plain.out;
}

// Without a display, play exits 3 (not 1) and says why, before it makes any data.
TEST(PlayCommand, WithoutADisplayExitsThreeAndMakesNothing) {
  services::backend::testing::TempDir dir;
  const fs::path data = dir.path() / "data";
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) unsetenv(name);
  const Outcome r = Dustup({"play", "--data", data.string()});
  EXPECT_EQ(r.code, app::kExitNoWindow) << r.out << r.err;
  EXPECT_EQ(r.err.rfind("dustup play: ", 0), 0u) << r.err;
  EXPECT_FALSE(fs::exists(data));
}

// A value refused on the command line leaves nothing behind: no device, no store.
TEST(DeviceOption, ARefusedNameWritesNothing) {
  services::backend::testing::TempDir dir;
  // Not created here, so its absence at the end shows that no refused run made it.
  const fs::path data = dir.path() / "data";
  for (const char* name : {"../outside", "/abs/path", ".", "a/b"}) {
    const Outcome r = Dustup({"demo", "--data", data.string(), "--device", name});
    EXPECT_EQ(r.code, app::kExitUsageError) << name;
  }
  EXPECT_FALSE(fs::exists(data));
  // "../outside" joined to the data folder would land here, beside it.
  EXPECT_FALSE(fs::exists(dir.path() / "outside"));
}

}  // namespace
}  // namespace dustup::testing
