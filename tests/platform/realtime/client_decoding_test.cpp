#include <gtest/gtest.h>

#include "tests/wiring/phone.h"

namespace dustup::platform::testing {
namespace {

// A relay the test speaks for: whatever it hands in reaches the client as if it came
// from the network.
class ScriptedTransport final : public RelayTransport {
 public:
  void Open(Handlers handlers) override {
    // The handlers are stored before opened runs, because that call may lead the client straight
    // back into this transport, for example to send its hello.
    handlers_ = std::move(handlers);
    if (handlers_.opened) handlers_.opened();
  }
  void Send(const json& message) override { sent.push_back(message); }
  void Close() override { handlers_ = {}; }
  std::int64_t ServerMillis() const override { return 1234; }

  // Calls the handler without a check, so the client must have opened the transport and not closed
  // it since.
  void Say(json message) { handlers_.received(std::move(message)); }
  void Log(std::string line) { handlers_.log(std::move(line)); }

  std::vector<json> sent;

 private:
  Handlers handlers_;
};

class ClientDecodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto transport = std::make_unique<ScriptedTransport>();
    relay_ = transport.get();
    client_ = std::make_unique<RelayRealtimeClient>(world_.inbox(), world_.log(), std::move(transport));
    client_->AddListener(&recorder_);
    client_->SetAuthValues({0, {{"username", "PLAYER1"}, {"token", "t0k3n"}}, {}});
    ASSERT_TRUE(client_->ConnectUsingSettings("1.0"));
    relay_->Say({{"type", "connected"}, {"user_id", "PLAYER1"}, {"server_time", 10}});
    relay_->Say({{"type", "joined_room"}, {"created", true}, {"actor", 1}, {"master", 1},
                 {"room", {{"name", "saloon"}, {"max_players", 2}, {"properties", json::object()}}},
                 {"players", {{{"actor", 1}, {"user_id", "PLAYER1"}}}}});
    world_.Tick(1.0f / 60.0f);
    ASSERT_TRUE(client_->InRoom());
    recorder_ = Recorder();
  }
  void TearDown() override { client_->RemoveListener(&recorder_); }

  engine::World world_;
  ScriptedTransport* relay_ = nullptr;
  std::unique_ptr<RelayRealtimeClient> client_;
  Recorder recorder_;
};

TEST_F(ClientDecodingTest, TheHelloCarriesTheCustomAuthenticationAndTheGameVersion) {
  ASSERT_FALSE(relay_->sent.empty());
  EXPECT_EQ(relay_->sent[0], json({{"type", "connect"},
                                   {"game_version", "1.0"},
                                   {"auth", {{"type", 0}, {"username", "PLAYER1"}, {"token", "t0k3n"}}}}));
  // The token has to reach the relay, but must not appear in any log line.
  for (const std::string& line : world_.log().Lines()) EXPECT_EQ(line.find("t0k3n"), std::string::npos) << line;
}

TEST_F(ClientDecodingTest, AMalformedMessageIsDroppedWithALogLineAndTheNextOneStillCounts) {
  const json bad[] = {
      {{"type", "rpc"}, {"sender", 2}, {"sent", 5}},                            // no method
      {{"type", "rpc"}, {"sender", "two"}, {"sent", 5}, {"method", "M"}},      // a name for a number
      {{"type", "event"}, {"code", 300}, {"sender", 2}},                        // not a byte
      {{"type", "instantiated"}, {"id", 2001}, {"owner", 2}, {"resource", "x"},
       {"position", {0, 0}}, {"rotation", {0, 0, 0, 1}}},                       // a short position
      {{"type", "room_changed"}, {"properties", {{"P1", 2}}}},                   // not text
      {{"type", "player_entered"}, {"player", "PLAYER2"}},
      {{"type", "warp"}},
      {{"kind", "rpc"}},
  };
  for (const json& message : bad) relay_->Say(message);
  // The transport reports unreadable packets as ready-made lines with the same prefix. That is why
  // the count below expects one more than the number of bad messages.
  relay_->Log("Realtime: dropped a malformed packet (not JSON)");
  relay_->Say({{"type", "rpc"}, {"sender", 2}, {"sent", 1500}, {"method", "OpponentIsReady"}, {"args", json::array()}});
  world_.Tick(1.0f / 60.0f);

  // The good call sent last is the only callback, so none of the bad messages got as far as the
  // listener.
  EXPECT_EQ(recorder_.seen, std::vector<std::string>{"RemoteCall"});
  ASSERT_EQ(recorder_.calls.size(), 1u);
  // The relay sends milliseconds and the listener gets seconds: 1500 becomes 1.5.
  EXPECT_DOUBLE_EQ(recorder_.calls[0].second.SentServerTime, 1.5);
  EXPECT_EQ(recorder_.calls[0].second.senderId, 2);
  std::size_t dropped = 0;
  for (const std::string& line : world_.log().Lines()) {
    if (line.rfind("Realtime: dropped a malformed", 0) == 0) ++dropped;
  }
  EXPECT_EQ(dropped, std::size(bad) + 1);
  EXPECT_TRUE(client_->InRoom());
  // The bad property change and the bad player entry left no trace: still no properties, and only
  // the player from SetUp.
  EXPECT_TRUE(client_->RoomCustomProperties().empty());
  EXPECT_EQ(client_->PlayerCount(), 1);
}

TEST_F(ClientDecodingTest, AListenerThatThrowsCostsTheOthersNothing) {
  struct Throwing : RealtimeListener {
    void OnEvent(std::uint8_t, const json&, int) override { throw std::runtime_error("boom"); }
  } throwing;
  // Taking the recorder off and adding it again puts the throwing listener ahead of it, so an
  // exception that ended the round would cost the recorder its event.
  client_->RemoveListener(&recorder_);
  client_->AddListener(&throwing);
  client_->AddListener(&recorder_);
  relay_->Say({{"type", "event"}, {"code", 11}, {"content", {1}}, {"sender", 2}});
  world_.Tick(1.0f / 60.0f);
  // The throwing listener is a local of this test and must be off the list before it goes out of
  // scope.
  client_->RemoveListener(&throwing);
  EXPECT_EQ(recorder_.events.size(), 1u);
  EXPECT_TRUE(world_.log().Contains("Realtime: a listener failed in OnEvent: boom"));
}

// A connected client joining the lobby; the test speaks for the relay.
class LobbyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto transport = std::make_unique<ScriptedTransport>();
    relay_ = transport.get();
    client_ = std::make_unique<RelayRealtimeClient>(world_.inbox(), world_.log(), std::move(transport));
    client_->AddListener(&recorder_);
    ASSERT_TRUE(client_->ConnectUsingSettings("1.0"));
    relay_->Say({{"type", "connected"}, {"user_id", "PLAYER1"}, {"server_time", 10}});
    world_.Tick(1.0f / 60.0f);
    // Only the request is made here. The relay's answer is left to each test, so the client is not
    // in the lobby yet.
    ASSERT_TRUE(client_->JoinLobby());
    recorder_ = Recorder();
  }
  void TearDown() override { client_->RemoveListener(&recorder_); }

  static json Entry(const std::string& name, json properties = {{"cr", "cr"}, {"f", "100"}}) {
    return {{"name", name}, {"properties", std::move(properties)}, {"player_count", 1},
            {"max_players", 2}, {"open", true}};
  }
  // Speaks a whole room list: the earlier pages as "lobby_rooms", then the last one as
  // "joined_lobby", which also ends the join. All of them are handled in one tick.
  void Joined(json pages_before, json last_page) {
    for (json& page : pages_before) relay_->Say({{"type", "lobby_rooms"}, {"rooms", std::move(page)}});
    relay_->Say({{"type", "joined_lobby"}, {"rooms", std::move(last_page)}, {"players_online", 7}});
    world_.Tick(1.0f / 60.0f);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const RoomInfo& room : client_->RoomList()) names.push_back(room.Name);
    return names;
  }
  bool Logged(const std::string& part) {
    for (const std::string& line : world_.log().Lines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }

  engine::World world_;
  ScriptedTransport* relay_ = nullptr;
  std::unique_ptr<RelayRealtimeClient> client_;
  Recorder recorder_;
};

TEST_F(LobbyListTest, ThePagesOfTheListAreShownOnceAndWholeWhenTheLastArrives) {
  relay_->Say({{"type", "lobby_rooms"}, {"rooms", {Entry("a"), Entry("b")}}});
  world_.Tick(1.0f / 60.0f);
  EXPECT_FALSE(client_->InLobby());
  EXPECT_TRUE(recorder_.seen.empty()) << "half a list reached the game";
  // The first page was handled in an earlier tick, so pages must be kept between ticks until the
  // join completes.
  Joined(json::array({json::array({Entry("c")})}), json::array({Entry("d")}));
  EXPECT_TRUE(client_->InLobby());
  EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(recorder_.seen, (std::vector<std::string>{"JoinedLobby", "RoomListUpdate"}));
  EXPECT_EQ(recorder_.rooms.size(), 4u);
  EXPECT_EQ(client_->CountOfPlayers(), 7);
  // A later join starts from nothing: the old pages are not kept.
  Joined(json::array(), json::array({Entry("e")}));
  EXPECT_EQ(Names(), std::vector<std::string>{"e"});
}

TEST_F(LobbyListTest, AChangeMergesIntoTheListedRoomAndKeepsWhatItDoesNotName) {
  Joined(json::array(), json::array({Entry("a"), Entry("b")}));
  // The changes name b before a, yet the list keeps its order. Properties merge one by one: b gets
  // the new "f" and keeps its "cr", while a keeps its player count of 1.
  relay_->Say({{"type", "room_list"},
               {"rooms", {{{"name", "b"}, {"changed", true}, {"player_count", 2}, {"properties", {{"f", "250"}}}},
                          {{"name", "a"}, {"changed", true}, {"open", false}}}}});
  world_.Tick(1.0f / 60.0f);
  const std::vector<RoomInfo> list = client_->RoomList();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_FALSE(list[0].IsOpen);
  EXPECT_EQ(list[0].PlayerCount, 1);
  EXPECT_EQ(list[1].PlayerCount, 2);
  EXPECT_TRUE(list[1].IsOpen);
  EXPECT_EQ(list[1].CustomProperties, (std::map<std::string, std::string>{{"cr", "cr"}, {"f", "250"}}));
  EXPECT_EQ(recorder_.rooms.size(), 2u);
}

TEST_F(LobbyListTest, ABadPageOrChangeIsDroppedWithALogLineAndTheRestStands) {
  // In turn: a change to a room that is not in the list, text where a true or false belongs, and a
  // number where property text belongs.
  const json bad[] = {
      {{"type", "room_list"}, {"rooms", {{{"name", "ghost"}, {"changed", true}, {"open", false}}}}},
      {{"type", "room_list"}, {"rooms", {{{"name", "a"}, {"changed", true}, {"open", "no"}}}}},
      {{"type", "room_list"}, {"rooms", {{{"name", "a"}, {"changed", true}, {"properties", {{"f", 3}}}}}}},
  };
  // One incomplete entry drops its whole page, so the sound room "x" beside it is missing too. The
  // last page still completes the join.
  Joined(json::array({json::array({Entry("x"), {{"name", "broken"}}})}), json::array({Entry("a")}));
  EXPECT_EQ(Names(), std::vector<std::string>{"a"});
  for (const json& message : bad) relay_->Say(message);
  world_.Tick(1.0f / 60.0f);
  ASSERT_EQ(client_->RoomList().size(), 1u);
  EXPECT_TRUE(client_->RoomList()[0].IsOpen);
  EXPECT_EQ(client_->RoomList()[0].CustomProperties.at("f"), "100");
  EXPECT_TRUE(Logged("dropped a malformed \"lobby_rooms\""));
  EXPECT_TRUE(Logged("a change to a room not listed"));
  EXPECT_TRUE(Logged("a bad room change"));
}

}  // namespace
}  // namespace dustup::platform::testing
