#include <gtest/gtest.h>

#include "tests/services/relay/relay_fixture.h"

namespace dustup::services::relay::testing {
namespace {

using namespace std::chrono_literals;

using SharedClockTest = RelayFixture;

TEST_F(SharedClockTest, CountsWholeMillisecondsOfTheTimeSource) {
  EXPECT_EQ(relay_->NowMillis(), 0);
  Advance(999us);
  EXPECT_EQ(relay_->NowMillis(), 0);
  Advance(1us);
  EXPECT_EQ(relay_->NowMillis(), 1);
  // The source now stands at 1000 + 2,500,400 = 2,501,400 microseconds, which is 2501 whole
  // milliseconds; the remaining 400 are cut off.
  Advance(2'500'400us);
  EXPECT_EQ(relay_->NowMillis(), 2501);
  EXPECT_DOUBLE_EQ(RelayClock::ToSeconds(relay_->NowMillis()), 2.501);
}

TEST_F(SharedClockTest, ACallCarriesItsSendersStampWhenBelievableAndTheRelaysTimeOtherwise) {
  Peer& a = Player("device-a");
  Peer& b = Player("device-b");
  Create(a, "saloon");
  Join(b, "saloon");
  Advance(60s);
  const std::int64_t now = relay_->NowMillis();
  struct Case {
    const char* what;
    json sent;  // null: no stamp
    std::int64_t one_way_ms;  // the sender's link, as its transport measured it
    std::int64_t expected;
  };
  const Case cases[] = {
      {"no stamp", json(), 0, now},
      {"a stamp earlier by the link's one-way time", now - 40, 40, now - 40},
      {"a stamp within the clocks' granularity on a link of no delay", now - 15, 0, now - 15},
      {"a stamp earlier than the link allows", now - 40, 0, now},
      {"a stamp backdated past a slow link", now - 400, 100, now},
      {"a stamp from the future", now + 500, 0, now},
      {"a stamp from long ago", now - 60000, 0, now},
  };
  for (const Case& c : cases) {
    relay_->SetLinkDelay(a.id, c.one_way_ms);
    json call = Rpc("OpponentSuccessfulShot", json::array(), true);
    if (!c.sent.is_null()) call["sent"] = c.sent;
    Send(a, call);
    auto got = b.Take();
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0]["sent"], c.expected) << c.what;
  }
  // The greeting tells a new player the clock, so every player of a room reads one time.
  Peer& probe = Open();
  auto [user, token] = Account("device-d");
  Send(probe, Hello(user, token));
  EXPECT_EQ(probe.Take()[0]["server_time"], now);
}

}  // namespace
}  // namespace dustup::services::relay::testing
