/*
 * Sets badly behaved and busy ENet clients on a relay with two workers and checks that the load
 * stays bounded and that messages keep their order. Each test raises the message and byte budgets
 * first, so that those do not cut a client off before the rule under test does. The clients are
 * driven by hand: Send queues a packet, Flush or Service puts it on the wire, and ServiceUntil
 * polls the listed sockets until a condition holds. A socket left out of that list takes nothing
 * in, which one test relies on.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "tests/services/relay/relay_fixture.h"
#include "tests/services/relay/relay_network_fixture.h"

namespace dustup::services::relay::testing {
namespace {

// The flags steer the test: admitted chooses between a full login through Phone and a bare
// connection, pings_between breaks up the run of bad packets, and dropped chooses which of two
// endings is waited for.
struct Junk {
  const char* what;
  bool admitted;
  bool pings_between;  // a good request after every bad packet
  bool dropped;
};

void PrintTo(const Junk& c, std::ostream* os) { *os << c.what; }

class JunkTest : public RelayNetworkFixture, public ::testing::WithParamInterface<Junk> {
 protected:
  void SetUp() override {
    RelayNetworkFixture::SetUp();
    // The per-connection budget of messages is not what this is about.
    options_.limits.message_burst = 1e9;
    options_.limits.byte_burst = 1e12;
  }
};

TEST_P(JunkTest, AFloodOfJunkGetsAFewRepliesAndLogLinesNotOneEach) {
  const Junk& junk = GetParam();
  RelayNetworkOptions network;
  network.workers = 2;
  network.complaint_burst = 5;
  // Far below the 2000 packets sent, so an unbroken run must end in a drop. With a ping after each
  // bad packet the run never gets past one.
  network.max_junk_streak = 32;
  StartRelay(100, network);
  ClientSocket socket(1);
  ClientSocket::Link* link = nullptr;
  if (junk.admitted) {
    link = &Phone(socket, "junk-sender");
  } else {
    link = &socket.Connect(server_->Port());
    ASSERT_TRUE(ServiceUntil({&socket}, [&] { return link->connected; }));
  }
  constexpr int kPackets = 2000;
  for (int i = 0; i < kPackets && !link->disconnected; ++i) {
    // The explicit std::string picks the raw overload of Send; a bare literal would convert
    // equally well to a JSON value and not compile.
    socket.Send(*link, std::string("x"));
    if (junk.pings_between) socket.Send(*link, nlohmann::json{{"type", "ping"}, {"client_time", i}});
    // Servicing at 49, 99 and so on sends what has piled up and takes in events. Without it the
    // loop could not notice that the relay had hung up.
    if (i % 50 == 49) socket.Service(0);
  }
  socket.Flush();
  if (junk.dropped) {
    ASSERT_TRUE(ServiceUntil({&socket}, [&] { return link->disconnected; }));
    EXPECT_EQ(link->disconnect_data, 1u) << "the relay, not a lost link, ended it";
    EXPECT_EQ(server_log_.Count("event=dropped"), 1u);
  } else {
    // All 2000 pings must be answered: the junk between them may not cost the sender its good
    // requests.
    ASSERT_TRUE(ServiceUntil({&socket}, [&] { return link->Of("pong").size() == kPackets; }))
        << link->Of("pong").size() << " pongs";
    EXPECT_FALSE(link->disconnected);
  }
  EXPECT_LE(link->Of("error").size(), 5u);
  EXPECT_GE(link->Of("error").size(), 1u) << "the first bad packets are still answered";
  EXPECT_LE(core_log_.Count("invalid message"), 5u);
  EXPECT_GE(core_log_.Count("invalid message"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Relay, JunkTest,
    ::testing::Values(Junk{"junk before admission", false, false, true},
                      Junk{"junk from an admitted player", true, false, true},
                      Junk{"junk between good requests", true, true, false}),
    [](const auto& test) { return CaseName(test.param.what); });

using SlowReceiverTest = RelayNetworkFixture;

// The second phone stops taking its packets (its socket is never serviced again) while its
// opponent keeps calling: what waits for it is bounded, and the room hears it go.
TEST_F(SlowReceiverTest, APeerThatTakesNothingIsDroppedOnceItsQueueIsFull) {
  options_.limits.message_burst = 1e9;
  options_.limits.byte_burst = 1e12;
  RelayNetworkOptions network;
  network.workers = 2;
  // The 100 calls below carry 1024 bytes of padding each, over 100 KiB in all, about three times
  // this bound.
  network.max_queued_bytes = 32 * 1024;
  StartRelay(100, network);
  ClientSocket a_socket(1);
  ClientSocket b_socket(1);
  ClientSocket::Link& a = Phone(a_socket, "fast-a");
  ClientSocket::Link& b = Phone(b_socket, "slow-b");
  a_socket.Send(a, nlohmann::json{{"type", "create_room"}, {"name", "slow"}, {"max_players", 2}});
  a_socket.Flush();
  // The room must exist before the second phone asks for it. The two sockets may be served by
  // different workers, so sending order alone does not settle that.
  ASSERT_TRUE(ServiceUntil({&a_socket}, [&] { return !a.Of("joined_room").empty(); }));
  b_socket.Send(b, nlohmann::json{{"type", "join_room"}, {"name", "slow"}});
  b_socket.Flush();
  ASSERT_TRUE(ServiceUntil({&a_socket, &b_socket}, [&] { return !b.Of("joined_room").empty(); }));

  const std::string padding(1024, 'p');
  for (int i = 0; i < 100; ++i) {
    a_socket.Send(a, nlohmann::json{{"type", "rpc"}, {"method", "Pad"}, {"args", {padding}}, {"buffered", false}});
    a_socket.Service(0);
  }
  a_socket.Flush();
  // Only the first socket is serviced from here on. Servicing the second would acknowledge its
  // packets and drain the very queue that has to fill up.
  EXPECT_TRUE(ServiceUntil({&a_socket}, [&] { return !a.Of("player_left").empty(); }));
  EXPECT_EQ(server_log_.Count("does not take what is sent"), 1u);
  EXPECT_EQ(core_->PlayersOnline(), 1u);
}

using CrossHostTest = RelayNetworkFixture;

TEST_F(CrossHostTest, PlayersOnDifferentHostsHearEachOtherInOrder) {
  options_.limits.message_burst = 1e9;
  options_.limits.byte_burst = 1e12;
  RelayNetworkOptions network;
  network.workers = 2;
  StartRelay(100, network);
  // With ports spread evenly over two hosts, the chance that one host stays empty is 2 / 2^16, or
  // 1 in 32768.
  constexpr int kPhones = 16;  // all on one host by chance: one run in 30 000
  constexpr int kCalls = 40;
  std::vector<std::unique_ptr<ClientSocket>> sockets;
  std::vector<ClientSocket*> all;
  std::vector<ClientSocket::Link*> phones;
  for (int i = 0; i < kPhones; ++i) {
    sockets.push_back(std::make_unique<ClientSocket>(1));
    all.push_back(sockets.back().get());
    phones.push_back(&Phone(*sockets.back(), "cross-" + std::to_string(i)));
  }
  // Each socket's port decides its host: with sixteen sockets both hosts have some.
  auto spread = server_->ConnectionsPerHost();
  ASSERT_EQ(spread.size(), 2u);
  // Stops the test when one host has every phone, since no call would then cross from host to
  // host.
  ASSERT_GT(spread[0], 0u);
  ASSERT_GT(spread[1], 0u);

  sockets[0]->Send(*phones[0], nlohmann::json{{"type", "create_room"}, {"name", "crowd"}, {"max_players", kPhones}});
  sockets[0]->Flush();
  ASSERT_TRUE(ServiceUntil(all, [&] { return !phones[0]->Of("joined_room").empty(); }));
  for (int i = 1; i < kPhones; ++i) {
    sockets[static_cast<std::size_t>(i)]->Send(*phones[static_cast<std::size_t>(i)],
                                               nlohmann::json{{"type", "join_room"}, {"name", "crowd"}});
    sockets[static_cast<std::size_t>(i)]->Flush();
  }
  // Everyone must be in the room before the first call; a phone that joined later would miss calls
  // and fall short of the expected count.
  ASSERT_TRUE(ServiceUntil(all, [&] {
    return std::all_of(phones.begin(), phones.end(), [](auto* p) { return !p->Of("joined_room").empty(); });
  }));

  for (int k = 0; k < kCalls; ++k) {
    for (int i = 0; i < kPhones; ++i) {
      sockets[static_cast<std::size_t>(i)]->Send(
          *phones[static_cast<std::size_t>(i)],
          nlohmann::json{{"type", "rpc"}, {"method", "Seq"}, {"args", {i, k}}, {"buffered", false}});
    }
    for (ClientSocket* socket : all) socket->Flush();
  }
  // Each phone hears the 15 others 40 times, 600 calls, and not its own.
  const std::size_t expected = static_cast<std::size_t>((kPhones - 1) * kCalls);
  ASSERT_TRUE(ServiceUntil(all, [&] {
    return std::all_of(phones.begin(), phones.end(), [&](auto* p) { return p->Of("rpc").size() == expected; });
  }));
  for (int i = 0; i < kPhones; ++i) {
    std::map<int, int> next;  // by sender: the number expected next
    for (const auto& call : phones[static_cast<std::size_t>(i)]->Of("rpc")) {
      const int sender = call["args"][0].get<int>();
      const int number = call["args"][1].get<int>();
      EXPECT_NE(sender, i);
      // A sender not seen before starts at 0 in the map, so its first call must be number 0. After
      // a mismatch the count resumes from the number received: 0, 1, 3, 4 fails once, at 3.
      EXPECT_EQ(number, next[sender]) << "phone " << i << " from " << sender;
      next[sender] = number + 1;
    }
  }
}

}  // namespace
}  // namespace dustup::services::relay::testing
