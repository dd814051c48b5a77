/*
 * Runs a duel, presses a scripted list of buttons and checks that the emoji menu's open state, its
 * slide animation and the realtime traffic agree. Each EmojiCase row is one script with its
 * expected end state. The duel has to be under way before the script runs, because the start
 * button is what brings up the in-game display the emoji button belongs to.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duel/game_transition_manager.h"
#include "duel_net/quick_chat_manager.h"
#include "menu/ui_manager.h"
#include "platform/engine/animator.h"
#include "tests/support/duel_world.h"

namespace dustup::testing {
namespace {

using Mode = MatchMakingManager::MatchMode;

// The duel's display as the shell drives it: the start button swaps the duel's main menu
// for the game, and the emoji button opens and closes its menu.
struct EmojiCase {
  const char* name;
  std::vector<std::string> presses;
  bool open;            // the menu is open afterwards
  // Totals of the slide's triggers over the whole script: three presses of the emoji button give
  // Enter, Exit, Enter, so 2 and 1.
  std::size_t enters, exits;
  int sentEmoji;        // -1: none sent
};

class EmojiMenu : public ::testing::TestWithParam<EmojiCase> {};

TEST_P(EmojiMenu, OpensWithItsButtonAndClosesWithItOrWithAnEmoji) {
  const EmojiCase& c = GetParam();
  DuelWorld d;
  d.realtime().inRoom = true;
  d.StartDuel(Mode::Newbie, false);
  UIManager& ui = *UIManager::instance();
  ASSERT_TRUE(d.Press("StartGameButton"));
  EXPECT_FALSE(ui.MainMenu->activeSelf());
  EXPECT_TRUE(ui.Ingame->activeSelf());
  // Drops whatever was sent while the duel started, so the later size check of 1 counts the emoji
  // alone.
  d.realtime().sent.clear();
  for (const std::string& button : c.presses) {
    ASSERT_TRUE(d.Press(button)) << button;
    d.Frames(2);
  }
  const auto& slide = *ui.QuickChatButton->GetComponent<engine::Animator>();
  EXPECT_EQ(ui.QuickChatOpen(), c.open);
  EXPECT_EQ(slide.TriggerCount("Enter"), c.enters);
  EXPECT_EQ(slide.TriggerCount("Exit"), c.exits);
  const QuickChatManager& chat = *QuickChatManager::instance();
  EXPECT_EQ(chat.EmojiHolderMe->gameObject().activeSelf(), c.sentEmoji >= 0);
  if (c.sentEmoji < 0) {
    EXPECT_TRUE(d.realtime().sent.empty());
    return;
  }
  EXPECT_EQ(chat.EmojiHolderMe->sprite, "emoji_" + std::to_string(c.sentEmoji));
  ASSERT_EQ(d.realtime().sent.size(), 1u);
  EXPECT_EQ(d.realtime().sent[0], "RecieveEmoji");
}

// EmojiSent, traced: QuickChatButton triggers Enter, then EmojiButton2 triggers Exit and sends 2,
// so the menu ends closed and the holder shows emoji_2.
INSTANTIATE_TEST_SUITE_P(
    Presses, EmojiMenu,
    ::testing::Values(EmojiCase{"OpenedOnce", {"QuickChatButton"}, true, 1, 0, -1},
                      EmojiCase{"PressedTwice", {"QuickChatButton", "QuickChatButton"}, false, 1, 1, -1},
                      EmojiCase{"PressedThrice", {"QuickChatButton", "QuickChatButton", "QuickChatButton"}, true, 2, 1, -1},
                      EmojiCase{"EmojiSent", {"QuickChatButton", "EmojiButton2"}, false, 1, 1, 2},
                      EmojiCase{"ReopenedAfterAnEmoji", {"QuickChatButton", "EmojiButton0", "QuickChatButton"}, true, 2, 1, 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace dustup::testing
