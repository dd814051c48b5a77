#include <gtest/gtest.h>

#include "progression/leaderboard_entry.h"
#include "tests/social/social_phone.h"

namespace dustup::testing {
namespace {

// Without the default accounts the rankings hold just the players that the fixture registers.
core::TitleContent RankedTitle() {
  core::TitleContent title = DefaultTitle();
  title.accounts.clear();
  return title;
}

// The local player and two rivals on the leaderboards; the local player opens profiles
// from the rows.
class Profiles : public ::testing::Test {
 protected:
  void SetUp() override {
    abel_ = services_.Player("rival-a", "Abel",
                             {{"Kills", 30}, {"Deaths", 4}, {"FastestKill", 45}, {"Silver", 7000},
                              {"TotalHealth", 1150}, {"TotalDamage", 240}});
    bess_ = services_.Player("rival-b", "Bess", {{"Kills", 20}, {"FastestKill", 0}, {"Silver", 6000}});
    services_.Player("rival-c", "Cato", {{"Kills", 15}});
    services_.Player("local-phone", "Local", {{"Kills", 10}});
    phone_.StartReturning();
  }

  // Taps the kills row of a player, as a player taps a name on the leaderboard.
  void TapKillsRowOf(const std::string& name) {
    // An ASSERT leaves this helper and not the test that called it, so a test goes on after a
    // failed tap.
    ASSERT_TRUE(phone_.Press("KillsTabButton"));
    for (const auto& row : phone_.leaderboards().LeaderboardRecordsKills) {
      const LeaderboardEntry* entry = row->GetComponent<LeaderboardEntry>();
      // Rows that are not shown are skipped, so a name left in a hidden row cannot match. The
      // button's name is built from the row's own name.
      if (ProfilePhone::Shown(row) && entry->NameText->text == name) {
        ASSERT_TRUE(phone_.Press(row->name() + "MoreInfoButton"));
        return;
      }
    }
    FAIL() << "no kills row for " << name;
  }

  // Declared before the phone, which is constructed with a reference to it and is therefore
  // destroyed first.
  SocialServices services_{{}, RankedTitle()};
  SocialPhone phone_{services_, "local-phone"};
  std::string abel_, bess_;
};

TEST_F(Profiles, ARowOpensThePlayersProfileAfterItsLoadingState) {
  TapKillsRowOf("Abel");
  PlayerInfoPopup& popup = phone_.profile();
  // Opened at once, still loading until the profile arrives.
  EXPECT_TRUE(ProfilePhone::Shown(phone_.backend().PlayerInfoPopupObject));
  EXPECT_TRUE(ProfilePhone::Shown(popup.Loading));
  EXPECT_FALSE(ProfilePhone::Shown(popup.AddFriendButton));
  EXPECT_FALSE(ProfilePhone::Shown(popup.PopupElements[0]));
  // A tenth of a second is enough for the answer to arrive and swap the loading state for the
  // elements.
  phone_.Run(0.1f);
  EXPECT_FALSE(ProfilePhone::Shown(popup.Loading));
  EXPECT_TRUE(ProfilePhone::Shown(popup.PopupElements[0]));
  EXPECT_EQ(popup.PlayfabID, abel_);
  EXPECT_EQ(popup.DisplayNameText->text, "Abel");
  EXPECT_EQ(popup.KillsText->text, "30");
  EXPECT_EQ(popup.DeathsText->text, "4");
  // 45 hundredths are shown as seconds with two decimals: 0.45s.
  EXPECT_EQ(popup.FastestKillText->text, "0.45s");
  EXPECT_EQ(popup.SilverCountText->text, "7000");
  EXPECT_EQ(popup.TotalHealthText->text, "1150");
  EXPECT_EQ(popup.TotalDamageText->text, "240");
  EXPECT_TRUE(ProfilePhone::Shown(popup.AddFriendButton));
  // Closed, it is back in its loading state for the next player.
  ASSERT_TRUE(phone_.Press("PlayerInfoCloseButton"));
  EXPECT_TRUE(ProfilePhone::Shown(popup.Loading));
  EXPECT_FALSE(ProfilePhone::Shown(popup.AddFriendButton));
  EXPECT_FALSE(ProfilePhone::Shown(popup.PopupElements[0]));
}

TEST_F(Profiles, AZeroFastestKillShowsNoTime) {
  TapKillsRowOf("Bess");
  phone_.Run(0.1f);
  EXPECT_EQ(phone_.profile().FastestKillText->text, "--");
}

// A player who never killed keeps the statistic's default time, written in digits.
TEST_F(Profiles, AFastestKillNeverMadeShowsTheDefaultInDigits) {
  TapKillsRowOf("Cato");
  phone_.Run(0.1f);
  EXPECT_EQ(phone_.profile().FastestKillText->text, "9999999s");
}

TEST_F(Profiles, AddingAFriendFromTheProfile) {
  TapKillsRowOf("Abel");
  phone_.Run(0.1f);
  // Drops the requests made so far, so the count below covers what the add-friend press sends.
  phone_.client->requests.clear();
  ASSERT_TRUE(phone_.Press("PlayerInfoAddFriendButton"));
  phone_.Run(0.3f);
  EXPECT_EQ(phone_.client->Count("AddFriend " + abel_), 1u);
  EXPECT_TRUE(ProfilePhone::Shown(phone_.friends().FriendAddedPopup));
  // Opened again, a friend's profile offers no add-friend button.
  phone_.OpenFriends();
  // The popup is closed before the second tap, so the button's state comes from a fresh opening.
  ASSERT_TRUE(phone_.Press("PlayerInfoCloseButton"));
  TapKillsRowOf("Abel");
  phone_.Run(0.1f);
  EXPECT_FALSE(ProfilePhone::Shown(phone_.profile().AddFriendButton));
}

TEST_F(Profiles, TheLocalPlayersOwnProfileOffersNoAddFriendButton) {
  TapKillsRowOf("Local");
  phone_.Run(0.1f);
  EXPECT_EQ(phone_.profile().DisplayNameText->text, "Local");
  EXPECT_FALSE(ProfilePhone::Shown(phone_.profile().AddFriendButton));
}

TEST_F(Profiles, AFailedProfileReadLeavesThePopupLoading) {
  // The failure is set up before the tap, because the tap itself sends the profile request.
  phone_.client->FailNext("GetPlayerCombinedInfo", platform::BackendErrorCode::InternalError);
  TapKillsRowOf("Abel");
  phone_.Run(0.1f);
  EXPECT_TRUE(ProfilePhone::Shown(phone_.backend().PlayerInfoPopupObject));
  EXPECT_TRUE(ProfilePhone::Shown(phone_.profile().Loading));
  EXPECT_TRUE(phone_.LoggedPrefix("GetOtherPlayerStatsFailed: "));
}

TEST_F(Profiles, TheTabsShowOneListAtATime) {
  LeaderboardManager& board = phone_.leaderboards();
  ASSERT_TRUE(phone_.Press("KillsTabButton"));
  EXPECT_TRUE(ProfilePhone::Shown(board.KillsMiddle));
  EXPECT_TRUE(ProfilePhone::Shown(board.killsSelectionBox));
  EXPECT_FALSE(ProfilePhone::Shown(board.SilverMiddle));
  ASSERT_TRUE(phone_.Press("SilverTabButton"));
  EXPECT_TRUE(ProfilePhone::Shown(board.SilverMiddle));
  EXPECT_FALSE(ProfilePhone::Shown(board.KillsMiddle));
  EXPECT_FALSE(ProfilePhone::Shown(board.killsSelectionBox));
}

TEST_F(Profiles, TheCameraMovesToTheLeaderboardAndSelectsTheSilverTab) {
  LeaderboardManager& board = phone_.leaderboards();
  {
    // The board is called directly and not through a button press, so the test makes the phone's
    // world current for the call.
    engine::World::Scope scope(phone_.world());
    board.TranslateToLeaderboard();
  }
  EXPECT_TRUE(board.IsMovingToLeaderboard());
  // Two seconds outlast the camera move. The silver list then shows although no tab was pressed.
  phone_.Run(2.0f);
  EXPECT_FALSE(board.IsMovingToLeaderboard());
  EXPECT_TRUE(ProfilePhone::Shown(board.SilverMiddle));
  {
    engine::World::Scope scope(phone_.world());
    board.ReturnToCharacterPos();
  }
  // Both lists are hidden as soon as the return begins, before the camera is home.
  EXPECT_FALSE(ProfilePhone::Shown(board.SilverMiddle));
  EXPECT_FALSE(ProfilePhone::Shown(board.KillsMiddle));
  phone_.Run(2.0f);
  EXPECT_FALSE(board.IsMovingHome());
}

}  // namespace
}  // namespace dustup::testing
