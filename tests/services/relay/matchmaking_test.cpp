#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "tests/services/relay/relay_fixture.h"

namespace dustup::services::relay::testing {
namespace {

// A lobby holding one room of every kind a random join must tell apart, oldest first.
class RandomJoinTest : public RelayFixture {
 protected:
  void SetUp() override {
    RelayFixture::SetUp();
    // nlohmann::json reads the doubled braces as the object {"n": "n"} and the single braces as an
    // array of strings, so the third argument is the property table and the fourth the list of
    // keys the lobby may see.
    Room("newbie-3", 3, {{"n", "n"}}, {"n", "n"});
    Room("newbie-2", 2, {{"n", "n"}}, {"n", "n"});
    Room("pro-2", 2, {{"p", "p"}}, {"p", "p"});
    Room("hidden-key", 2, {{"r", "r"}}, json::array());  // "r" is not lobby-visible
    // The reference stays good while more players are added, because the fixture keeps its peers
    // in a deque and appending to a deque moves no element.
    Peer& closed = Room("rockey-closed", 2, {{"r", "r"}}, {"r", "r"});
    Send(closed, {{"type", "set_room"}, {"open", false}});
    Peer& invisible = Room("rockey-invisible", 2, {{"r", "r"}}, {"r", "r"});
    Send(invisible, {{"type", "set_room"}, {"visible", false}});
    Peer& full_owner = Room("rockey-full", 2, {{"r", "r"}}, {"r", "r"});
    // The owner holds one of the two seats and this player takes the other, so the room is full at
    // 2 of 2.
    Join(Player("device-filler"), "rockey-full");
    full_owner.Take();
  }

  // Gives every room an owner of its own, since a player already in a room is refused a second
  // one. The owner stays inside, which also keeps the room alive: it vanishes when its last player
  // leaves.
  Peer& Room(const std::string& name, int max_players, json properties, json lobby_keys) {
    Peer& owner = Player("owner-" + name);
    Create(owner, name, max_players, std::move(properties), std::move(lobby_keys));
    return owner;
  }
};

struct RandomCase {
  const char* what;
  json filter;
  // 0 accepts any size. Another value must equal the room's size exactly: 2 passes over the older
  // newbie-3 although it has free seats, and 4 does not settle for pro-2.
  int max_players;
  const char* room;  // empty: no match
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const RandomCase& c, std::ostream* os) { *os << c.what; }

// GoogleTest builds a new fixture for each case, so the lobby is fresh every time. That matters
// because a successful seeker fills a seat: after the first case newbie-2 is full and could no
// longer answer the fourth.
class RandomJoinCases : public RandomJoinTest, public ::testing::WithParamInterface<RandomCase> {};

TEST_P(RandomJoinCases, JoinsTheOldestMatchingRoomOrFailsWithNoMatch) {
  const RandomCase& c = GetParam();
  Peer& seeker = Player("device-seeker");
  Send(seeker, {{"type", "join_random"}, {"filter", c.filter}, {"max_players", c.max_players}});
  auto replies = seeker.Take();
  // Stops here on a wrong count, because indexing an empty vector below would be undefined.
  ASSERT_EQ(replies.size(), 1u);
  if (std::string(c.room).empty()) {
    EXPECT_EQ(replies[0]["type"], "error");
    EXPECT_EQ(replies[0]["op"], "join_random");
    EXPECT_EQ(replies[0]["code"], static_cast<int>(ErrorCode::NoRandomMatchFound));
  } else {
    EXPECT_EQ(replies[0]["type"], "joined_room");
    EXPECT_EQ(replies[0]["room"]["name"], c.room);
    // The seeker must have entered a room that already existed, not one made for it.
    EXPECT_EQ(replies[0]["created"], false);
  }
}

// The "r" case covers four rooms at once, each ruled out for a different reason, so dropping any
// one of those rules would turn the expected error into a join. CaseName builds the test names
// from letters and digits alone, for example "TheModeSKeyTwoPlayers" for the first, so two
// descriptions must not differ only in punctuation.
INSTANTIATE_TEST_SUITE_P(
    Lobby, RandomJoinCases,
    ::testing::Values(
        RandomCase{"the mode's key, two players", {{"n", "n"}}, 2, "newbie-2"},
        RandomCase{"the same key, three players", {{"n", "n"}}, 3, "newbie-3"},
        RandomCase{"another mode", {{"p", "p"}}, 2, "pro-2"},
        RandomCase{"no filter takes the oldest two-player room", json::object(), 2, "newbie-2"},
        RandomCase{"no filter and any size takes the oldest room", json::object(), 0, "newbie-3"},
        RandomCase{"a key only closed, invisible, full or unlisted rooms carry", {{"r", "r"}}, 2, ""},
        RandomCase{"a key with another value", {{"n", "p"}}, 2, ""},
        RandomCase{"no room of that size", {{"p", "p"}}, 4, ""}),
    [](const auto& test) { return CaseName(test.param.what); });

// A search that brings the room it would open: the relay opens it when nothing matches,
// in the same step, and the next search of that kind takes it.
TEST_F(RandomJoinTest, ASearchWithARoomToOpenOpensItWhenNoneMatchesAndTheNextTakesIt) {
  const json search = {{"type", "join_random"},
                       {"filter", {{"r", "r"}}},
                       {"max_players", 2},
                       {"create", {{"max_players", 2}, {"properties", {{"r", "r"}}}, {"lobby_keys", {"r", "r"}}}}};
  Peer& first = Player("device-first");
  Peer& second = Player("device-second");
  Send(first, search);
  Send(second, search);
  auto opened = first.Take();
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0]["type"], "joined_room");
  EXPECT_EQ(opened[1]["type"], "player_entered");
  EXPECT_EQ(opened[0]["created"], true);
  EXPECT_EQ(opened[0]["room"]["properties"]["r"], "r");
  auto joined = second.Take();
  ASSERT_FALSE(joined.empty());
  EXPECT_EQ(joined[0]["type"], "joined_room");
  EXPECT_EQ(joined[0]["created"], false);
  EXPECT_EQ(joined[0]["room"]["name"], opened[0]["room"]["name"]);
  // A search that finds a room joins it and opens nothing.
  Peer& third = Player("device-third");
  Send(third, {{"type", "join_random"}, {"filter", {{"n", "n"}}}, {"max_players", 2}, {"create", {{"max_players", 2}}}});
  auto found = third.Take();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0]["room"]["name"], "newbie-2");
  EXPECT_EQ(found[0]["created"], false);
}

TEST_F(RandomJoinTest, ARoomToOpenWithBadOptionsRefusesTheSearchWithoutJoiningAnyRoom) {
  Peer& seeker = Player("device-seeker");
  Send(seeker, {{"type", "join_random"},
                {"filter", {{"n", "n"}}},
                {"max_players", 2},
                {"create", {{"max_players", 2}, {"properties", {{"n", 7}}}}}});
  auto replies = seeker.Take();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["type"], "error");
  EXPECT_EQ(replies[0]["op"], "join_random");
  EXPECT_EQ(replies[0]["code"], static_cast<int>(ErrorCode::InvalidMessage));
}

using JoinByNameTest = RandomJoinTest;

TEST_F(JoinByNameTest, AClosedFullOrMissingRoomIsRefusedWithItsOwnCode) {
  struct Case {
    const char* room;
    ErrorCode code;
  };
  for (const Case& c : {Case{"rockey-closed", ErrorCode::GameClosed}, Case{"rockey-full", ErrorCode::GameFull},
                        Case{"nowhere", ErrorCode::GameDoesNotExist}}) {
    // A new player for each case keeps one outcome from affecting the next; a seeker that did get
    // in would afterwards be refused for already being in a room.
    Peer& seeker = Player(std::string("seeker-") + c.room);
    Send(seeker, {{"type", "join_room"}, {"name", c.room}});
    auto replies = seeker.Take();
    ASSERT_EQ(replies.size(), 1u) << c.room;
    EXPECT_EQ(replies[0]["op"], "join_room") << c.room;
    EXPECT_EQ(replies[0]["code"], static_cast<int>(c.code)) << c.room;
  }
  // Invisible is not secret: whoever knows the name may still come in.
  EXPECT_EQ(Join(Player("seeker-invisible"), "rockey-invisible")["room"]["name"], "rockey-invisible");
}

TEST_F(JoinByNameTest, TheLobbyListsVisibleRoomsOnlyWithTheirLobbyKeys) {
  Peer& browser = Player("device-browser");
  Send(browser, {{"type", "join_lobby"}});
  auto lobby = browser.Take("joined_lobby");
  ASSERT_EQ(lobby.size(), 1u);
  std::vector<std::string> names;
  for (const json& room : lobby[0]["rooms"]) names.push_back(room["name"]);
  // The order is that of creation. rockey-invisible was made sixth and is left out, which moves
  // rockey-full up to index 5 for the checks below.
  EXPECT_EQ(names, (std::vector<std::string>{"newbie-3", "newbie-2", "pro-2", "hidden-key",
                                             "rockey-closed", "rockey-full"}));
  // This room is listed, but it was created with no lobby keys, so its "r" property must not show.
  const json& hidden = lobby[0]["rooms"][3];
  EXPECT_TRUE(hidden["properties"].empty()) << hidden;
  const json& closed = lobby[0]["rooms"][4];
  EXPECT_EQ(closed["open"], false);
  EXPECT_EQ(closed["properties"], json({{"r", "r"}}));
  const json& full = lobby[0]["rooms"][5];
  EXPECT_EQ(full["player_count"], 2);
  EXPECT_EQ(full["max_players"], 2);
  EXPECT_EQ(lobby[0]["players_online"], relay_->PlayersOnline());
}

using RoomCreationTest = RelayFixture;

TEST_F(RoomCreationTest, NamesAreUniqueAndTheRelayChoosesOneWhenAskedTo) {
  Peer& a = Player("device-a");
  Peer& b = Player("device-b");
  Peer& c = Player("device-c");
  std::string first = Create(a, "")["room"]["name"];
  std::string second = Create(b, "")["room"]["name"];
  EXPECT_FALSE(first.empty());
  EXPECT_NE(first, second);
  Send(c, {{"type", "create_room"}, {"name", first}, {"max_players", 2}});
  auto refused = c.Take();
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0]["op"], "create_room");
  EXPECT_EQ(refused[0]["code"], static_cast<int>(ErrorCode::GameIdAlreadyExists));
  // A player already in a room cannot make or enter another.
  Send(a, {{"type", "create_room"}, {"max_players", 2}});
  // The second room still has a free seat, with only b in it, so being in a room already is what
  // stands in a's way.
  Send(a, {{"type", "join_room"}, {"name", second}});
  for (const json& reply : a.Take()) EXPECT_EQ(reply["code"], static_cast<int>(ErrorCode::AlreadyInRoom));
}

TEST_F(RoomCreationTest, RoomOptionsOutsideTheLimitsAreRefused) {
  options_.limits.max_rooms = 1;
  options_.limits.max_room_properties = 2;
  // The core receives its options when it is built, so the limits are set first. Players come
  // after this call, because their connection ids belong to the relay that opened them.
  MakeRelay();
  Peer& a = Player("device-a");
  struct Case {
    const char* what;
    json message;
    ErrorCode code;
  };
  const Case cases[] = {
      {"no size", {{"type", "create_room"}}, ErrorCode::InvalidRoomOptions},
      {"too many players", {{"type", "create_room"}, {"max_players", 17}}, ErrorCode::InvalidRoomOptions},
      {"no players", {{"type", "create_room"}, {"max_players", 0}}, ErrorCode::InvalidRoomOptions},
      {"too many properties",
       {{"type", "create_room"}, {"max_players", 2}, {"properties", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}},
       ErrorCode::PropertiesTooLarge},
      {"a number for a property",
       {{"type", "create_room"}, {"max_players", 2}, {"properties", {{"a", 1}}}}, ErrorCode::InvalidMessage},
      {"a long name", {{"type", "create_room"}, {"max_players", 2}, {"name", std::string(200, 'x')}},
       ErrorCode::InvalidRoomOptions},
  };
  // One player sends every bad request, so a refusal must leave it outside any room and able to
  // try again.
  for (const Case& c : cases) {
    Send(a, c.message);
    auto replies = a.Take();
    ASSERT_EQ(replies.size(), 1u) << c.what;
    EXPECT_EQ(replies[0]["code"], static_cast<int>(c.code)) << c.what;
  }
  // With max_rooms at 1, this succeeds only if none of the refused requests left a room behind.
  Create(a, "only");
  // A second player is needed: a is now in a room and would be refused for that instead of for the
  // room limit.
  Peer& b = Player("device-b");
  Send(b, {{"type", "create_room"}, {"max_players", 2}});
  auto full = b.Take();
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0]["code"], static_cast<int>(ErrorCode::RoomLimitReached));
}

}  // namespace
}  // namespace dustup::services::relay::testing
