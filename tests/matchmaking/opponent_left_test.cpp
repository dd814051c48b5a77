#include <gtest/gtest.h>

#include <algorithm>

#include "tests/matchmaking/room_phones.h"

// An opponent who vanishes while both phones are still in the menu scene: the one who
// stays must never be left waiting, and never pays twice.
namespace dustup::testing {
namespace {

using Mode = MatchMakingManager::MatchMode;
using Currency = ShopData::CurrencyType;

constexpr const char* kWalkOver = "The opponent left before the duel: walk-over";

enum class Room { Random, Custom };
// How far the leaver got: it never answered the stayer; it sent its attributes and the
// stayer paid; or the stayer's delayed scene load had come too, while the relay still
// counted the leaver in the room.
enum class Reached { Nothing, Attributes, StayerLoad };

struct Vanishing {
  const char* what;
  Room room;
  Reached reached;
  // What the stayer ends with.
  bool computer;        // a computer duel after the time-out
  int fees;             // entry fees it paid
  bool back_at_menu;    // the search is over: no room, no mode
};

void PrintTo(const Vanishing& c, std::ostream* out) { *out << c.what; }

class OpponentLeftBeforeTheDuel : public RoomPhones, public ::testing::WithParamInterface<Vanishing> {
 protected:
  // Only this phone's frames run: the other one hears nothing, as a phone that has
  // already died would.
  template <class Condition>
  bool StepOnlyUntil(OnlinePhone& phone, Condition done, float seconds = 20.0f) {
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
      if (done()) return true;
      clock_->Advance(std::chrono::microseconds(16667));
      phone.world.Tick(kFrame);
    }
    return done();
  }

  // The phone is gone without a word: its link to the relay closes with it.
  void Vanish(OnlinePhone& phone) {
    phones_.erase(std::find_if(phones_.begin(), phones_.end(), [&](const auto& p) { return p.get() == &phone; }));
  }

  bool Menu(OnlinePhone& phone) {
    return !phone.realtime->InRoom() && Matchmaking(phone).CurrentMatchMode == Mode::None;
  }

  // The stayer joins the leaver's room, and the leaver plays its part up to `reached`.
  void Meet(OnlinePhone& leaver, OnlinePhone& stayer, Reached reached) {
    if (GetParam().room == Room::Custom) {
      CreateRoom(leaver);
      ASSERT_TRUE(StepUntil([&] { return leaver.realtime->InRoom(); }));
      OpenRoomList(stayer);
      CustomRoomItem* row = Row(stayer, "Ann");
      ASSERT_NE(row, nullptr);
      ASSERT_TRUE(PressJoin(stayer, *row));
    } else {
      Search(leaver, Mode::Newbie);
      ASSERT_TRUE(StepUntil([&] { return leaver.realtime->InRoom(); }));
      Search(stayer, Mode::Newbie);
    }
    if (reached != Reached::Nothing) {
      ASSERT_TRUE(StepUntil([&] { return stayer.LogCount("SubtractCurrencySuccess") == 1; })) << Dump(stayer);
      if (reached == Reached::StayerLoad) StepOnlyUntil(stayer, [] { return false; }, 2.5f);
      ASSERT_EQ(stayer.realtime->PlayerCount(), 2);
    } else {
      ASSERT_TRUE(StepOnlyUntil(stayer, [&] { return stayer.realtime->PlayerCount() == 2; })) << Dump(stayer);
      StepOnlyUntil(stayer, [] { return false; }, 0.1f);
      ASSERT_EQ(stayer.LogCount("FillOtherPlayerData()"), 0u);
    }
  }
};

TEST_P(OpponentLeftBeforeTheDuel, TheStayerMovesOnAndPaysOneFee) {
  const Vanishing& c = GetParam();
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  const int silver = Inventory(bob).GetCurrencyBalance(Currency::Cash);
  const int gold = Inventory(bob).GetCurrencyBalance(Currency::Gold);
  Meet(ann, bob, c.reached);
  if (HasFatalFailure()) return;
  Vanish(ann);
  ASSERT_TRUE(StepUntil([&] { return bob.LogCount("OnPhotonPlayerDisconnected") == 1; }, 5.0f)) << Dump(bob);
  // Never stuck: the player can always walk away from the search, unless it is over.
  EXPECT_TRUE(Shown(bob, "CancelMatchButton") || bob.LogCount(kWalkOver) == 1) << Dump(bob);

  if (c.computer) {
    ASSERT_TRUE(StepUntil([&] { return bob.With([] { return NetworkGameManager::instance() != nullptr; }); }, 20.0f))
        << Dump(bob);
    EXPECT_TRUE(bob.With([] { return AIManager::instance()->AIIsActive; }));
  } else {
    Step(60 * 12);  // past the time-out and the delayed scene load
    EXPECT_FALSE(bob.With([] { return NetworkGameManager::instance() != nullptr; })) << Dump(bob);
  }
  EXPECT_EQ(bob.LogCount("AIMatchMaking"), c.computer ? 1u : 0u) << Dump(bob);
  EXPECT_EQ(bob.LogCount(kWalkOver), c.reached == Reached::Nothing ? 0u : 1u) << Dump(bob);
  EXPECT_EQ(bob.LogCount("SubtractCurrencySuccess"), static_cast<std::size_t>(c.fees)) << Dump(bob);
  EXPECT_FALSE(bob.realtime->InRoom()) << Dump(bob);
  if (c.back_at_menu) {
    EXPECT_TRUE(Menu(bob)) << Dump(bob);
  }
  // The fee is the only thing taken; whatever comes back is a prize, never less.
  const int fee = c.room == Room::Custom ? Creation(bob).SelectedFees : Matchmaking(bob).NewbieFees;
  EXPECT_GE(Inventory(bob).GetCurrencyBalance(Currency::Cash), silver - c.fees * fee);
  EXPECT_EQ(Inventory(bob).GetCurrencyBalance(Currency::Gold), gold);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpponentLeftBeforeTheDuel,
    ::testing::Values(
        // The room's maker died just after making it: wait alone again, then the computer.
        Vanishing{"random_before_attributes", Room::Random, Reached::Nothing, true, 1, false},
        // The fee is paid and the load 2 s away: settled as a walk-over, back at the menu.
        Vanishing{"random_after_attributes", Room::Random, Reached::Attributes, false, 1, true},
        // The load came first and waits for the master who is gone: settled the same way.
        Vanishing{"random_after_the_load", Room::Random, Reached::StayerLoad, false, 1, true},
        // A custom room is closed once full: the stayer leaves it and may cancel.
        Vanishing{"custom_before_attributes", Room::Custom, Reached::Nothing, false, 0, false},
        // Its fee was paid: the walk-over pays the room's prize, back at the menu.
        Vanishing{"custom_after_attributes", Room::Custom, Reached::Attributes, false, 1, true}),
    [](const auto& test) { return std::string(test.param.what); });

// Back in the menu after a duel while the room still holds the phone, the opponent's
// leaving is the match's end, not a search to move on: no walk-over, no new search.
class OpponentLeftAfterTheDuel : public OpponentLeftBeforeTheDuel {};

TEST_F(OpponentLeftAfterTheDuel, PaysNothingAndStartsNoSearch) {
  OnlinePhone& ann = NamedPhone("ann", "Ann");
  OnlinePhone& bob = NamedPhone("bob", "Bob");
  Search(ann, Mode::Newbie);
  ASSERT_TRUE(StepUntil([&] { return ann.realtime->InRoom(); }));
  Search(bob, Mode::Newbie);
  auto inDuel = [](OnlinePhone& phone) { return phone.With([] { return NetworkGameManager::instance() != nullptr; }); };
  ASSERT_TRUE(StepUntil([&] { return inDuel(ann) && inDuel(bob); }, 20.0f)) << Dump(bob);
  // Bob is back at the menu before he leaves the room; Ann goes first.
  bob.world.LoadScene(scenes::kMenuSceneIndex);
  StepOnlyUntil(bob, [] { return false; }, 0.5f);
  ASSERT_TRUE(bob.realtime->InRoom());
  const std::size_t prizes = bob.LogCount("AddCurrencySuccess");
  Vanish(ann);
  ASSERT_TRUE(StepUntil([&] { return bob.LogCount("OnPhotonPlayerDisconnected") == 1; }, 5.0f)) << Dump(bob);
  Step(60 * 12);  // past the time-out and any delayed load
  EXPECT_EQ(bob.LogCount(kWalkOver), 0u) << Dump(bob);
  EXPECT_EQ(bob.LogCount("AIMatchMaking"), 0u) << Dump(bob);
  EXPECT_EQ(bob.LogCount("AddCurrencySuccess"), prizes) << Dump(bob);
  EXPECT_EQ(bob.LogCount("SubtractCurrencySuccess"), 1u) << Dump(bob);
}

}  // namespace
}  // namespace dustup::testing
