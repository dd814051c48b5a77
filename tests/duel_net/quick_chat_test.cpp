/*
 * Checks both directions of the quick chat against a recorded connection. SendEmoji must show the
 * player's own bubble for a known number and pass it on unless the opponent is the computer;
 * OnRemoteCall must show the opponent's bubble and drop bad arguments.
 */
#include <gtest/gtest.h>

#include "duel_net/quick_chat_manager.h"
#include "tests/support/duel_world.h"

namespace dustup::testing {
namespace {

using Mode = MatchMakingManager::MatchMode;

// Shown and sent are separate because a computer match shows the bubble but has nobody to send it
// to.
struct EmojiCase {
  bool computer;
  int index;
  bool shown;
  bool sent;
};

class QuickChat : public ::testing::TestWithParam<EmojiCase> {};

TEST_P(QuickChat, ShowsTheLocalBubbleAndSendsOnlyAKnownEmojiOutsideAComputerMatch) {
  const EmojiCase c = GetParam();
  DuelWorld phone;
  phone.realtime().inRoom = !c.computer;
  phone.StartDuel(Mode::Newbie, c.computer);
  engine::World::Scope scope(phone.world());
  QuickChatManager& chat = *QuickChatManager::instance();
  // Starting the duel may send calls of its own; clearing them leaves just those of the emoji to
  // count.
  phone.realtime().sent.clear();
  phone.realtime().sentArgs.clear();
  chat.SendEmoji(c.index);
  EXPECT_EQ(chat.EmojiHolderMe->gameObject().activeSelf(), c.shown);
  if (c.shown) {
    EXPECT_EQ(chat.EmojiHolderMe->sprite, "emoji_" + std::to_string(c.index));
  }
  // Fatal, because the first entry is read next.
  ASSERT_EQ(phone.realtime().sent.size(), c.sent ? 1u : 0u);
  if (c.sent) {
    // The spelling is the call's name between the phones, so sender and receiver must keep it
    // alike.
    EXPECT_EQ(phone.realtime().sent[0], "RecieveEmoji");
    EXPECT_EQ(phone.realtime().sentArgs[0], nlohmann::json::array({c.index}));
  }
}

// The numbers 4 and -1 lie outside the known range on either side; 3 is still accepted in the test
// below.
INSTANTIATE_TEST_SUITE_P(Cases, QuickChat,
                         ::testing::Values(EmojiCase{false, 2, true, true}, EmojiCase{true, 2, true, false},
                                           EmojiCase{false, 4, false, false}, EmojiCase{false, -1, false, false}));

TEST(QuickChatReceive, TheOpponentsEmojiShowsOverTheOpponentAndABadNumberIsDropped) {
  DuelWorld phone;
  phone.realtime().inRoom = true;
  phone.StartDuel(Mode::Newbie, false);
  engine::World::Scope scope(phone.world());
  QuickChatManager& chat = *QuickChatManager::instance();
  const int view = network_views::kQuickChat;
  // Wrong by type, text instead of a number, while 99 is wrong by range. Both come before the
  // valid call, so a hidden bubble proves that neither was shown.
  chat.OnRemoteCall({view, "RecieveEmoji", nlohmann::json::array({"1"})}, {});
  chat.OnRemoteCall({view, "RecieveEmoji", nlohmann::json::array({99})}, {});
  EXPECT_FALSE(chat.EmojiHolderOpponent->gameObject().activeSelf());
  chat.OnRemoteCall({view, "RecieveEmoji", nlohmann::json::array({3})}, {});
  EXPECT_TRUE(chat.EmojiHolderOpponent->gameObject().activeSelf());
  EXPECT_EQ(chat.EmojiHolderOpponent->sprite, "emoji_3");
}

}  // namespace
}  // namespace dustup::testing
