#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bot/vs_computer_duel.h"

namespace dustup {
namespace {

// Whole computer duels told with the game's own log lines, compared with the account
// the same seeds gave when they were recorded: work on the engine's speed or memory
// must leave every frame's outcome as it was, not only make two runs agree.
std::filesystem::path Recorded(std::uint64_t seed) {
  const char* source = std::getenv("DUSTUP_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests" / "bot" / "recorded" /
         ("duel_seed_" + std::to_string(seed) + ".txt");
}

std::string Play(std::uint64_t seed) {
  bot::VsComputerOptions options;
  options.seed = seed;
  options.telling = bot::Telling::Verbose;
  std::ostringstream out;
  bot::PlayVsComputer(options, out);
  return out.str();
}

class RecordedDuel : public ::testing::TestWithParam<std::uint64_t> {};

TEST_P(RecordedDuel, PlaysAsRecorded) {
  const std::uint64_t seed = GetParam();
  const std::string played = Play(seed);
  // DUSTUP_RECORD_DUELS=1 writes the accounts anew, for a change meant to alter play.
  if (std::getenv("DUSTUP_RECORD_DUELS")) {
    std::ofstream(Recorded(seed), std::ios::binary) << played;
    GTEST_SKIP() << "recorded " << Recorded(seed);
  }
  std::ifstream in(Recorded(seed), std::ios::binary);
  ASSERT_TRUE(in) << "no recorded duel at " << Recorded(seed);
  std::ostringstream recorded;
  recorded << in.rdbuf();
  EXPECT_EQ(played, recorded.str());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RecordedDuel, ::testing::Values(1u, 3u, 7u, 12u));

}  // namespace
}  // namespace dustup
