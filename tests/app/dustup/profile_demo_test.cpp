#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

// The demo command runs against a backend store of the test's own, so what its runs
// leave there can be read back.
#include "app/dustup/command_line.h"
#include "app/dustup/data_folder.h"
#include "app/dustup/profile_demo.h"
#include "app/dustup/profile_view.h"
#include "backend/device_identity.h"
#include "services/backend/backend_core.h"
#include "tests/services/backend/backend_fixture.h"

namespace dustup::testing {
namespace {

namespace fs = std::filesystem;
namespace core = services::backend;

// Takes the account id from between the brackets after the login label: "Logged in as Bot (AB12)"
// gives "AB12". The transcript must contain that line, as nothing here handles its absence.
std::string IdOf(const std::string& text) {
  const auto at = text.find("Logged in as ");
  const auto open = text.find('(', at);
  return text.substr(open + 1, text.find(')', open) - open - 1);
}

// The first number after `label` in `text`, or -1.
int NumberAfter(const std::string& text, const std::string& label) {
  // std::stoi stops at the first character that is not a digit, so "  Duels: 2 won, 0 lost" read
  // after "  Duels: " gives 2. A label with no number behind it makes stoi throw, while a missing
  // label gives -1.
  const auto at = text.find(label);
  return at == std::string::npos ? -1 : std::stoi(text.substr(at + label.size()));
}

// What the transcript says the spins paid, summed: {silver, gold}.
std::pair<int, int> SpinPrizes(const std::string& text) {
  // Static, so the pattern is compiled once. The two groups capture silver and gold: "Spin 1/3:
  // +100 silver, +2 gold" adds 100 to the first sum and 2 to the second. A change in the wording
  // of the spin line would silently give {0, 0}, which the test on the spin total catches.
  static const std::regex spin(R"(Spin \d+/\d+: \+(\d+) silver, \+(\d+) gold)");
  std::pair<int, int> sum{0, 0};
  for (auto it = std::sregex_iterator(text.begin(), text.end(), spin); it != std::sregex_iterator(); ++it) {
    sum.first += std::stoi((*it)[1]);
    sum.second += std::stoi((*it)[2]);
  }
  return sum;
}

// The gold of every collected mission the transcript tells.
int MissionGold(const std::string& text) {
  static const std::regex collected(R"(Collected "[^"]+": (\d+) gold)");
  int sum = 0;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), collected); it != std::sregex_iterator(); ++it) {
    sum += std::stoi((*it)[1]);
  }
  return sum;
}

// The search resumes one character after each match, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What the backend holds for the demo's phone, read with a login of its own.
struct Stored {
  // Plain values by key, without whatever else the backend keeps beside each value.
  std::map<std::string, std::string> data;
  // Keyed by currency code: the tests read silver under "CH" and gold under "GD".
  std::map<std::string, int> balances;
  std::map<std::string, int> items;  // item id -> copies
};

class FirstSession : public ::testing::Test {
 protected:
  // Plays one whole session in this test's folder. The seed changes the run but not the account,
  // which lives in the folder. The exit code is checked with EXPECT because gtest's ASSERT macros
  // cannot be used in a function that returns a value; the transcript is returned even after a
  // failure.
  std::string Run(std::uint64_t seed) {
    app::ProfileDemoOptions options;
    options.dataFolder = dir_.path();
    options.contentFolder = services::backend::BackendOptions::DefaultContentDirectory();
    options.seed = seed;
    std::ostringstream out;
    EXPECT_EQ(app::RunProfileDemo(options, out), 0) << out.str();
    return out.str();
  }

  // Must follow a Run, whose device identity and database it looks up by the same paths. Each
  // failure is reported with ADD_FAILURE and returns what was gathered so far, which may be
  // nothing, so callers check a key before relying on it.
  Stored ReadBackend() {
    Stored stored;
    // Run names no device, so its phone is the one stored under "player". Both lookups yield an
    // optional, and an absent folder leaves the id empty too.
    const auto folder = device_identity::DeviceFolder(app::DevicesFolder(dir_.path()), "player");
    const auto id = folder ? device_identity::LoadOrCreate(*folder) : std::nullopt;
    core::BackendOptions options;
    options.database_path = (dir_.path() / "backend.sqlite3").string();
    options.log = [](const std::string&) {};
    auto opened = core::BackendCore::Open(options);
    if (!id || !opened.ok()) {
      ADD_FAILURE() << "the demo's phone or backend store is missing";
      return stored;
    }
    auto backend = std::move(opened).value();
    core::LoginRequest login;
    login.device_id = *id;
    // A missing account has to fail the login. Were one created here, the test would read a new,
    // empty player instead of the demo's.
    login.create_account = false;
    auto session = backend->LoginWithDevice(login);
    if (!session.ok()) {
      ADD_FAILURE() << session.error().message;
      return stored;
    }
    core::CombinedInfoRequest request;
    // Only the parts asked for are read below; value_or turns a part that did not come back into
    // an empty collection, so the loops need no checks of their own.
    request.currencies = request.player_data = request.inventory = true;
    auto info = backend->GetCombinedInfo(session.value().session_ticket, request);
    if (!info.ok()) {
      ADD_FAILURE() << info.error().message;
      return stored;
    }
    for (const auto& [key, value] : info.value().player_data.value_or(core::DataMap{})) stored.data[key] = value.value;
    for (const auto& [code, amount] : info.value().currencies.value_or(core::Balances{})) {
      stored.balances[code] = static_cast<int>(amount);
    }
    // Each instance in the inventory is one copy, so two instances with the same item id give a
    // count of 2.
    for (const auto& item : info.value().inventory.value_or(std::vector<core::ItemInstance>{})) ++stored.items[item.item_id];
    return stored;
  }

  core::testing::TempDir dir_;
};

// Pins the story the transcript tells a first-time player. The steps are fragments, not whole
// lines; those ending in a newline also fix how the line ends.
TEST_F(FirstSession, IsToldInTheOrderANewPlayerLivesIt) {
  const std::string text = Run(1);
  // Each step after the one before it.
  const char* steps[] = {
      "a new account named by the bot",
      "Balances: 1000 silver, 20 gold",
      "Tutorial: the welcome screen offers a duel against the coach",
      "Tutorial won against the coach",
      "Back at the menu, its tutorial shows the buttons once.",
      // One line for each screen of the menu, as the player saw it.
      "Consent: the privacy panel asks; the bot reads the policy and accepts\n",
      "Lobby: \"Choose your duel\", 94 players online\n",
      "Newbie Challenge: the fee of 50 silver is within the bot's 1000; the search starts, and the bot cancels it\n",
      "Rooms: no open rooms; the list offers to create one\n",
      "Store: 5 gold packs on the gold tab, 4 silver offers on the silver tab\n",
      "Showroom: the fighter has health 1000 and damage 200",
      "Changed 10 gold for 1000 silver in the store",
      "Bought the Navy Six for 1500 silver, and the fighter carries it",
      "Bought the Cowboy Hat for 800 silver, and the fighter wears it",
      "New totals: health 1050, damage 220",
      "Pro Challenge: the fee of 10 gold is more than the bot's 0, and the not-enough popup says so\n",
      "Friends: none yet\n",
      "Leaderboard: 7 players by silver; the bot is #7 with 1000\n",
      "  First Gun 1/1 (completed)",
      "Rockey: 3 rounds, entry fee 200 silver, prize 400 silver",
      "Quick Challenge: the fee of 200 silver is within the bot's 700; the search waits for another player\n",
      "The bot goes in with health 1050 and damage 220",
      "Nobody else came within 10 s: a computer opponent stands in.\n",
      "(the bot) faces Dusty Pete (the computer), 1050/1050 against",
      "Banner \"Round 1\" (the match has 3 rounds)",
      "Banner \"Round 2\"",
      "Winner: ",
      "  Slinger 1/10",
      "Collected \"First Gun\": 3 gold",
      "Spin 1/3: +",
      "Spin 3/3: +",
      "The spinner is locked for 23:59:",
      "  The Spinner 3/10",
      "Settings: music on, sounds on, blood on\n",
      "Language: the switch shows the Arabic texts (\"",
      "\") and back to \"Settings\"\n",
      "Profile of ",
      "  Fighter: health 1050, damage 220",
      "gun Navy Six, hat Cowboy Hat",
  };
  // Each search starts one character past the start of the last match, so a step that is printed
  // too early counts as missing. The ASSERT stops at the first gap, since the offsets after it
  // would mean nothing.
  std::size_t at = 0;
  for (const char* step : steps) {
    const auto found = text.find(step, at);
    ASSERT_NE(found, std::string::npos) << "\"" << step << "\" after offset " << at << " in\n" << text;
    at = found + 1;
  }
  // The bot's hits take the new gun's damage off the computer.
  EXPECT_NE(text.find(" for 220: Dusty Pete "), std::string::npos) << text;
  // Silver goes 1000 + 1000 - 1500 = 500 for the gun, then 500 + 1000 - 800 = 700 for the hat,
  // which covers the fee of 200. Two changes use up the 20 gold, which is why the Pro fee finds 0.
  EXPECT_EQ(Count(text, "Changed 10 gold"), 2u) << "no more gold changed than the purchases and the fee need\n" << text;
  // Names and amounts a player reads: no item ids, data keys or the game's log lines.
  for (const char* raw : {"gun_navy", "Male_Hat_Cowboy", "CGID", "CHID", "PurchaseItemSuccess", "Purchase Item with ID",
                          "StartSpin", "Not Enough Currency"}) {
    EXPECT_EQ(text.find(raw), std::string::npos) << raw << " in\n" << text;
  }
}

TEST_F(FirstSession, LeavesThePurchasesThePrizesAndTheSpinnerLockOnTheBackend) {
  const std::string text = Run(1);
  const Stored stored = ReadBackend();
  EXPECT_EQ(stored.items.count("gun_navy"), 1u);
  EXPECT_EQ(stored.items.count("Male_Hat_Cowboy"), 1u);
  EXPECT_EQ(stored.items.count("spin_availability"), 1u) << "the spins used up lock the wheel on the backend";
  ASSERT_EQ(stored.data.count("CGID"), 1u);
  EXPECT_EQ(stored.data.at("CGID"), "gun_navy");
  EXPECT_EQ(stored.data.at("CHID"), "Male_Hat_Cowboy");
  EXPECT_EQ(stored.data.at("Health"), "1050");
  EXPECT_EQ(stored.data.at("Damage"), "220");

  // Every amount the transcript tells adds up on the backend: the start, two changes of
  // 10 gold, both purchases, the fee, the prize of a win, the mission and the spins.
  const int won = NumberAfter(text, "  Duels: ");
  ASSERT_GE(won, 0) << text;
  const auto [spinSilver, spinGold] = SpinPrizes(text);
  EXPECT_GT(spinSilver + spinGold, 0) << "the wheel pays on every slice\n" << text;
  EXPECT_EQ(stored.balances.at("CH"), 1000 + 2000 - 1500 - 800 - 200 + 400 * won + spinSilver) << text;
  EXPECT_EQ(stored.balances.at("GD"), 20 - 20 + MissionGold(text) + spinGold) << text;
  EXPECT_EQ(NumberAfter(text, "Balances on the phone: "), stored.balances.at("CH")) << "the phone agrees\n" << text;
  // A finished mission keeps its count from one reading of the missions to the next.
  EXPECT_GE(Count(text, "  First Gun 1/1 ("), 2u) << text;
  EXPECT_EQ(Count(text, "  First Gun 0/1"), 0u) << text;
}

TEST_F(FirstSession, ASecondRunContinuesTheAccountWithoutTheTutorial) {
  const std::string one = Run(1);
  const std::string two = Run(7);
  EXPECT_EQ(IdOf(one), IdOf(two));
  EXPECT_EQ(two.find("a new account"), std::string::npos) << two;
  EXPECT_EQ(two.find("Tutorial:"), std::string::npos) << two;
  EXPECT_NE(two.find("The tutorial was finished on an earlier run"), std::string::npos) << two;
  EXPECT_NE(two.find("Consent: given on an earlier run (\"Already Confirmed\")\n"), std::string::npos) << two;
  EXPECT_EQ(two.find("its tutorial shows"), std::string::npos) << "the menu tutorial is shown once\n" << two;
  // The gold of the first run's missions (the boards' among them) and spins changes into
  // the silver the next gun costs; what was bought before stays worn.
  EXPECT_NE(two.find("Showroom: the fighter has health 1050 and damage 220"), std::string::npos) << two;
  EXPECT_NE(two.find("Bought the Peacemaker for 4000 silver, and the fighter carries it"), std::string::npos) << two;
  EXPECT_NE(two.find("The bot goes in with health 1050 and damage 250"), std::string::npos) << two;
  EXPECT_NE(two.find("Pro Challenge: the fee of 10 gold is "), std::string::npos) << two;
  // The day's spins are used: the wheel stays locked and nothing more is paid.
  EXPECT_NE(two.find("The spinner is still locked for 23:59:"), std::string::npos) << two;
  EXPECT_EQ(two.find("Spin 1/3"), std::string::npos) << two;
  EXPECT_EQ(two.find("Collected \"First Gun\""), std::string::npos) << "a mission pays once\n" << two;

  std::size_t devices = 0;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "devices")) {
    EXPECT_EQ(entry.path().filename(), "player");
    ++devices;
  }
  EXPECT_EQ(devices, 1u) << "runs without --device share one phone";
  const int won = NumberAfter(two, "  Duels: ");
  const int lost = NumberAfter(two, " won, ");
  EXPECT_EQ(won + lost, 2) << two;
  EXPECT_EQ(NumberAfter(two, "  Balances: "),
            NumberAfter(one, "  Balances: ") - 200 + 400 * (won - NumberAfter(one, "  Duels: ")))
      << "the second run's fee and prize\n" << one << two;

  // The profile command shows the same account and leaves it as it was, however often.
  app::ProfileViewOptions view;
  view.dataFolder = dir_.path();
  std::ostringstream looked, again;
  ASSERT_EQ(app::RunProfileView(view, looked), 0) << looked.str();
  ASSERT_EQ(app::RunProfileView(view, again), 0) << again.str();
  EXPECT_EQ(looked.str(), again.str());
  EXPECT_EQ(looked.str(), two.substr(two.find("Profile of "))) << "the profile the demo ended with";
}

TEST(ProfileView, APhoneThatNeverPlayedIsNamedAndNothingIsMade) {
  core::testing::TempDir dir;
  app::ProfileViewOptions view;
  // A subfolder that does not exist yet, so the last check can tell whether looking at a phone
  // created it.
  view.dataFolder = dir.path() / "data";
  view.device = "nobody";
  std::ostringstream out;
  EXPECT_EQ(app::RunProfileView(view, out), app::kExitRuntimeFailure);
  EXPECT_NE(out.str().find("No phone named \"nobody\""), std::string::npos) << out.str();
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

}  // namespace
}  // namespace dustup::testing
