#include <gtest/gtest.h>

#include "duel/network_game_manager.h"
#include "tests/matchmaking/room_phones.h"

namespace dustup::testing {
namespace {

using Mode = MatchMakingManager::MatchMode;
using Phase = CustomRoomsManager::CustomRoomPhase;

class CustomRooms : public RoomPhones {};

TEST_F(CustomRooms, TheListShowsOnlyCustomRoomsWithTheirValuesAndIsEmptyAgainWhenTheyAreGone) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  OnlinePhone& random = NamedPhone("random", "Randy");
  OnlinePhone& browser = NamedPhone("browser", "Cleo");
  // A random search also puts a room in the lobby. It is here so that the list has something to
  // leave out.
  Search(random, Mode::Newbie);
  ASSERT_TRUE(StepUntil([&] { return random.realtime->InRoom(); }));
  // Bob's gold room will cost 250, and creating is refused when the balance is below the fee, so
  // he is given currency first. Ann's silver fee of 50 is covered by what she starts with.
  bob.With([&] { Inventory(bob).ModifyCurrencies(1000, 1000, true); });
  CreateRoom(ann);
  CreateRoom(bob, 2, true);
  ASSERT_TRUE(StepUntil([&] { return ann.realtime->InRoom() && bob.realtime->InRoom(); })) << Dump(ann);
  // InRoom speaks only for the two creators. A few more frames run before the browser opens a list
  // that has to hold both rooms.
  Step(5);

  OpenRoomList(browser);
  // The logged count is taken before filtering: two custom rooms and the random one make 3, while
  // only 2 rows are built.
  EXPECT_EQ(browser.LogCount("CustomRoomsListCount: 3"), 1u) << Dump(browser);
  ASSERT_EQ(Rows(browser).size(), 2u);
  EXPECT_FALSE(Shown(browser, "NoRoomsAvailable"));
  EXPECT_TRUE(Shown(browser, "FooterCreateRoomButton"));
  EXPECT_FALSE(Shown(browser, "RoomsSelectionLoading"));
  EXPECT_TRUE(Shown(browser, "RoomsSelection"));
  const CustomRoomItem* annRow = Row(browser, "Ann");
  const CustomRoomItem* bobRow = Row(browser, "Bob");
  ASSERT_NE(annRow, nullptr);
  ASSERT_NE(bobRow, nullptr);
  // The default title's presets: 50/100 first, 250/500 two steps up; three rounds.
  EXPECT_EQ(annRow->Fees, 50);
  EXPECT_EQ(annRow->Reward, 100);
  EXPECT_TRUE(annRow->IsSilver);
  EXPECT_EQ(bobRow->Fees, 250);
  EXPECT_EQ(bobRow->Reward, 500);
  EXPECT_FALSE(bobRow->IsSilver);
  EXPECT_EQ(annRow->FeesText->text, "50");
  EXPECT_EQ(bobRow->RewardText->text, "500");
  EXPECT_EQ(annRow->RoundsText->text, "3");
  EXPECT_EQ(annRow->TotalHealth, Inventory(ann).GetTotalHealth());
  EXPECT_EQ(annRow->TotalDamageText->text, std::to_string(Inventory(ann).GetTotalDamage()));
  EXPECT_TRUE(annRow->FeesSilverIcon->activeSelf());
  EXPECT_FALSE(annRow->FeesGoldIcon->activeSelf());
  EXPECT_TRUE(bobRow->RewardGoldIcon->activeSelf());
  EXPECT_FALSE(bobRow->RewardSilverIcon->activeSelf());
  EXPECT_FALSE(annRow->IsFull);
  EXPECT_TRUE(annRow->JoinButton->activeSelf());
  EXPECT_FALSE(annRow->RoomFullDimmer->activeSelf());

  ASSERT_TRUE(Press(ann, "CancelMatchButton"));
  ASSERT_TRUE(Press(bob, "CancelMatchButton"));
  // Waits on the browser's own copy of the lobby list. The one room left is the random one, so the
  // list below is empty for want of custom rooms, not for want of rooms.
  ASSERT_TRUE(StepUntil([&] { return browser.realtime->RoomList().size() == 1; }));
  ASSERT_TRUE(Press(browser, "RefreshRoomsButton"));
  Step();
  EXPECT_TRUE(Rows(browser).empty());
  EXPECT_TRUE(Shown(browser, "NoRoomsAvailable"));
  // The reverse of the filled list above: the notice replaces the footer button, and both must
  // switch together.
  EXPECT_FALSE(Shown(browser, "FooterCreateRoomButton"));
  EXPECT_TRUE(Photon(browser).NoCustomRooms);
}

TEST_F(CustomRooms, TheRoomCarriesItsValuesToTheLobbyAsKeysAndValues) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& browser = NamedPhone("browser", "Cleo");
  ann.With([&] { Inventory(ann).ModifyCurrencies(1000, 1000, true); });
  // Step 1 of the default presets is 100/200, between the 50/100 and 250/500 of the list test, and
  // the room is in gold.
  CreateRoom(ann, 1, true);
  ASSERT_TRUE(StepUntil([&] { return ann.realtime->InRoom(); }));
  Step(5);
  const std::string health = std::to_string(Inventory(ann).GetTotalHealth());
  const std::string damage = std::to_string(Inventory(ann).GetTotalDamage());
  // Numbers and the flag travel as text, so a reader has to parse them back. The gold room gives
  // "s" the text "false".
  const platform::RealtimeClient::Properties expected = {{"cr", "cr"}, {"f", "100"}, {"r", "200"}, {"th", health},
                                                         {"td", damage}, {"ro", "3"}, {"s", "false"}};
  EXPECT_EQ(ann.realtime->RoomCustomProperties(), expected);
  EXPECT_EQ(ann.realtime->RoomName(), "Ann");
  EXPECT_EQ(Creation(ann).TotalHealth, Inventory(ann).GetTotalHealth());
  EXPECT_EQ(ann.LogCount("Total Health: " + health + " TotalDamage: " + damage), 1u);
  // The creator waits without the computer: no time-out in a custom room.
  EXPECT_FALSE(Photon(ann).startTimer);
  EXPECT_TRUE(Shown(ann, "CancelMatchButton"));
  EXPECT_EQ(Ui(ann).MatchSpecsText->text, "Ann Room");
  // Different small numbers show which argument lands under which key: 1 becomes "th", 2 becomes
  // "td" and 3 becomes "ro". The last argument has no pair in the lobby list.
  const auto options = PhotonManager::CustomRoomOptions(100, 200, 1, 2, 3, false, 2);
  // The lobby list holds keys and values in turn, not keys alone, and the order is part of the
  // check because it is a vector.
  EXPECT_EQ(options.CustomRoomPropertiesForLobby,
            (std::vector<std::string>{"cr", "cr", "f", "100", "r", "200", "th", "1", "td", "2", "ro", "3", "s", "false"}));
  const auto listed = browser.realtime->RoomList();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].CustomProperties, expected);
  // Twelve seconds at sixty frames a second, long enough for a random search to have turned to the
  // computer.
  Step(60 * 12);
  EXPECT_EQ(ann.LogCount("AIMatchMaking"), 0u);
}

TEST_F(CustomRooms, AFullRoomStaysListedClosedAndDimmedWithoutAJoinButton) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  OnlinePhone& browser = NamedPhone("browser", "Cleo");
  CreateRoom(ann);
  ASSERT_TRUE(StepUntil([&] { return ann.realtime->InRoom(); }));
  OpenRoomList(bob);
  CustomRoomItem* row = Row(bob, "Ann");
  ASSERT_NE(row, nullptr);
  ASSERT_TRUE(PressJoin(bob, *row));
  ASSERT_TRUE(StepUntil([&] { return ann.realtime->PlayerCount() == 2; }));
  Step(10);
  // Closed and visible are separate states: closing keeps a third player out, while staying
  // visible keeps the room in the lobby list so that it can be drawn as full.
  EXPECT_FALSE(ann.realtime->RoomIsOpen());
  EXPECT_TRUE(ann.realtime->RoomIsVisible());

  OpenRoomList(browser);
  CustomRoomItem* full = Row(browser, "Ann");
  ASSERT_NE(full, nullptr);
  EXPECT_TRUE(full->IsFull);
  EXPECT_TRUE(full->RoomFullDimmer->activeSelf());
  EXPECT_FALSE(full->JoinButton->activeSelf());
  // The button is hidden on a full row, so the method is called directly. This checks that
  // JoinRoom itself refuses a full room and does not rely on the button being out of reach.
  browser.With([&] { full->JoinRoom(); });
  EXPECT_TRUE(Shown(browser, "RoomIsFullPopup"));
  EXPECT_EQ(Rooms(browser).CurrentPhase, Phase::None);
  EXPECT_FALSE(browser.realtime->InRoom());
}

// What a player sees when the room changed between the list and the tap.
struct StaleRowCase {
  const char* name;
  bool filled;  // another player took the seat; otherwise the creator left
  const char* popup;
};

class StaleRow : public RoomPhones, public ::testing::WithParamInterface<StaleRowCase> {};

TEST_P(StaleRow, JoiningARoomThatFilledOrWentShowsItsPopupAndRefreshesTheList) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  OnlinePhone& late = NamedPhone("late", "Cleo");
  CreateRoom(ann);
  ASSERT_TRUE(StepUntil([&] { return ann.realtime->InRoom(); }));
  OpenRoomList(late);
  // The row is taken while Ann waits alone and is kept through the change below. Nothing reopens
  // the late phone's list before the press, so the row still describes the old room.
  CustomRoomItem* row = Row(late, "Ann");
  ASSERT_NE(row, nullptr);
  if (GetParam().filled) {
    OpenRoomList(bob);
    ASSERT_TRUE(PressJoin(bob, *Row(bob, "Ann")));
    ASSERT_TRUE(StepUntil([&] { return ann.realtime->PlayerCount() == 2; }));
  } else {
    ASSERT_TRUE(Press(ann, "CancelMatchButton"));
  }
  // The press must come after the late phone's client has heard of the change. Otherwise the test
  // would cover a race with the relay and not an outdated row.
  ASSERT_TRUE(StepUntil([&] {
    const auto rooms = late.realtime->RoomList();
    return GetParam().filled ? !rooms.empty() && rooms[0].PlayerCount == 2 : rooms.empty();
  }));
  // The stale row still offers the join.
  const std::size_t listed = late.LogCount("CustomRoomsListCount: 1");
  // The count before the press is the baseline, as the number of earlier "1" lines is not what
  // matters: the refresh must add exactly one when the room is full. When the room is gone no
  // empty list has been logged before, so a plain 1 is enough there.
  ASSERT_TRUE(PressJoin(late, *row));
  Step();
  EXPECT_TRUE(Shown(late, GetParam().popup));
  EXPECT_EQ(Rooms(late).CurrentPhase, Phase::None);
  EXPECT_EQ(Matchmaking(late).CurrentMatchMode, Mode::None);
  // Refreshed: the full room still listed, the gone one not.
  if (GetParam().filled) {
    EXPECT_EQ(late.LogCount("CustomRoomsListCount: 1"), listed + 1);
  } else {
    EXPECT_EQ(late.LogCount("CustomRoomsListCount: 0"), 1u);
  }
  EXPECT_EQ(Rows(late).size(), GetParam().filled ? 1u : 0u);
  // Half a second more, so that a join still under way after the popup would show up here.
  Step(30);
  EXPECT_FALSE(late.realtime->InRoom());
}

// The lambda turns each case's name into the test's suffix, so names must be unique and may hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Changes, StaleRow,
                         ::testing::Values(StaleRowCase{"Filled", true, "RoomIsFullPopup"},
                                           StaleRowCase{"Gone", false, "RoomDoesNotExist"}),
                         [](const auto& param) { return std::string(param.param.name); });

// The join button's balance check in the row's currency.
struct FeeCheckCase {
  const char* name;
  bool goldRoom;
  int silver, gold;
  bool joins;
  const char* popup;
};

class FeeCheck : public RoomPhones, public ::testing::WithParamInterface<FeeCheckCase> {};

TEST_P(FeeCheck, TheJoinerMustHoldTheFeeInTheRoomsCurrency) {
  const FeeCheckCase& c = GetParam();
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  // Step 1 of these lists makes the fee 100 and the reward 200. Only Ann gets them: Bob must read
  // the fee from her room, as the row check below confirms.
  GivePresets(ann, {10, 100}, {20, 200});
  // Ann holds enough of both currencies for either kind of room, so a refusal in this test can
  // only be Bob's.
  ann.With([&] { Inventory(ann).ModifyCurrencies(1000, 1000, true); });
  CreateRoom(ann, 1, c.goldRoom);
  ASSERT_TRUE(StepUntil([&] { return ann.realtime->InRoom(); }));
  bob.With([&] { Inventory(bob).ModifyCurrencies(c.silver, c.gold, true); });
  OpenRoomList(bob);
  CustomRoomItem* row = Row(bob, "Ann");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->Fees, 100);
  ASSERT_TRUE(PressJoin(bob, *row));
  Step(30);
  EXPECT_EQ(bob.realtime->InRoom(), c.joins);
  // An accepted join leaves the phase at Joining, even once the phone is in the room. A refused
  // one must return to None, or the search would seem to be still running.
  EXPECT_EQ(Rooms(bob).CurrentPhase, c.joins ? Phase::Joining : Phase::None);
  if (c.popup) {
    EXPECT_TRUE(Shown(bob, c.popup));
  } else {
    EXPECT_FALSE(Shown(bob, "NotEnoughSilverPopup") || Shown(bob, "NotEnoughGoldPopup"));
  }
}

// The cases sit on both sides of the fee of 100: 99 is refused and 100, the exact fee, is enough.
// Refused players hold 5000 of the other currency and accepted ones hold 0 of it, so a check
// against the wrong balance fails in every case.
INSTANTIATE_TEST_SUITE_P(Balances, FeeCheck,
                         ::testing::Values(FeeCheckCase{"GoldRoom99Gold", true, 5000, 99, false, "NotEnoughGoldPopup"},
                                           FeeCheckCase{"GoldRoom100Gold", true, 0, 100, true, nullptr},
                                           FeeCheckCase{"SilverRoom99Silver", false, 99, 5000, false, "NotEnoughSilverPopup"},
                                           FeeCheckCase{"SilverRoom100Silver", false, 100, 0, true, nullptr}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CustomRooms, CreatingRefusesAFeeAboveTheBalanceInTheChosenCurrency) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  GivePresets(ann, {10, 100}, {20, 200});
  // One gold short of the fee of 100, with plenty of silver that must not count for a gold room.
  ann.With([&] { Inventory(ann).ModifyCurrencies(5000, 99, true); });
  CreateRoom(ann, 1, true);
  Step(30);
  EXPECT_TRUE(Shown(ann, "NotEnoughGoldPopup"));
  EXPECT_FALSE(ann.realtime->InRoom());
  EXPECT_EQ(Rooms(ann).CurrentPhase, Phase::None);
  // The refusal has to come before the creation gets as far as the player's stats, so their
  // success line never appears.
  EXPECT_EQ(ann.LogCount("GetPlayerStatsSuccess"), 0u);
}

TEST_F(CustomRooms, TheJoinerPaysTheRoomsFeeInItsCurrencyAndBothPlayTheRoomsRounds) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  // Step 0 gives a fee of 7, unlike the default 50. Bob keeps his own presets, so losing exactly 7
  // shows that he paid by the room's value.
  GivePresets(ann, {7, 100}, {12, 200});
  // Five differs from the default of three rounds, so the limit read in both duels at the end must
  // have come from this room.
  Creation(ann).SelectedRounds = 5;
  // Balances are read before the room exists, so a fee taken at any later point shows as a
  // difference.
  const int annGold = Inventory(ann).GetCurrencyBalance(ShopData::CurrencyType::Gold);
  const int bobGold = Inventory(bob).GetCurrencyBalance(ShopData::CurrencyType::Gold);
  const int bobSilver = Inventory(bob).GetCurrencyBalance(ShopData::CurrencyType::Cash);
  CreateRoom(ann, 0, true);
  ASSERT_TRUE(StepUntil([&] { return ann.realtime->InRoom(); }));
  OpenRoomList(bob);
  ASSERT_TRUE(PressJoin(bob, *Row(bob, "Ann")));
  // Each instance() call runs inside its own phone's With, since every phone has its own managers.
  // Both duels must have loaded before fees and round limits are compared.
  ASSERT_TRUE(StepUntil([&] {
    return ann.With([] { return NetworkGameManager::instance() != nullptr; }) &&
           bob.With([] { return NetworkGameManager::instance() != nullptr; });
  })) << Dump(bob);
  Step(5);
  EXPECT_EQ(Inventory(ann).GetCurrencyBalance(ShopData::CurrencyType::Gold), annGold - 7);
  EXPECT_EQ(Inventory(bob).GetCurrencyBalance(ShopData::CurrencyType::Gold), bobGold - 7);
  // A gold room must leave the joiner's silver alone.
  EXPECT_EQ(Inventory(bob).GetCurrencyBalance(ShopData::CurrencyType::Cash), bobSilver);
  EXPECT_EQ(ann.With([] { return NetworkGameManager::instance()->MatchRoundsLimit; }), 5);
  EXPECT_EQ(bob.With([] { return NetworkGameManager::instance()->MatchRoundsLimit; }), 5);
}

// A room another build of the game opened with values this one does not write: its "s"
// makes it a gold room, and its rounds count as unset, so the joiner plays the default 4.
TEST_F(CustomRooms, ARoomWithStrangeValuesIsListedInGoldAndPlaysTheDefaultRounds) {
  OnlinePhone& odd = NamedPhone("odd", "Odd");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  platform::RoomOptions options;
  options.CustomRoomProperties = {{"cr", "cr"}, {"f", "0"}, {"r", "10"}, {"ro", "7x"}, {"s", "yes"}};
  options.CustomRoomPropertiesForLobby = {"cr", "cr", "f", "0", "r", "10", "ro", "7x", "s", "yes"};
  ASSERT_TRUE(odd.With([&] { return odd.realtime->CreateRoom("Odd", options); }));
  ASSERT_TRUE(StepUntil([&] { return odd.realtime->InRoom(); }));
  OpenRoomList(bob);
  CustomRoomItem* row = Row(bob, "Odd");
  ASSERT_NE(row, nullptr) << Dump(bob);
  EXPECT_FALSE(row->IsSilver);
  EXPECT_TRUE(row->RewardGoldIcon->activeSelf());
  EXPECT_FALSE(row->FeesSilverIcon->activeSelf());
  EXPECT_EQ(bob.LogCount("Room value refused: \"s\" = \"yes\""), 1u);
  ASSERT_TRUE(PressJoin(bob, *row));
  ASSERT_TRUE(StepUntil([&] { return bob.With([] { return NetworkGameManager::instance() != nullptr; }); }))
      << Dump(bob);
  Step(5);
  EXPECT_EQ(bob.With([] { return NetworkGameManager::instance()->MatchRoundsLimit; }), 4);
  EXPECT_GE(bob.LogCount("Room value refused: \"ro\" = \"7x\""), 1u);
}

}  // namespace
}  // namespace dustup::testing
