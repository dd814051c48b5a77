#include <gtest/gtest.h>

#include <ostream>

#include "tests/services/relay/relay_fixture.h"
#include "tests/services/relay/relay_network_fixture.h"

namespace dustup::services::relay::testing {
namespace {

struct Crowd {
  const char* what;
  int sockets;
  int connections_per_socket;
  bool one_address;  // all from one address, or each socket from an address of its own
  std::size_t max_peers;
  // Set by the limit that bites first: 2 is peers_per_endpoint, 6 is pending_per_address and 5 is
  // max_peers. The rest of the crowd must be refused, as in 40 - 2 = 38.
  std::size_t expected_in;
  // False where the crowd takes up max_peers itself; in the other cases places are left over, 20 -
  // 2 and 12 - 6.
  bool player_gets_in;
};

// gtest prints a parameter through this overload; without it a failure would show the struct as
// raw bytes.
void PrintTo(const Crowd& c, std::ostream* os) { *os << c.what; }

// Clients that open connections and never ask for admission, from 127.0.0.2 and up,
// while a real player dials from 127.0.0.1.
class ConnectionLimitsTest : public RelayNetworkFixture, public ::testing::WithParamInterface<Crowd> {};

TEST_P(ConnectionLimitsTest, ConnectionsPastALimitAreToldTheRelayIsFull) {
  const Crowd& crowd = GetParam();
  RelayNetworkOptions network;
  network.workers = 2;
  network.pending_per_address = 6;
  network.peers_per_endpoint = 2;
  StartRelay(crowd.max_peers, network);

  std::vector<std::unique_ptr<ClientSocket>> hogs;
  std::vector<ClientSocket*> all;
  for (int i = 0; i < crowd.sockets; ++i) {
    const std::string local = crowd.one_address ? "127.0.0.2" : "127.0.1." + std::to_string(i + 1);
    // The first argument is the number of peer slots of the ENet host. With fewer slots than
    // Connect calls, enet_host_connect returns null for the surplus and those links never settle.
    hogs.push_back(std::make_unique<ClientSocket>(static_cast<std::size_t>(crowd.connections_per_socket), local));
    ASSERT_TRUE(hogs.back()->ok());
    all.push_back(hogs.back().get());
    for (int c = 0; c < crowd.connections_per_socket; ++c) hogs.back()->Connect(server_->Port());
  }
  const std::size_t total = static_cast<std::size_t>(crowd.sockets * crowd.connections_per_socket);
  std::size_t in = 0;
  std::size_t refused = 0;
  auto settled = [&] {
    in = 0;
    refused = 0;
    for (ClientSocket* socket : all) {
      for (const auto& link : socket->links()) {
        if (RefusedAsFull(*link) && link->disconnected) ++refused;
        else if (link->connected && !link->disconnected) ++in;
      }
    }
    // A link may connect first and be refused a moment later, and until then it counts as in. The
    // sum alone could therefore be reached too early, so the count must also have come down to the
    // expected number.
    return in + refused == total && in <= crowd.expected_in;
  };
  EXPECT_TRUE(ServiceUntil(all, settled)) << in << " in, " << refused << " refused";
  EXPECT_EQ(in, crowd.expected_in);
  EXPECT_EQ(refused, total - crowd.expected_in) << "a refused client hears why, it does not time out";

  ClientSocket player(1);
  all.push_back(&player);
  ClientSocket::Link& link = player.Connect(server_->Port());
  ASSERT_TRUE(ServiceUntil(all, [&] { return link.connected || link.disconnected; }));
  if (!crowd.player_gets_in) {
    EXPECT_TRUE(ServiceUntil(all, [&] { return link.disconnected; }));
    EXPECT_TRUE(RefusedAsFull(link));
    return;
  }
  player.Send(link, Hello("the-real-player"));
  player.Flush();
  EXPECT_TRUE(ServiceUntil(all, [&] { return !link.Of("connected").empty(); }));
  // The hogs are still connected here, so the relay holds them and the player: 2 + 1 or 6 + 1.
  EXPECT_EQ(server_->Connections(), crowd.expected_in + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Relay, ConnectionLimitsTest,
    ::testing::Values(Crowd{"one socket opening many connections", 1, 40, true, 20, 2, true},
                      Crowd{"many sockets of one address", 20, 1, true, 12, 6, true},
                      Crowd{"more clients than the relay holds", 8, 1, false, 5, 5, false}),
    [](const auto& test) { return CaseName(test.param.what); });

TEST_F(RelayNetworkFixture, ConnectionsGoFreeWhenTheirClientsLeave) {
  RelayNetworkOptions network;
  network.workers = 2;
  // Each round takes up all three places of the address, so the second round connects only if the
  // first gave its places back.
  network.pending_per_address = 3;
  StartRelay(100, network);
  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<ClientSocket>> sockets;
    std::vector<ClientSocket*> all;
    for (int i = 0; i < 3; ++i) {
      sockets.push_back(std::make_unique<ClientSocket>(1, "127.0.0.3"));
      all.push_back(sockets.back().get());
      sockets.back()->Connect(server_->Port());
    }
    ASSERT_TRUE(ServiceUntil(all, [&] {
      return std::all_of(all.begin(), all.end(), [](ClientSocket* s) { return s->links()[0]->connected; });
    })) << "round " << round;
    for (ClientSocket* socket : all) {
      EXPECT_FALSE(RefusedAsFull(*socket->links()[0]));
      // ENet only queues the request; the ServiceUntil below sends it, so the sockets must live
      // until the relay's count has reached zero.
      enet_peer_disconnect(socket->links()[0]->peer, 0);
    }
    ASSERT_TRUE(ServiceUntil(all, [&] { return server_->Connections() == 0; })) << "round " << round;
  }
}

}  // namespace
}  // namespace dustup::services::relay::testing

namespace dustup::services::relay::testing {
namespace {

// The waiting places of an address are for connections not yet admitted: players behind
// one address (a household, a carrier's gateway) are not held to that number.
TEST_F(RelayNetworkFixture, AdmittedPlayersGiveBackTheirWaitingPlace) {
  RelayNetworkOptions network;
  network.workers = 2;
  network.pending_per_address = 2;
  StartRelay(100, network);
  std::vector<std::unique_ptr<ClientSocket>> sockets;
  for (int i = 0; i < 6; ++i) {
    sockets.push_back(std::make_unique<ClientSocket>(1));
    ClientSocket::Link& link = Phone(*sockets.back(), "household-" + std::to_string(i));
    EXPECT_FALSE(RefusedAsFull(link)) << "player " << i;
  }
  EXPECT_EQ(core_->PlayersOnline(), 6u);
}

}  // namespace
}  // namespace dustup::services::relay::testing

namespace dustup::services::relay::testing {
namespace {

// A crowd of addresses, each within its own waiting places, together holding every place
// the relay has: the player who dials next takes the place of the one waiting longest,
// asks for admission at once and is admitted, and the crowd never holds more than the
// waiting places in all.
TEST_F(RelayNetworkFixture, ACrowdOfWaitingConnectionsCannotKeepAPlayerOut) {
  RelayNetworkOptions network;
  network.workers = 2;
  network.pending_per_address = 2;
  network.pending_in_all = 8;
  StartRelay(20, network);
  std::vector<std::unique_ptr<ClientSocket>> crowd;
  std::vector<ClientSocket*> all;
  for (int i = 0; i < 10; ++i) {
    crowd.push_back(std::make_unique<ClientSocket>(2, "127.0.2." + std::to_string(i + 1)));
    ASSERT_TRUE(crowd.back()->ok());
    all.push_back(crowd.back().get());
    for (int c = 0; c < 2; ++c) crowd.back()->Connect(server_->Port());
  }
  const auto answered = [&] {
    std::size_t settled = 0;
    for (ClientSocket* socket : all) {
      for (const auto& link : socket->links()) settled += link->connected || link->disconnected ? 1 : 0;
    }
    return settled == 20;
  };
  ServiceUntil(all, answered);
  EXPECT_LE(server_->Connections(), network.pending_in_all);

  ClientSocket player(1);
  all.push_back(&player);
  ClientSocket::Link& link = player.Connect(server_->Port());
  ASSERT_TRUE(ServiceUntil(all, [&] { return link.connected || link.disconnected; }));
  ASSERT_FALSE(RefusedAsFull(link)) << "the crowd kept the player out";
  player.Send(link, Hello("the-real-player"));
  player.Flush();
  EXPECT_TRUE(ServiceUntil(all, [&] { return !link.Of("connected").empty(); }));
  EXPECT_EQ(core_->PlayersOnline(), 1u);
  EXPECT_LE(server_->Connections(), network.pending_in_all + 1);
}

}  // namespace
}  // namespace dustup::services::relay::testing
