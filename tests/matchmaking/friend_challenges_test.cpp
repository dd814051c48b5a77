#include <gtest/gtest.h>

#include <string>

#include "duel/network_game_manager.h"
#include "tests/matchmaking/room_phones.h"

namespace dustup::testing {
namespace {

class FriendChallenges : public RoomPhones {
 protected:
  // The friend entry's challenge button: the challenger's search for `friendName`.
  void Challenge(OnlinePhone& challenger, const std::string& friendName) {
    challenger.With([&] { Matchmaking(challenger).BeginCustomChallengeMatchMaking(friendName); });
    // ASSERT_TRUE leaves only this helper when it fails, not the test that called it, so the
    // challenger's state is printed here.
    ASSERT_TRUE(StepUntil([&] { return challenger.realtime->InRoom(); })) << Dump(challenger);
  }

  static bool PopupShown(OnlinePhone& phone) { return Shown(phone, "CustomChallengeSidePopup"); }

  // Counts challenges that scans reached, not passes over the list: one pass that meets two
  // challenges adds 2, and a pass that meets none adds nothing. Comparing rfind at position 0 with
  // 0 is a test for the prefix.
  static std::size_t Scans(OnlinePhone& phone) {
    std::size_t n = 0;
    for (const auto& line : phone.world.log().Lines()) n += line.rfind("CustomDataChallenges: ", 0) == 0 ? 1 : 0;
    return n;
  }

  // Two scan periods and the relay's delivery.
  static constexpr float kTwoScans = 11.0f;
};

TEST_F(FriendChallenges, APlayerFindsAChallengeToAnyNameThatContainsTheirs) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  Challenge(ann, "Bobby");
  EXPECT_EQ(ann.realtime->RoomName(), "Bobby");
  // The challenger's name is both key and value, and the room has no "cr" entry, unlike a custom
  // room.
  EXPECT_EQ(ann.realtime->RoomCustomProperties(), (platform::RealtimeClient::Properties{{"Ann", "Ann"}}));
  ASSERT_TRUE(StepUntil([&] { return PopupShown(bob); }, kTwoScans));
  EXPECT_EQ(bob.LogCount("CustomDataChallenges: 1"), 1u);
  EXPECT_EQ(ChallengePopup(bob).OpponentName, "Ann");
  EXPECT_EQ(ChallengePopup(bob).OpponentNameText->text, "Ann");
  // Finding a challenge switches the scan off, so the popup is not raised again while it is open.
  EXPECT_FALSE(Photon(bob).IsCheckingForChallenges);
  EXPECT_FALSE(PopupShown(ann));
}

TEST_F(FriendChallenges, APlayerWithoutADisplayNameYetFindsNoChallengeAtAll) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& nameless = LobbyPhone("nameless");
  // An empty string is contained in every string, so matching by containment alone would give this
  // phone the challenge to "Zed". The scan has to leave out a player without a name.
  ASSERT_TRUE(nameless.With([] { return PlayFabManager::instance()->PlayerDisplayName.empty(); }));
  Challenge(ann, "Zed");
  // 11 seconds times 60 is 660 frames, time for two scans to have come round.
  Step(static_cast<int>(kTwoScans * 60));
  EXPECT_FALSE(PopupShown(nameless));
  EXPECT_EQ(Scans(nameless), 0u);
}

TEST_F(FriendChallenges, ACustomRoomWhoseNameContainsThePlayersEndsTheScanBeforeALaterChallenge) {
  OnlinePhone& bobby = NamedPhone("bobby", "Bobby");
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  // A custom room bears its creator's display name, here "Bobby", which contains "Bob". It is made
  // first so that the scan meets it before Ann's challenge.
  CreateRoom(bobby);
  ASSERT_TRUE(StepUntil([&] { return bobby.realtime->InRoom(); }));
  // The usual 30 seconds could run out during the two waits below, of up to 11 seconds each plus
  // the steps between. The challenge has to outlive them.
  Matchmaking(ann).FriendlyMatchTimeout = 120.0f;
  Challenge(ann, "Bob");
  Step(static_cast<int>(kTwoScans * 60));
  EXPECT_FALSE(PopupShown(bob));
  EXPECT_EQ(Scans(bob), 0u);
  // The custom room ended the pass but did not switch scanning off, which is why a later pass can
  // still succeed.
  EXPECT_TRUE(Photon(bob).IsCheckingForChallenges);
  // With the custom room gone the same scan reaches the challenge.
  ASSERT_TRUE(Press(bobby, "CancelMatchButton"));
  ASSERT_TRUE(StepUntil([&] { return PopupShown(bob); }, kTwoScans));
  EXPECT_EQ(ChallengePopup(bob).OpponentName, "Ann");
}

TEST_F(FriendChallenges, OfTwoChallengeRoomsThePopupShowsTheChallengerOfTheLastInTheList) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& cid = NamedPhone("cid", "Cid");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  // Bob's scans wait until both rooms are in the lobby.
  Photon(bob).IsCheckingForChallenges = false;
  Challenge(ann, "Bob");
  Challenge(cid, "Bobby");
  Step(5);
  ASSERT_EQ(bob.realtime->RoomList().size(), 2u);
  Photon(bob).IsCheckingForChallenges = true;
  ASSERT_TRUE(StepUntil([&] { return PopupShown(bob); }, kTwoScans));
  // One pass logs a line for each of the two rooms, and each match overwrites the challenger's
  // name. Cid's room comes last, so his name stays.
  EXPECT_EQ(Scans(bob), 2u);
  EXPECT_EQ(ChallengePopup(bob).OpponentName, "Cid");
}

TEST_F(FriendChallenges, NoScanRunsWhileThePopupIsShownNorForAMinuteAfterItCloses) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  // The waits below add up to about 99 seconds (11, 20, 1, 61 and 6), so the challenge must stay
  // open much longer than the usual 30.
  Matchmaking(ann).FriendlyMatchTimeout = 300.0f;
  Challenge(ann, "Bob");
  ASSERT_TRUE(StepUntil([&] { return PopupShown(bob); }, kTwoScans));
  EXPECT_EQ(Scans(bob), 1u);
  Step(60 * 20);
  EXPECT_EQ(Scans(bob), 1u);
  // The scan timer does not gather time behind the popup, so no scan is due the moment scanning
  // resumes.
  EXPECT_FLOAT_EQ(Photon(bob).challengesTimerChecker, 0.0f);

  ASSERT_TRUE(Press(bob, "DeclineChallengeButton"));
  ASSERT_TRUE(StepUntil([&] { return !PopupShown(bob); }, 1.0f));
  EXPECT_FALSE(bob.realtime->InRoom());
  EXPECT_FALSE(ChallengePopup(bob).isInvited);
  // The minute starts when the popup closes: after 59 seconds scanning is still off, and two more
  // seconds take it past 60.
  Step(60 * 59);
  EXPECT_EQ(Scans(bob), 1u);
  EXPECT_FALSE(Photon(bob).IsCheckingForChallenges);
  Step(60 * 2);
  EXPECT_TRUE(Photon(bob).IsCheckingForChallenges);
  // The challenge is still open, so the next scan brings it back.
  ASSERT_TRUE(StepUntil([&] { return PopupShown(bob); }, 6.0f));
  EXPECT_EQ(Scans(bob), 2u);
}

TEST_F(FriendChallenges, AnUnansweredChallengeTimesOutIntoThePopupAndTheRoomGoes) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  Photon(bob).IsCheckingForChallenges = false;  // Bob is not looking
  ann.With([&] { Matchmaking(ann).BeginCustomChallengeMatchMaking(std::string("Bob")); });
  Step();
  EXPECT_EQ(Ui(ann).MatchSpecsText->text, "00:30");
  EXPECT_TRUE(Photon(ann).startTimer == false);
  Step(60 * 29);
  EXPECT_TRUE(ann.realtime->InRoom());
  EXPECT_FALSE(Shown(ann, "FriendlyTimeoutPopup"));
  EXPECT_EQ(ann.LogCount("AIMatchMaking"), 0u);
  EXPECT_TRUE(Shown(ann, "VSScreen"));
  Step(62);
  EXPECT_TRUE(Shown(ann, "FriendlyTimeoutPopup"));
  EXPECT_EQ(Ui(ann).MatchSpecsText->text, "00:00");
  EXPECT_FALSE(Matchmaking(ann).BeginFriendlyMatchTimeout);
  // The menu's own cancel: its camera move home, the versus screen rolled away.
  EXPECT_TRUE(Ui(ann).MovingHome());
  Step(30);
  EXPECT_FALSE(Shown(ann, "VSScreen"));
  ASSERT_TRUE(StepUntil([&] { return !ann.realtime->InRoom(); }, 1.0f));
  ASSERT_TRUE(StepUntil([&] { return bob.realtime->RoomList().empty(); }, 1.0f));
}

TEST_F(FriendChallenges, TheChallengedPlayerAcceptsSeesFriendlyChallengeWithoutACountdownAndBothDuel) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  Challenge(ann, "Bob");
  EXPECT_TRUE(Matchmaking(ann).BeginFriendlyMatchTimeout);
  ASSERT_TRUE(StepUntil([&] { return PopupShown(bob); }, kTwoScans));
  ASSERT_TRUE(Press(bob, "AcceptChallengeButton"));
  // The invitation flag lasts from the accept until the room is joined, and is clear again once
  // Bob is inside.
  EXPECT_TRUE(ChallengePopup(bob).isInvited);
  EXPECT_TRUE(bob.With([] { return FriendsManager::instance()->isFriendChallengeActive; }));
  // Only the challenger counts down. The one who accepts has a room to go to and nobody to wait
  // for.
  EXPECT_FALSE(Matchmaking(bob).BeginFriendlyMatchTimeout);
  ASSERT_TRUE(StepUntil([&] { return bob.realtime->InRoom(); })) << Dump(bob);
  EXPECT_EQ(bob.realtime->RoomName(), "Bob");
  EXPECT_EQ(bob.realtime->PlayerCount(), 2);
  EXPECT_FALSE(ChallengePopup(bob).isInvited);
  Step(30);
  EXPECT_EQ(Ui(bob).MatchSpecsText->text, "Friendly Challenge");
  EXPECT_FALSE(Matchmaking(bob).BeginFriendlyMatchTimeout);
  // The friend's attributes stopped the challenger's countdown.
  EXPECT_FALSE(Matchmaking(ann).BeginFriendlyMatchTimeout);
  EXPECT_EQ(Matchmaking(ann).CurrentMatchMode, MatchMakingManager::MatchMode::None);
  ASSERT_TRUE(StepUntil([&] {
    return ann.With([] { return NetworkGameManager::instance() != nullptr; }) &&
           bob.With([] { return NetworkGameManager::instance() != nullptr; });
  })) << Dump(ann);
  Step(5);
  const int friendly = Matchmaking(ann).FriendlyRounds;
  // Without this check, two limits left at zero would match a zero setting and the comparisons
  // below would prove nothing.
  EXPECT_GT(friendly, 0);
  EXPECT_EQ(ann.With([] { return NetworkGameManager::instance()->MatchRoundsLimit; }), friendly);
  EXPECT_EQ(bob.With([] { return NetworkGameManager::instance()->MatchRoundsLimit; }), friendly);
  // A friendly match takes no entry fee.
  EXPECT_EQ(ann.LogCount("SubtractCurrencySuccess") + bob.LogCount("SubtractCurrencySuccess"), 0u);
}

TEST_F(FriendChallenges, AcceptingAChallengeWhoseRoomIsGoneShowsTheFullPopupAndEndsTheSearch) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  Challenge(ann, "Bob");
  ASSERT_TRUE(StepUntil([&] { return PopupShown(bob); }, kTwoScans));
  ASSERT_TRUE(Press(ann, "CancelMatchButton"));
  // Bob's client already knows the room is gone while his popup is still open. Accepting tries the
  // join all the same, and the failed join is what ends the search.
  ASSERT_TRUE(StepUntil([&] { return bob.realtime->RoomList().empty(); }, 1.0f));
  ASSERT_TRUE(Press(bob, "AcceptChallengeButton"));
  EXPECT_TRUE(Ui(bob).isVSTransition);
  ASSERT_TRUE(StepUntil([&] { return bob.LogCount("OnPhotonJoinRoomFailed") == 1; })) << Dump(bob);
  Step();
  // A vanished challenge room shows the same popup as a full one, unlike a custom room's row,
  // which has its own popup for a room that is gone.
  EXPECT_TRUE(Shown(bob, "RoomIsFullPopup"));
  EXPECT_FALSE(bob.realtime->InRoom());
  // The search was cancelled: the versus screen is no longer on its way.
  EXPECT_FALSE(Ui(bob).isVSTransition);
}

}  // namespace
}  // namespace dustup::testing
