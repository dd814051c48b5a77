/*
 * Checks how much the lobby makes the relay send: the full list on joining, the changes
 * afterwards, and the total that one client can cause. The relay core runs without sockets on a
 * manual clock, and its send callback writes straight into a Client, so replies are there as soon
 * as Send returns and tests need not wait. Take empties a client's inbox, which lets each step
 * look only at what came after the previous one. Byte counts go on regardless of Take, and the
 * tests on amplification compare those.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/relay/wire.h"
#include "services/relay/relay_core.h"

namespace dustup::services::relay::testing {
namespace {

using nlohmann::json;

// ENet's own cap on dustup-server's host: a larger packet never reaches the player.
constexpr std::size_t kTransportCap = 64 * 1024;

// One client as a network transport would carry it: packets over the cap are lost.
struct Client {
  ConnectionId id = 0;
  std::vector<json> received;
  // Counts what the relay sent, including packets over the cap that are then lost.
  std::uint64_t bytes = 0;
  std::size_t lost = 0;
  bool closed = false;

  std::vector<json> Take() {
    std::vector<json> out;
    out.swap(received);
    return out;
  }
};

// A relay on a virtual clock that admits anyone (admission is tested elsewhere), so a
// test can fill it with hundreds of players.
class LobbyLoad : public ::testing::Test {
 protected:
  void SetUp() override { Rebuild(); }

  // Also called by a test that has changed options_, since the relay from SetUp was built with the
  // defaults. Every Client reference taken before the call is void after it; the clock and the log
  // carry on.
  void Rebuild() {
    clients_.clear();
    options_.log = [this](const std::string& line) { log_.push_back(line); };
    relay_ = std::make_unique<RelayCore>(
        options_, [](const std::string&, const std::string&) { return true; }, clock_);
  }

  // `parse` off: the client only counts what it is sent (the flood tests send a lot).
  Client& Connect(const std::string& user, bool parse = true) {
    Client& client = clients_.emplace_back();
    PeerLink link;
    link.send = [&client, parse](const std::string& text) {
      client.bytes += text.size();
      // A packet of exactly 65536 bytes still arrives; one byte more is counted as lost and its
      // content is never seen.
      if (text.size() > kTransportCap) {
        ++client.lost;
        return;
      }
      if (parse) client.received.push_back(json::parse(text));
    };
    link.close = [&client] { client.closed = true; };
    client.id = relay_->Open(std::move(link));
    Send(client, {{"type", "connect"},
                  {"game_version", "1.0"},
                  {"auth", {{"type", 0}, {"username", user}, {"token", "t"}}}});
    // Drops the answer to the login, so that the first message a test takes is the answer to its
    // own first request.
    client.Take();
    return client;
  }

  void Send(Client& client, const json& message) { relay_->Receive(client.id, protocol::relay::Dump(message)); }

  // A room as the game's custom rooms are made: seven properties, all shown to the lobby.
  Client& CustomRoom(const std::string& name) {
    Client& owner = Connect("owner of " + name);
    json properties = {{"cr", "cr"}, {"f", "100"}, {"r", "180"}, {"th", "250"},
                       {"td", "30"}, {"ro", "4"},  {"s", "true"}};
    // The list names each property and its value in turn, 14 entries for seven properties. Entries
    // such as "100" match no property and must do no harm.
    json keys = {"cr", "cr", "f", "100", "r", "180", "th", "250", "td", "30", "ro", "4", "s", "true"};
    Send(owner, {{"type", "create_room"}, {"name", name}, {"max_players", 2},
                 {"properties", properties}, {"lobby_keys", keys}});
    return owner;
  }

  // The list a player joining the lobby puts together: its pages, then "joined_lobby".
  std::vector<std::string> JoinLobby(Client& browser) {
    Send(browser, {{"type", "join_lobby"}});
    std::vector<std::string> names;
    std::vector<json> messages = browser.Take();
    for (std::size_t i = 0; i < messages.size(); ++i) {
      // Only the last message may be the closing one: a list in three packets reads lobby_rooms,
      // lobby_rooms, joined_lobby. Rooms are gathered from the closing message too, in order of
      // arrival, so that the caller can check completeness and order together.
      const bool last = i + 1 == messages.size();
      EXPECT_EQ(messages[i]["type"], last ? "joined_lobby" : "lobby_rooms");
      for (const json& room : messages[i]["rooms"]) names.push_back(room["name"]);
    }
    return names;
  }

  bool Logged(const std::string& part) const {
    for (const std::string& line : log_) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::uint64_t BytesSent() const {
    std::uint64_t total = 0;
    for (const Client& client : clients_) total += client.bytes;
    return total;
  }

  std::shared_ptr<ManualTimeSource> clock_ = std::make_shared<ManualTimeSource>();
  RelayOptions options_;
  std::unique_ptr<RelayCore> relay_;
  // A deque, because the send and close callbacks and the tests hold references to clients while
  // more are added; a vector would move them as it grows.
  std::deque<Client> clients_;
  std::vector<std::string> log_;
};

// gtest takes only letters, digits and underscores in test names, so "no room at all" becomes
// no_room_at_all. Labels of one suite that differ only in punctuation would collide. The cast
// matters because isalnum is undefined for negative values.
std::string CaseName(const std::string& what) {
  std::string name;
  for (char c : what) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

struct CrowdedLobby {
  const char* what;
  int rooms;
  std::size_t shown_value_bytes;  // two of the seven lobby-visible values this long
};
void PrintTo(const CrowdedLobby& c, std::ostream* os) { *os << c.what; }

class CrowdedLobbyTest : public LobbyLoad, public ::testing::WithParamInterface<CrowdedLobby> {};

TEST_P(CrowdedLobbyTest, AJoiningPlayerGetsEveryRoomInOrderInPacketsTheTransportCarries) {
  const CrowdedLobby& lobby = GetParam();
  std::vector<std::string> made;
  for (int i = 0; i < lobby.rooms; ++i) {
    made.push_back("room " + std::to_string(i));
    Client& owner = CustomRoom(made.back());
    if (lobby.shown_value_bytes > 0) {
      const std::string value(lobby.shown_value_bytes, 'x');
      Send(owner, {{"type", "set_room"}, {"properties", {{"cr", value}, {"f", value}}}});
      // The answer is the last message, not the first: CustomRoom leaves the replies to the room's
      // creation in the inbox.
      ASSERT_EQ(owner.Take().back()["type"], "room_changed");
    }
  }
  Client& browser = Connect("browser");
  EXPECT_EQ(JoinLobby(browser), made);
  EXPECT_EQ(browser.lost, 0u);
}

// The second case shows 100 rooms with two values of 480 bytes, 96000 bytes before any names or
// keys. That is more than one packet of 65536 can hold, so the list has to be split.
INSTANTIATE_TEST_SUITE_P(
    Lobby, CrowdedLobbyTest,
    ::testing::Values(CrowdedLobby{"750 ordinary rooms", 750, 0},
                      CrowdedLobby{"100 rooms showing as much as a room may", 100, 480},
                      CrowdedLobby{"no room at all", 0, 0}),
    [](const auto& test) { return CaseName(test.param.what); });

struct LobbyShare {
  const char* what;
  json properties;
  json lobby_keys;
  bool accepted;
};
void PrintTo(const LobbyShare& c, std::ostream* os) { *os << c.what; }

class LobbyShareTest : public LobbyLoad, public ::testing::WithParamInterface<LobbyShare> {};

TEST_P(LobbyShareTest, ARoomMayShowTheLobbyOnlySoMuch) {
  const LobbyShare& share = GetParam();
  Client& owner = Connect("owner");
  Send(owner, {{"type", "create_room"}, {"name", "saloon"}, {"max_players", 2},
               {"properties", share.properties}, {"lobby_keys", share.lobby_keys}});
  json reply = owner.Take().at(0);
  if (share.accepted) {
    EXPECT_EQ(reply["type"], "joined_room");
  } else {
    EXPECT_EQ(reply["type"], "error");
    EXPECT_EQ(reply["code"], static_cast<int>(ErrorCode::PropertiesTooLarge));
    // A refused creation must leave no room behind.
    EXPECT_EQ(relay_->RoomCount(), 0u);
  }
}

json ManyValues(int count, std::size_t bytes) {
  json properties = json::object();
  for (int i = 0; i < count; ++i) properties[std::to_string(i)] = std::string(bytes, 'v');
  return properties;
}
// Names every property, so that all of them are shown to the lobby.
json KeysOf(const json& properties) {
  json keys = json::array();
  for (const auto& [key, value] : properties.items()) keys.push_back(key);
  return keys;
}

// The second and third cases hold the same 15000 bytes of values and differ only in the keys. "cr"
// names none of the properties "0" to "29", so nothing is shown and the room is accepted. The last
// case puts the bound at less than two values of 512 bytes.
INSTANTIATE_TEST_SUITE_P(
    Lobby, LobbyShareTest,
    ::testing::Values(
        LobbyShare{"a custom room", {{"cr", "cr"}, {"f", "100"}}, {"cr", "cr", "f", "100"}, true},
        LobbyShare{"large values nobody in the lobby sees", ManyValues(30, 500), {"cr"}, true},
        LobbyShare{"30 large shown values", ManyValues(30, 500), KeysOf(ManyValues(30, 500)), false},
        LobbyShare{"two shown values together over the bound", ManyValues(2, 512), KeysOf(ManyValues(2, 512)),
                   false}),
    [](const auto& test) { return CaseName(test.param.what); });

TEST_F(LobbyLoad, AChangeThatWouldShowTheLobbyTooMuchIsRefusedAndTheRoomStaysAsItWas) {
  Client& owner = Connect("owner");
  Send(owner, {{"type", "create_room"}, {"name", "saloon"}, {"max_players", 2},
               {"properties", {{"a", "1"}, {"b", "2"}}}, {"lobby_keys", {"a", "b"}}});
  owner.Take();
  Client& browser = Connect("browser");
  JoinLobby(browser);
  Send(owner, {{"type", "set_room"}, {"properties", {{"a", std::string(512, 'x')}, {"b", std::string(512, 'y')}}}});
  json reply = owner.Take().at(0);
  EXPECT_EQ(reply["code"], static_cast<int>(ErrorCode::PropertiesTooLarge));
  // The refused change must reach nobody, not even in part.
  EXPECT_TRUE(browser.Take().empty());
  // One of them alone still fits.
  Send(owner, {{"type", "set_room"}, {"properties", {{"a", std::string(512, 'x')}}}});
  EXPECT_EQ(owner.Take().at(0)["type"], "room_changed");
  // The lobby hears of "a" alone. Had the refused value of "b" been kept, the two together would
  // again be over the bound.
  EXPECT_EQ(browser.Take().at(0)["rooms"][0]["properties"], json({{"a", std::string(512, 'x')}}));
}

// A room and a player browsing the lobby; each case is one thing that happens to the room.
struct RoomEvent {
  const char* what;
  // Null means that the lobby must hear nothing at all.
  json change;  // what the lobby hears, besides the room's name
};
void PrintTo(const RoomEvent& c, std::ostream* os) { *os << c.what; }

class LobbyDeltaTest : public LobbyLoad, public ::testing::WithParamInterface<RoomEvent> {};

TEST_P(LobbyDeltaTest, TheLobbyHearsOnlyWhatChanged) {
  const RoomEvent& event = GetParam();
  Client& master = CustomRoom("saloon");
  Client& guest = Connect("guest");
  Client& browser = Connect("browser");
  JoinLobby(browser);
  // A std::string, so that the comparisons below go by content and not by pointer. The label is
  // what triggers the event, so a new case needs a line here with exactly the same words.
  const std::string what = event.what;
  if (what == "a second player") Send(guest, {{"type", "join_room"}, {"name", "saloon"}});
  if (what == "the master closes it") Send(master, {{"type", "set_room"}, {"open", false}});
  // "hp" is not among the room's lobby keys, so of these two values only "f" may show up in what
  // the browser hears.
  if (what == "a shown value") Send(master, {{"type", "set_room"}, {"properties", {{"f", "250"}, {"hp", "3"}}}});
  if (what == "a hidden value") Send(master, {{"type", "set_room"}, {"properties", {{"hp", "3"}}}});
  if (what == "the master hides it") Send(master, {{"type", "set_room"}, {"visible", false}});
  std::vector<json> heard = browser.Take();
  if (event.change.is_null()) {
    EXPECT_TRUE(heard.empty());
    return;
  }
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0]["type"], "room_list");
  json expected = event.change;
  expected["name"] = "saloon";
  // Compares the whole entry, so a field that did not change but was sent anyway fails the test.
  // The order of fields does not matter in a JSON object.
  EXPECT_EQ(heard[0]["rooms"], json::array({expected}));
}

INSTANTIATE_TEST_SUITE_P(
    Lobby, LobbyDeltaTest,
    ::testing::Values(RoomEvent{"a second player", {{"changed", true}, {"player_count", 2}}},
                      RoomEvent{"the master closes it", {{"changed", true}, {"open", false}}},
                      RoomEvent{"a shown value", {{"changed", true}, {"properties", {{"f", "250"}}}}},
                      RoomEvent{"a hidden value", json()},
                      RoomEvent{"the master hides it", {{"removed", true}}}),
    [](const auto& test) { return CaseName(test.param.what); });

TEST_F(LobbyLoad, AMessageOverThePacketCapIsNotSentAndTheLogSaysSo) {
  options_.limits.max_packet_bytes = 2048;
  Rebuild();
  Client& a = Connect("a");
  Client& b = Connect("b");
  Send(a, {{"type", "create_room"}, {"name", "saloon"}, {"max_players", 2}});
  Send(b, {{"type", "join_room"}, {"name", "saloon"}});
  a.Take();
  b.Take();
  // 3000 bytes of argument are over the cap of 2048 set above, yet well within what a client may
  // send, so the message is taken in and stopped on its way out.
  Send(a, {{"type", "rpc"}, {"method", "RecieveAtts"}, {"args", {std::string(3000, 'x')}}});
  EXPECT_TRUE(b.Take().empty());
  EXPECT_TRUE(Logged("packet cap; not sent"));
  // Only that message is lost: the next one arrives.
  Send(a, {{"type", "rpc"}, {"method", "OpponentIsReady"}, {"args", json::array()}});
  EXPECT_EQ(b.Take().at(0)["method"], "OpponentIsReady");
}

// 50 players browse the lobby while one client changes a lobby-visible value of its room
// as fast as its message budget lets it.
TEST_F(LobbyLoad, FiveMebibytesFromOneClientCannotMakeTheRelaySendMoreThanABoundedMultiple) {
  constexpr std::uint64_t kFlood = 5u * 1024 * 1024;
  Client& attacker = Connect("attacker", false);
  Send(attacker, {{"type", "create_room"}, {"name", "flood"}, {"max_players", 2},
                  {"properties", {{"k", "v"}}}, {"lobby_keys", {"k"}}});
  Client& partner = Connect("partner", false);
  Send(partner, {{"type", "join_room"}, {"name", "flood"}});
  std::vector<Client*> browsers;
  for (int i = 0; i < 50; ++i) {
    browsers.push_back(&Connect("browser " + std::to_string(i), false));
    Send(*browsers.back(), {{"type", "join_lobby"}});
  }
  // Taken after all the joins, so that the traffic of the setup is not charged to the flood.
  const std::uint64_t before = BytesSent();
  std::uint64_t flooded = 0;
  std::uint64_t taken_in = 0;  // what the relay read before it hung up
  const auto start = relay_->NowMillis();
  for (int n = 0; flooded < kFlood; ++n) {
    // The letter moves on with each message, so every value differs from the one before and is a
    // real change for the lobby to hear.
    std::string change = protocol::relay::Dump(
        {{"type", "set_room"}, {"properties", {{"k", std::string(500, static_cast<char>('a' + n % 26))}}}});
    // Includes the message that gets the client closed. The loop goes on to the full 5 MiB after
    // that, and what follows may add no cost for the others.
    if (!attacker.closed) taken_in += change.size();
    relay_->Receive(attacker.id, change);
    flooded += change.size();
    // One message every 25 ms is 40 a second, so the message rate is not what ends the connection.
    clock_->Advance(std::chrono::milliseconds(25));  // inside its 50 messages a second
  }
  const double seconds = static_cast<double>(relay_->NowMillis() - start) / 1000.0;
  const RelayLimits& limits = options_.limits;
  // The most one message fans out to: every browser and the room hear the change.
  const double one_message = 53.0 * 700.0;
  // The starting allowance, plus a multiple of the bytes taken in, plus what is granted over the
  // virtual time that passed. One more message is added because the one that crosses the line may
  // already have gone out.
  const double bound = limits.amplified_byte_burst + limits.amplification_ratio * static_cast<double>(taken_in) +
                       limits.amplified_bytes_per_second * seconds + one_message;
  EXPECT_TRUE(attacker.closed);
  EXPECT_TRUE(Logged("reason=\"made the relay send too much\""));
  EXPECT_LE(static_cast<double>(BytesSent() - before), bound);
  // A ceiling that does not depend on the configured limits: less than 10 MiB out for 5 MiB in,
  // even if those limits are raised later.
  EXPECT_LT(BytesSent() - before, 2 * kFlood);
  // Nobody else pays for it.
  EXPECT_FALSE(partner.closed);
  for (const Client* browser : browsers) EXPECT_FALSE(browser->closed);
}

// A busy evening: 1000 players browse the lobby while one player plays match after match,
// each a room made, joined, closed and left at a duel's pace.
TEST_F(LobbyLoad, AnOrdinaryPlayerInACrowdedLobbyIsNeverCutOff) {
  // These browsers only count bytes. All of them stay in the lobby, so each change to a room goes
  // out about a thousand times, far more than in the flood above.
  for (int i = 0; i < 1000; ++i) Send(Connect("browser " + std::to_string(i), false), {{"type", "join_lobby"}});
  Client& host = Connect("host", false);
  Client& guest = Connect("guest", false);
  for (int match = 0; match < 30; ++match) {
    const std::string name = "saloon " + std::to_string(match);
    for (Client* player : {&host, &guest}) Send(*player, {{"type", "join_lobby"}});
    Send(host, {{"type", "create_room"}, {"name", name}, {"max_players", 2},
                {"properties", {{"cr", "cr"}, {"f", "100"}}}, {"lobby_keys", {"cr", "cr", "f", "100"}}});
    // The clock is what sets this apart from a flood: a match takes 5 + 40 + 5 = 50 virtual
    // seconds, so 30 of them spread their traffic over 25 minutes and the allowance can recover in
    // between.
    clock_->Advance(std::chrono::seconds(5));
    Send(guest, {{"type", "join_room"}, {"name", name}});
    Send(host, {{"type", "set_room"}, {"open", false}});
    clock_->Advance(std::chrono::seconds(40));
    for (Client* player : {&guest, &host}) Send(*player, {{"type", "leave_room"}});
    clock_->Advance(std::chrono::seconds(5));
  }
  EXPECT_FALSE(host.closed);
  EXPECT_FALSE(guest.closed);
  // The log is shared by all clients, so this covers the thousand browsers as well as the two
  // players.
  EXPECT_FALSE(Logged("made the relay send too much"));
}

}  // namespace
}  // namespace dustup::services::relay::testing
