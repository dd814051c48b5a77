#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

// The demo command runs against a backend store of the test's own, so its two runs can be
// checked.
#include "app/dustup/command_line.h"
#include "app/dustup/profile_demo.h"
#include "app/dustup/profile_view.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::testing {
namespace {

namespace fs = std::filesystem;

app::ProfileDemoOptions Options(const fs::path& data) {
  app::ProfileDemoOptions options;
  options.dataFolder = data;
  options.contentFolder = fs::path(std::getenv("DUSTUP_SOURCE_DIR")) / "content";
  return options;
}

std::string IdOf(const std::string& text) {
  const auto at = text.find("Logged in as ");
  const auto open = text.find('(', at);
  return text.substr(open + 1, text.find(')', open) - open - 1);
}

// "  Duels: 1 won, 0 lost" -> {1, 0}; the balance in silver.
std::pair<int, int> Duels(const std::string& text) {
  const auto at = text.find("  Duels: ");
  const int won = std::stoi(text.substr(at + 9));
  const auto lost = text.find(" won, ", at);
  return {won, std::stoi(text.substr(lost + 6))};
}

int Silver(const std::string& profile) {
  const auto at = profile.find("  Balances: ");
  return std::stoi(profile.substr(at + 12));
}

TEST(ProfileDemo, ASecondRunOnTheDefaultDeviceContinuesTheAccount) {
  services::backend::testing::TempDir dir;
  app::ProfileDemoOptions options = Options(dir.path());
  std::ostringstream first;
  ASSERT_EQ(app::RunProfileDemo(options, first), 0) << first.str();
  const std::string one = first.str();
  EXPECT_NE(one.find("a new account"), std::string::npos) << one;
  EXPECT_NE(one.find("Phone \"player\""), std::string::npos) << one;
  EXPECT_NE(one.find("Countdown \"GO!\""), std::string::npos) << "the duel's transcript\n" << one;
  EXPECT_NE(one.find("Body: Male"), std::string::npos) << one;
  // Items by the names the shop shows, amounts in silver and gold, no raw keys or codes.
  EXPECT_NE(one.find("gun Silver Revolver"), std::string::npos) << one;
  for (const char* raw : {"CBID", "CHDID", "CGID", " CH ", " GD ", "items:", "gun_rsilver"}) {
    EXPECT_EQ(one.find(raw), std::string::npos) << raw << " in\n" << one;
  }

  options.seed = 7;  // another duel: with this seed the bot wins one
  std::ostringstream second;
  ASSERT_EQ(app::RunProfileDemo(options, second), 0) << second.str();
  const std::string two = second.str();
  EXPECT_EQ(two.find("a new account"), std::string::npos) << two;
  EXPECT_EQ(IdOf(one), IdOf(two));
  std::size_t devices = 0;
  for (const auto& entry : fs::directory_iterator(dir.path() / "devices")) {
    EXPECT_EQ(entry.path().filename(), "player");
    ++devices;
  }
  EXPECT_EQ(devices, 1u) << "runs without --device share one phone";

  // Both duels landed on the backend: one win or loss each, and each win's prize.
  const auto [won, lost] = Duels(two);
  EXPECT_EQ(won + lost, 2) << two;
  EXPECT_EQ(Silver(two), 1000 - 2 * 50 + 100 * won) << two;

  // The profile command shows the same account and leaves it as it was, however often.
  app::ProfileViewOptions view;
  view.dataFolder = dir.path();
  std::ostringstream looked, again;
  ASSERT_EQ(app::RunProfileView(view, looked), 0) << looked.str();
  ASSERT_EQ(app::RunProfileView(view, again), 0) << again.str();
  EXPECT_EQ(looked.str(), again.str());
  EXPECT_NE(looked.str().find("(player " + IdOf(two) + ")"), std::string::npos) << looked.str();
  EXPECT_EQ(looked.str(), two.substr(two.find("Profile of "))) << "the profile the demo ended with";
}

TEST(ProfileView, APhoneThatNeverPlayedIsNamedAndNothingIsMade) {
  services::backend::testing::TempDir dir;
  app::ProfileViewOptions view;
  view.dataFolder = dir.path() / "data";
  view.device = "nobody";
  std::ostringstream out;
  EXPECT_EQ(app::RunProfileView(view, out), app::kExitRuntimeFailure);
  EXPECT_NE(out.str().find("No phone named \"nobody\""), std::string::npos) << out.str();
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

}  // namespace
}  // namespace dustup::testing
