#include <gtest/gtest.h>

#include "progression/leaderboard_entry.h"
#include "tests/social/social_phone.h"

namespace dustup::testing {
namespace {

core::TitleContent PlayersOnlyTitle() {
  core::TitleContent title = DefaultTitle();
  title.accounts.clear();
  return title;
}

// Two players meet the way the game lets them: one finds the other by name and adds
// him, the other hears of it by push, both find each other on the leaderboard, open each
// other's profile and talk in the public chat.
TEST(TwoPlayers, BefriendEachOtherSeeEachOtherRankedAndTalk) {
  SocialServices services({}, PlayersOnlyTitle());
  SocialPhone wyatt(services, "wyatt-phone");
  SocialPhone rosa(services, "rosa-phone");
  wyatt.StartAs("Wyatt");
  rosa.StartAs("Rosa");

  // Wyatt searches for Rosa and adds her; Rosa's phone receives the push.
  wyatt.SearchFor("Rosa");
  ASSERT_TRUE(wyatt.Press("AddFriendButton"));
  wyatt.Run(0.3f);
  rosa.Run(0.2f);
  EXPECT_EQ(rosa.firebase().lastMsg, "TITLE: New Friend!\nBODY: Wyatt added you as a friend!\n");
  // Rosa answers by adding Wyatt back; Wyatt hears of it the same way.
  rosa.SearchFor("Wyatt");
  ASSERT_TRUE(rosa.Press("AddFriendButton"));
  rosa.Run(0.3f);
  wyatt.Run(0.2f);
  EXPECT_EQ(wyatt.firebase().lastMsg, "TITLE: New Friend!\nBODY: Rosa added you as a friend!\n");
  rosa.OpenFriends();
  ASSERT_EQ(rosa.FriendNames(), std::vector<std::string>{"Wyatt"});

  // Back at the menu both are on the Kills leaderboard.
  for (SocialPhone* phone : {&wyatt, &rosa}) {
    {
      engine::World::Scope scope(phone->world());
      phone->backend().GetGlobalLeaderboard("Kills");
    }
    phone->Run(0.3f);
  }
  auto names = [](SocialPhone& phone) {
    std::vector<std::string> listed;
    for (const auto& row : phone.leaderboards().LeaderboardRecordsKills) {
      if (ProfilePhone::Shown(row)) listed.push_back(row->GetComponent<LeaderboardEntry>()->NameText->text);
    }
    std::sort(listed.begin(), listed.end());
    return listed;
  };
  EXPECT_EQ(names(wyatt), (std::vector<std::string>{"Rosa", "Wyatt"}));
  EXPECT_EQ(names(rosa), (std::vector<std::string>{"Rosa", "Wyatt"}));

  // Rosa opens Wyatt's profile from her friends list: a friend's, so no add button.
  {
    engine::World::Scope scope(rosa.world());
    rosa.FriendEntries()[0]->PlayerInfo();
  }
  rosa.Run(0.2f);
  EXPECT_EQ(rosa.profile().DisplayNameText->text, "Wyatt");
  EXPECT_FALSE(ProfilePhone::Shown(rosa.profile().AddFriendButton));

  // The chat: a short exchange, the same transcript on both phones.
  for (SocialPhone* phone : {&wyatt, &rosa}) {
    {
      engine::World::Scope scope(phone->world());
      phone->backend().StartGlobalChat();
    }
    phone->Run(0.3f);
  }
  wyatt.Type("ChatInputField", "Howdy, Rosa");
  ASSERT_TRUE(wyatt.Press("ChatSendButton"));
  wyatt.Run(0.2f);
  rosa.Run(0.2f);
  rosa.Type("ChatInputField", "Draw, Wyatt");
  ASSERT_TRUE(rosa.Press("ChatSendButton"));
  rosa.Run(0.2f);
  wyatt.Run(0.2f);
  auto transcript = [](SocialPhone& phone) {
    std::vector<std::string> lines;
    for (const auto& item : phone.chat().MessageItems) {
      const MessageItem* entry = item->GetComponent<MessageItem>();
      lines.push_back(entry->PlayerDisplayNameText->text + ": " + entry->MessageBodyText->text);
    }
    return lines;
  };
  EXPECT_EQ(transcript(wyatt), (std::vector<std::string>{"Me: Howdy, Rosa", "Rosa: Draw, Wyatt"}));
  EXPECT_EQ(transcript(rosa), (std::vector<std::string>{"Wyatt: Howdy, Rosa", "Me: Draw, Wyatt"}));
}

}  // namespace
}  // namespace dustup::testing
