#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "duel_net/participants_data.h"
#include "shop/local_player_inventory.h"
#include "tests/support/online_phones.h"

namespace dustup::testing {
namespace {

using Mode = MatchMakingManager::MatchMode;

class RandomMatchmaking : public OnlinePhones {};

std::size_t CountStarting(OnlinePhone& phone, const std::string& prefix) {
  std::size_t n = 0;
  for (const auto& line : phone.world.log().Lines()) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

bool Listed(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Looks first at the computer participant already filled in, then for a log line that holds both
// GetAIPlayer and the id. Either one is enough, so the caller can poll this while the profile
// request is still on its way.
bool Mentioned(OnlinePhone& phone, const std::string& id) {
  const AIManager* ai = phone.With([] { return AIManager::instance(); });
  if (ai->AIParticipantInstance.PlayfabID == id) return true;
  for (const auto& line : phone.world.log().Lines()) {
    if (line.find("GetAIPlayer") != std::string::npos && line.find(id) != std::string::npos) return true;
  }
  return false;
}

// hard says which list the computer's account must come from: true for HardAiIdsList, false for
// NormalAiIdsList. Of the three modes run below, Pro alone expects the hard list.
struct TimeoutCase {
  Mode mode;
  bool hard;
};

class MatchmakingTimeout : public OnlinePhones, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(MatchmakingTimeout, AloneForTenSecondsBringsTheComputerOfTheModesList) {
  OnlinePhone& phone = LobbyPhone("solo");
  Search(phone, GetParam().mode);
  // The frame counts below start once the phone is in the room, so the time spent on searching
  // does not eat into the ten seconds.
  ASSERT_TRUE(StepUntil([&] { return phone.realtime->InRoom(); }));
  PhotonManager& photon = Photon(phone);
  ASSERT_TRUE(photon.startTimer);
  Step(59 * 10);  // 9.83 s alone
  EXPECT_TRUE(phone.realtime->InRoom());
  EXPECT_EQ(phone.LogCount("AIMatchMaking"), 0u);
  // 590 and 12 frames make 602, about 10.03 s at 60 frames a second, so the two checks sit close
  // on either side of the limit.
  Step(12);  // past 10 s
  EXPECT_FALSE(photon.startTimer);
  EXPECT_FLOAT_EQ(photon.matchMakingTimer, 0.0f);
  EXPECT_EQ(phone.LogCount("AIMatchMaking"), 1u);
  ASSERT_TRUE(StepUntil([&] { return !phone.realtime->InRoom(); }, 1.0f));
  AIManager& ai = *phone.With([] { return AIManager::instance(); });
  EXPECT_TRUE(ai.AIIsActive);
  // With an empty list the poll below could not find an account from it, and the check that the
  // account is not in it would pass without proving anything.
  ASSERT_FALSE(ai.HardAiIdsList.empty());
  ASSERT_FALSE(ai.NormalAiIdsList.empty());
  // The computer account's profile was asked for: its answer names the account.
  std::string chosen;
  ASSERT_TRUE(StepUntil([&] {
    for (const auto& id : ai.HardAiIdsList) if (Mentioned(phone, id)) chosen = id;
    for (const auto& id : ai.NormalAiIdsList) if (Mentioned(phone, id)) chosen = id;
    return !chosen.empty();
  }, 5.0f)) << Dump(phone);
  // Both lists are checked, so an account that stood in both of them would fail too.
  EXPECT_EQ(Listed(ai.HardAiIdsList, chosen), GetParam().hard) << chosen;
  EXPECT_EQ(Listed(ai.NormalAiIdsList, chosen), !GetParam().hard) << chosen;
}

INSTANTIATE_TEST_SUITE_P(Modes, MatchmakingTimeout,
                         ::testing::Values(TimeoutCase{Mode::Pro, true}, TimeoutCase{Mode::Newbie, false},
                                           TimeoutCase{Mode::Rockey, false}));

TEST_F(RandomMatchmaking, ASecondPlayerStopsBothTimersAndTheMasterClosesAndHidesTheRoom) {
  OnlinePhone& first = LobbyPhone("first");
  OnlinePhone& second = LobbyPhone("second");
  Search(first, Mode::Newbie);
  ASSERT_TRUE(StepUntil([&] { return first.realtime->InRoom(); }));
  // Five seconds alone stays under the limit, so the first phone is still waiting in its room when
  // the second one starts to search.
  Step(60 * 5);
  Search(second, Mode::Newbie);
  // Both phones must report two players, because one of them can learn of the join before the
  // other.
  ASSERT_TRUE(StepUntil([&] { return first.realtime->PlayerCount() == 2 && second.realtime->PlayerCount() == 2; }));
  EXPECT_EQ(first.realtime->RoomName(), second.realtime->RoomName());
  EXPECT_EQ(first.realtime->RoomCustomProperties().at("n"), "n");
  // Half a second for the master to close and hide the room and for the attributes to cross the
  // relay.
  Step(30);
  EXPECT_TRUE(first.realtime->IsMasterClient());
  EXPECT_FALSE(first.realtime->RoomIsOpen());
  EXPECT_FALSE(first.realtime->RoomIsVisible());
  EXPECT_FALSE(Photon(first).startTimer);
  EXPECT_FALSE(Photon(second).startTimer);
  // Each sent its attributes once and got the other's; nobody gets the computer even
  // after the time-out.
  EXPECT_EQ(CountStarting(first, "gun Network ID: "), 1u);
  EXPECT_EQ(CountStarting(second, "gun Network ID: "), 1u);
  const std::string firstId = first.With([] { return ParticipantsData::instance()->LocalPlayer.playfabID; });
  const std::string secondId = second.With([] { return ParticipantsData::instance()->LocalPlayer.playfabID; });
  EXPECT_FALSE(firstId.empty());
  EXPECT_NE(firstId, secondId);
  EXPECT_EQ(first.With([] { return ParticipantsData::instance()->OpponentPlayer.playfabID; }), secondId);
  EXPECT_EQ(second.With([] { return ParticipantsData::instance()->OpponentPlayer.playfabID; }), firstId);
  // Both paid the Newbie entry fee.
  EXPECT_EQ(first.LogCount("SubtractCurrencySuccess"), 1u);
  EXPECT_EQ(second.LogCount("SubtractCurrencySuccess"), 1u);
  // For the first phone, 5 s alone, half a second and these 8 s add up to 13.5 s since it entered
  // the room, past the limit if its timer had kept running.
  Step(60 * 8);
  EXPECT_EQ(first.LogCount("AIMatchMaking") + second.LogCount("AIMatchMaking"), 0u);
  EXPECT_FALSE(first.With([] { return AIManager::instance()->AIIsActive; }));
  EXPECT_FALSE(second.With([] { return AIManager::instance()->AIIsActive; }));
}

class SimultaneousSearches : public RandomMatchmaking {
 protected:
  std::vector<OnlinePhone*> StartPhones(int count) {
    std::vector<OnlinePhone*> phones;
    for (int i = 0; i < count; ++i) phones.push_back(&NewPhone("searcher-" + std::to_string(i)));
    // A new account picks its body at the popup, as a player does before any search.
    const auto ready = [&] {
      bool all = true;
      for (OnlinePhone* phone : phones) {
        if (phone->world.Find("MaleCharacterButton")) {
          phone->With([&] { engine::PressButton(phone->world, "MaleCharacterButton"); });
        }
        all = all && phone->world.Find("Loading") == nullptr && phone->realtime->InLobby();
      }
      return all;
    };
    EXPECT_TRUE(StepUntil(ready, 30.0f));
    return phones;
  }
  static int InRoomsOfTwo(const std::vector<OnlinePhone*>& phones) {
    int n = 0;
    for (OnlinePhone* phone : phones) n += phone->realtime->InRoom() && phone->realtime->PlayerCount() == 2 ? 1 : 0;
    return n;
  }
};

// Neither finds the other's room open yet, so neither may open a second one: the search
// and the opening are one step at the relay, and the second search takes the first room.
TEST_F(SimultaneousSearches, TwoPhonesSearchingOneModeInTheSameFrameMeet) {
  std::vector<OnlinePhone*> phones = StartPhones(2);
  OnlinePhone& first = *phones[0];
  OnlinePhone& second = *phones[1];
  Search(first, Mode::Rockey);
  Search(second, Mode::Rockey);
  ASSERT_TRUE(StepUntil([&] { return InRoomsOfTwo(phones) == 2; }, 5.0f)) << Dump(first) << Dump(second);
  EXPECT_EQ(first.realtime->RoomName(), second.realtime->RoomName());
  EXPECT_EQ(first.realtime->RoomCustomProperties().at("r"), "r");
  // The search's story is the one a lone searcher tells: no room, the mode's room opened.
  const int opened = static_cast<int>(CountStarting(first, "OnCreatedRoom: ") + CountStarting(second, "OnCreatedRoom: "));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(first.LogCount("OnPhotonRandomJoinFailed") + second.LogCount("OnPhotonRandomJoinFailed"), 1u);
  Step(60 * 11);
  EXPECT_EQ(first.LogCount("AIMatchMaking") + second.LogCount("AIMatchMaking"), 0u);
}

// Fifty players pressing their mode's button at the same moment pair up within their
// modes: nobody is left alone for the computer.
TEST_F(SimultaneousSearches, FiftyPhonesSearchingAtOnceAllPairUpByMode) {
  std::vector<OnlinePhone*> phones = StartPhones(50);
  const Mode modes[] = {Mode::Newbie, Mode::Rockey, Mode::Pro, Mode::Rockey, Mode::Newbie};
  for (std::size_t i = 0; i < phones.size(); ++i) {
    phones[i]->With([&] { LocalPlayerInventory::instance()->ModifyCurrencies(100000, 1000, false); });
    Search(*phones[i], modes[i % std::size(modes)]);
  }
  ASSERT_TRUE(StepUntil([&] { return InRoomsOfTwo(phones) == 50; }, 8.0f)) << InRoomsOfTwo(phones) << " in rooms of two";
  std::map<std::string, std::vector<std::size_t>> rooms;
  for (std::size_t i = 0; i < phones.size(); ++i) rooms[phones[i]->realtime->RoomName()].push_back(i);
  EXPECT_EQ(rooms.size(), 25u);
  for (const auto& [name, members] : rooms) {
    ASSERT_EQ(members.size(), 2u) << name;
    EXPECT_EQ(modes[members[0] % std::size(modes)], modes[members[1] % std::size(modes)]) << name;
  }
  std::size_t computers = 0;
  for (OnlinePhone* phone : phones) computers += phone->LogCount("AIMatchMaking");
  EXPECT_EQ(computers, 0u);
}

TEST_F(RandomMatchmaking, ASearchForAnotherModeJoinsAnyTwoPlayerRoomOrCreatesOneWithoutProperties) {
  OnlinePhone& newbie = LobbyPhone("newbie");
  OnlinePhone& other = LobbyPhone("other");
  OnlinePhone& third = LobbyPhone("third");
  Search(other, Mode::None);
  ASSERT_TRUE(StepUntil([&] { return other.realtime->InRoom(); }));
  EXPECT_TRUE(other.realtime->RoomCustomProperties().empty());
  // A Newbie search does not take the room without its key...
  Search(newbie, Mode::Newbie);
  ASSERT_TRUE(StepUntil([&] { return newbie.realtime->InRoom(); }));
  EXPECT_NE(newbie.realtime->RoomName(), other.realtime->RoomName());
  EXPECT_EQ(other.realtime->PlayerCount(), 1);
  // ...while a search of no public mode joins whichever two-player room is open.
  Search(third, Mode::None);
  ASSERT_TRUE(StepUntil([&] { return third.realtime->InRoom(); }));
  // Both open rooms hold one player at this point, so the count is two whichever of them was
  // joined.
  EXPECT_EQ(third.realtime->PlayerCount(), 2);
}

TEST_F(RandomMatchmaking, TwoSearchesDuringTheCameraMoveMakeOneStatisticsRequestAndKeepTheLastMode) {
  OnlinePhone& phone = LobbyPhone("twice");
  phone.With([] {
    MatchMakingManager& mm = *MatchMakingManager::instance();
    mm.BeginMatchMaking(Mode::Pro);
    EXPECT_TRUE(mm.isTranslateToMatchMaking);
    // This second call comes while the camera flag from the first is still set. It replaces the
    // mode at once but must not start another statistics request.
    mm.BeginMatchMaking(Mode::Newbie);
    EXPECT_EQ(mm.CurrentMatchMode, Mode::Newbie);
  });
  ASSERT_TRUE(StepUntil([&] { return phone.realtime->InRoom(); }));
  // One more second in the room gives a second statistics answer time to reach the log before the
  // count is taken.
  Step(60);
  EXPECT_EQ(phone.LogCount("GetPlayerStatsSuccess"), 1u);
  // The whole property map is compared, so a key left over from the Pro search would fail as well.
  EXPECT_EQ(phone.realtime->RoomCustomProperties(), (platform::RealtimeClient::Properties{{"n", "n"}}));
  EXPECT_FALSE(phone.With([] { return MatchMakingManager::instance()->isTranslateToMatchMaking; }));
}

}  // namespace
}  // namespace dustup::testing
