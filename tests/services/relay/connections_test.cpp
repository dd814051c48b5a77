/*
 * Checks the connection table by itself, without a network: connections are opened with an empty
 * link and a made-up time, admitted through a helper, then looked up by player or by age. The
 * tests share one fresh table per case and follow its two views, OfUser for admitted connections
 * and GreetingSince for those still waiting, through admission and removal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "services/relay/connections.h"

namespace dustup::services::relay {
namespace {

// The table's indexes must follow every admission and removal, or the relay would replace
// the wrong connection or hang up on an admitted one.
class ConnectionsTest : public ::testing::Test {
 protected:
  ConnectionId Open(std::int64_t at_ms) { return connections_.Open({}, at_ms, MessageBudget::Limits{}); }
  void Admit(ConnectionId id, const std::string& user) {
    Connection* connection = connections_.Find(id);
    ASSERT_NE(connection, nullptr);
    // The user id goes in first, since MarkAdmitted is handed nothing but the connection and has
    // to file it under that player.
    connection->user_id = user;
    connections_.MarkAdmitted(*connection);
  }
  // A player's connections may come back in any order, so lists of more than one are sorted before
  // they are compared.
  static std::vector<ConnectionId> Sorted(std::vector<ConnectionId> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  Connections connections_;
};

TEST_F(ConnectionsTest, APlayersConnectionsAreFoundUntilEachIsRemoved) {
  const ConnectionId a = Open(0), b = Open(10), c = Open(20);
  Admit(a, "ann");
  Admit(b, "ann");
  Admit(c, "bob");
  EXPECT_EQ(Sorted(connections_.OfUser("ann")), (std::vector<ConnectionId>{a, b}));
  EXPECT_EQ(connections_.OfUser("bob"), std::vector<ConnectionId>{c});
  EXPECT_TRUE(connections_.OfUser("nobody").empty());
  connections_.Remove(a);
  EXPECT_EQ(connections_.OfUser("ann"), std::vector<ConnectionId>{b});
  connections_.Remove(b);
  EXPECT_TRUE(connections_.OfUser("ann").empty());
  EXPECT_EQ(connections_.AdmittedCount(), 1u);
  // Admitting again does not count or list a connection twice.
  Admit(c, "bob");
  EXPECT_EQ(connections_.OfUser("bob"), std::vector<ConnectionId>{c});
  EXPECT_EQ(connections_.AdmittedCount(), 1u);
}

TEST_F(ConnectionsTest, OnlyGreetingsOpenedBeforeTheCutoffAreLate) {
  const ConnectionId early = Open(100), admitted = Open(150), late = Open(200), fresh = Open(900);
  Admit(admitted, "ann");
  // The cutoff is exclusive: a connection opened at 100 is not yet late at 100. With 201, those of
  // 100 and 200 are, while the one of 150 is left out because it was admitted.
  EXPECT_EQ(connections_.GreetingSince(100), std::vector<ConnectionId>{});
  EXPECT_EQ(connections_.GreetingSince(201), (std::vector<ConnectionId>{early, late}));
  connections_.Remove(early);
  EXPECT_EQ(connections_.GreetingSince(1000), (std::vector<ConnectionId>{late, fresh}));
  EXPECT_TRUE(connections_.OfUser("").empty()) << "a greeting is no player's";
}

}  // namespace
}  // namespace dustup::services::relay
