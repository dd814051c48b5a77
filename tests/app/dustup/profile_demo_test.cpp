#include <gtest/gtest.h>

#include <sstream>

// The demo command runs against a backend store of the test's own, so its two runs can be
// checked.
#include "app/dustup/profile_demo.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::testing {
namespace {

TEST(ProfileDemo, ASecondRunOnTheSameDeviceContinuesTheAccount) {
  services::backend::testing::TempDir dir;
  app::ProfileDemoOptions options;
  options.device = "test-phone";
  options.dataFolder = dir.path();
  options.contentFolder = std::filesystem::path(std::getenv("DUSTUP_SOURCE_DIR")) / "content";
  std::ostringstream first;
  ASSERT_EQ(app::RunProfileDemo(options, first), 0) << first.str();
  const std::string one = first.str();
  EXPECT_NE(one.find("a new account"), std::string::npos) << one;
  EXPECT_NE(one.find("Profile on the backend:"), std::string::npos) << one;
  EXPECT_NE(one.find("Gender = Male"), std::string::npos) << one;
  EXPECT_NE(one.find("Deaths"), std::string::npos) << one;

  options.seed = 7;  // another duel: with this seed the bot wins one
  std::ostringstream second;
  ASSERT_EQ(app::RunProfileDemo(options, second), 0) << second.str();
  const std::string two = second.str();
  EXPECT_EQ(two.find("a new account"), std::string::npos) << two;
  auto idOf = [](const std::string& text) {
    const auto at = text.find("Logged in as ");
    const auto open = text.find('(', at);
    return text.substr(open + 1, text.find(')', open) - open - 1);
  };
  EXPECT_EQ(idOf(one), idOf(two));

  // Both duels landed on the backend: one win or loss each, and each win's prize.
  auto stat = [&two](const std::string& name) {
    const auto line = two.find("statistics:");
    const auto at = two.find(" " + name + " ", line);
    return std::stoi(two.substr(at + name.size() + 2));
  };
  const int kills = stat("Kills");
  EXPECT_EQ(kills + stat("Deaths"), 2) << two;
  EXPECT_EQ(stat("Silver"), 1000 - 2 * 50 + 100 * kills) << two;
  EXPECT_NE(two.find("CH " + std::to_string(1000 - 2 * 50 + 100 * kills)), std::string::npos) << two;
}

}  // namespace
}  // namespace dustup::testing
