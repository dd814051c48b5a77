#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/dustup/window/image_files.h"

// The window's check: the play command under a virtual X display with Mesa's software
// renderer plays a script through a new player's start and a duel against the computer,
// and the pictures it keeps must show what a player would see at each moment.
namespace dustup::app_test {
namespace {

namespace fs = std::filesystem;
using app::window::Picture;

constexpr const char* kScript = R"(# a new player's start, answered with the pointer and the keys
until MaleCharacterButton 30
press MaleCharacterButton
until WelcomeCanvas 30
wait 0.5
key Escape
until NickNameInput 30
press NickNameInput
type Dusty Rider
press SubmitDisplayNameButton
until MaleCharacterButton 30
press MaleCharacterButton
wait 3
# the title's news has no button: the phone's back closes it
key Escape
wait 1
shot menu.bmp
press PlayButton
until QuickChallengeButton 5
press QuickChallengeButton
until StartGameButton 40
wait 0.5
shot versus.bmp
bot on
until CountDownText 30
wait 0.3
shot countdown.bmp
until BloodHit 60
shot hit.bmp
until MatchResult 120
shot result.bmp
)";

struct Label {
  std::string object, text;
  int x = 0, y = 0, width = 0, height = 0;
};

std::vector<Label> ReadLabels(const fs::path& file) {
  std::vector<Label> labels;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    Label l;
    std::string box;
    std::getline(fields, l.object, '\t');
    std::getline(fields, box, '\t');
    std::getline(fields, l.text);
    std::istringstream(box) >> l.x >> l.y >> l.width >> l.height;
    labels.push_back(l);
  }
  return labels;
}

const Label* Find(const std::vector<Label>& labels, const std::string& object) {
  for (const Label& l : labels) {
    if (l.object == object) return &l;
  }
  return nullptr;
}

bool Near(const std::uint8_t* p, int r, int g, int b, int tolerance) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

// Pixels in a box that are neither sky nor sun-lit sand: something stands there.
int Foreground(const Picture& p, int x0, int y0, int x1, int y1) {
  int count = 0;
  for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y) {
    for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x) {
      const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4];
      if (!Near(px, 143, 189, 235, 14) && !Near(px, 192, 162, 107, 18)) ++count;
    }
  }
  return count;
}

// Light pixels in a label's box: its letters.
int Letters(const Picture& p, const Label& l) {
  int count = 0;
  for (int y = std::max(0, l.y); y < std::min(p.height, l.y + l.height); ++y) {
    for (int x = std::max(0, l.x); x < std::min(p.width, l.x + l.width); ++x) {
      const std::uint8_t* px = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4];
      if (px[0] > 225 && px[1] > 215 && px[2] > 200) ++count;
    }
  }
  return count;
}

int BloodRed(const Picture& p) {
  int count = 0;
  for (std::size_t i = 0; i + 3 < p.rgba.size(); i += 4) {
    if (p.rgba[i] >= 150 && p.rgba[i] <= 200 && p.rgba[i + 1] < 25 && p.rgba[i + 2] < 25) ++count;
  }
  return count;
}

// The part of the start that the Arabic run shares, up to the countdown's last word.
std::string UpToTheGo() {
  const std::string script = kScript;
  return script.substr(0, script.find("shot countdown.bmp")) + "wait 3.2\nshot go.bmp\n";
}

class WindowCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "Xvfb is missing (xvfb-run not found): bash scripts/setup.sh installs it";
    }
  }

  // Runs a script in a folder of its own in the build tree, where its pictures stay.
  // `display` is where the search for a free X display starts, apart for each test so
  // that two running at once do not race for the same one.
  void Play(const std::string& name, int display, const std::string& script, const std::string& options = "") {
    folder_ = fs::path(DUSTUP_BINARY_DIR) / "window_check" / name;
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(folder_ / "script.play") << script;
    const std::string content = (fs::path(std::getenv("DUSTUP_SOURCE_DIR")) / "content").string();
    // In the sanitizer build the window's process keeps what the system's display, bus and
    // GL libraries leave behind at exit out of the leak report; the game's own code is
    // checked for leaks by every other test.
    const std::string command = "cd '" + folder_.string() + "' && ASAN_OPTIONS=detect_leaks=0 LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -n " + std::to_string(display) +
                                " -s '-screen 0 1280x1024x24' '" +
                                std::string(DUSTUP_PLAY_CHECK) + "' play --script script.play --data data --content '" +
                                content + "' " + options + " > play.log 2>&1";
    const int code = std::system(command.c_str());
    std::ifstream log(folder_ / "play.log");
    std::ostringstream text;
    text << log.rdbuf();
    log_ = text.str();
    ASSERT_EQ(code, 0) << log_;
  }

  Picture Shot(const std::string& name) {
    Picture p = app::window::LoadBmp(folder_ / name);
    EXPECT_GT(p.width, 0) << name << " was not written\n" << log_;
    return p;
  }

  std::vector<Label> LabelsOf(const std::string& name) { return ReadLabels(folder_ / (name + ".txt")); }

  fs::path folder_;
  std::string log_;
};

TEST_F(WindowCheck, ThePicturesShowTheMenuTheFightersTheCountdownAHitAndTheResult) {
  ASSERT_NO_FATAL_FAILURE(Play("duel", 140, kScript));
  ASSERT_NE(log_.find("llvmpipe"), std::string::npos) << "not Mesa's software renderer: " << log_;

  const Picture menu = Shot("menu.bmp");
  const auto menuLabels = LabelsOf("menu.bmp");
  const Label* play = Find(menuLabels, "PlayButton");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(play->text, "Play");
  EXPECT_GT(Letters(menu, *play), 100);
  const Label* cash = Find(menuLabels, "CashCountText");
  ASSERT_NE(cash, nullptr);
  EXPECT_FALSE(cash->text.empty());

  // The opponent stands down the street, in the middle of the view.
  const Picture versus = Shot("versus.bmp");
  const int w = versus.width, h = versus.height;
  EXPECT_NE(Find(LabelsOf("versus.bmp"), "StartGameButton"), nullptr);
  const Picture countdown = Shot("countdown.bmp");
  EXPECT_GT(Foreground(countdown, w * 2 / 5, h * 2 / 5, w * 3 / 5, h * 7 / 10), 500);
  const auto countdownLabels = LabelsOf("countdown.bmp");
  const Label* count = Find(countdownLabels, "CountDownText");
  ASSERT_NE(count, nullptr);
  EXPECT_TRUE(count->text == "3" || count->text == "2" || count->text == "1") << count->text;
  EXPECT_GT(Letters(countdown, *count), 200);

  const Picture hit = Shot("hit.bmp");
  EXPECT_GT(Foreground(hit, w * 2 / 5, h * 2 / 5, w * 3 / 5, h * 7 / 10), 500);
  EXPECT_GT(BloodRed(hit), 20) << "no blood where the shot landed";

  const Picture result = Shot("result.bmp");
  const auto resultLabels = LabelsOf("result.bmp");
  const Label* won = Find(resultLabels, "YouWonEnglish");
  const Label* lost = Find(resultLabels, "YouLostMatch");
  ASSERT_TRUE(won || lost) << "no result label drawn";
  const Label& outcome = won ? *won : *lost;
  EXPECT_EQ(outcome.text, won ? "You Won !!" : "You Lost Match");
  EXPECT_GT(Letters(result, outcome), 200);
}

TEST_F(WindowCheck, ArabicWordsAreDrawnInTheirShapedForms) {
  ASSERT_NO_FATAL_FAILURE(Play("arabic", 170, UpToTheGo(), "--arabic"));
  const Picture go = Shot("go.bmp");
  const auto labels = LabelsOf("go.bmp");
  // The countdown's word at the go, and the menu's buttons before it.
  const auto menu = LabelsOf("menu.bmp");
  for (const auto& [name, shown] : {std::pair{"CountDownText", &labels}, std::pair{"PlayButton", &menu}}) {
    const Label* label = Find(*shown, name);
    ASSERT_NE(label, nullptr) << name;
    // Presentation forms (U+FB50 to U+FEFF) start with the bytes EF AD to EF BB in UTF-8.
    ASSERT_GE(label->text.size(), 3u);
    EXPECT_EQ(static_cast<unsigned char>(label->text[0]), 0xEF) << name << ": " << label->text;
    if (shown == &labels) {
      EXPECT_GT(Letters(go, *label), 100) << name;
    }
  }
}

std::string ScriptNamed(const std::string& name) {
  std::ifstream in(fs::path(std::getenv("DUSTUP_SOURCE_DIR")) / "tests" / "app" / "play" / "scripts" / name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Shows(const std::vector<Label>& labels, const std::string& text) {
  for (const Label& l : labels) {
    if (l.text == text) return true;
  }
  return false;
}

// Someone who reads only the screen plays a new player's first session: every click is
// on a text the window drew, and the screen check looks at every screen on the way.
TEST_F(WindowCheck, APlayerWhoReadsOnlyTheScreenPlaysTheFirstSessionThroughCheckedScreens) {
  ASSERT_NO_FATAL_FAILURE(Play("first_session", 200, ScriptNamed("first_session.play")));
  // The duel was won or lost and paid; the message went to the chat; the menu reads in Arabic.
  EXPECT_TRUE(Shows(LabelsOf("14-back-menu.png"), "Play"));
  EXPECT_TRUE(Shows(LabelsOf("28-chat-sent.png"), "Howdy, partners") || log_.find("Howdy") != std::string::npos);
  const auto arabic = LabelsOf("31-menu-arabic.png");
  const Label* play = Find(arabic, "PlayButton");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(static_cast<unsigned char>(play->text[0]), 0xEF) << play->text;  // shaped Arabic
  EXPECT_TRUE(Shows(LabelsOf("23-spinning.png"), "100")) << "the wheel's prizes are drawn on it";
  EXPECT_TRUE(Shows(LabelsOf("21-missions-collected.png"), "Done")) << "the shared mission was collected";
  // The showroom's purchase: the silver drawn at the top fell when Buy was clicked.
  const auto tryOn = LabelsOf("19-try-on.png");
  const auto bought = LabelsOf("20-bought.png");
  const Label* before = Find(tryOn, "CashCountText");
  const Label* after = Find(bought, "CashCountText");
  ASSERT_TRUE(before && after);
  EXPECT_LT(std::stoi(after->text), std::stoi(before->text));
}

// The start, every menu screen and a duel on an Arabic phone pass the screen check.
TEST_F(WindowCheck, EveryScreenOfAnArabicWalkThroughPassesTheScreenCheck) {
  ASSERT_NO_FATAL_FAILURE(Play("arabic_walk", 230, ScriptNamed("arabic_walk.play"), "--arabic"));
  const auto menu = LabelsOf("menu.png");
  const Label* play = Find(menu, "PlayButton");
  ASSERT_NE(play, nullptr);
  EXPECT_EQ(static_cast<unsigned char>(play->text[0]), 0xEF) << play->text;
  EXPECT_NE(Find(LabelsOf("result.png"), "ContinueButton"), nullptr);
}

}  // namespace
}  // namespace dustup::app_test
