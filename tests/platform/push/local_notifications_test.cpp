/*
 * Tests a queue of delayed notifications against a clock passed in as plain numbers, so nothing
 * waits in real time. Each table case schedules its entries at time 10, takes what is due at one
 * or more later times and must end with an empty queue. A separate test covers clearing the queue
 * and using it again.
 */
#include "platform/push/local_notifications.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace dustup::platform {
namespace {

struct Step {
  double at;                       // the clock when the due ones are taken
  std::vector<std::string> shown;  // what comes due then, in order
};

struct NotificationsCase {
  const char* name;
  std::vector<std::pair<double, std::string>> scheduled;  // after seconds, body; at time 10
  std::vector<Step> steps;
};

class LocalNotificationsTable : public ::testing::TestWithParam<NotificationsCase> {};

TEST_P(LocalNotificationsTable, ShowEachOnceWhenItsTimeComes) {
  LocalNotifications notifications;
  for (const auto& [after, body] : GetParam().scheduled) notifications.Schedule(10.0, after, body);
  for (const Step& step : GetParam().steps) {
    // Taking also removes: in case "one" the entry is due at 10 + 5 = 15, so 14.9 gives nothing,
    // 15 gives it, and 100 gives nothing again.
    EXPECT_EQ(notifications.TakeDue(step.at), step.shown) << "at " << step.at;
  }
  // Catches an entry that could never come due, such as one with an infinite delay kept as it is.
  EXPECT_EQ(notifications.Waiting(), 0u);
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// In "by_time_then_order" the entries fall due at 40, 15, 15 and 30. Taking at 40 returns them by
// due time, and the two due at 15 keep the order in which they were scheduled. Unusable delays
// count as due at the scheduling time itself, here 10.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalNotificationsTable,
    ::testing::Values(
        NotificationsCase{"one", {{5, "a"}}, {{14.9, {}}, {15, {"a"}}, {100, {}}}},
        NotificationsCase{"by_time_then_order",
                          {{30, "late"}, {5, "first"}, {5, "second"}, {20, "middle"}},
                          {{12, {}}, {40, {"first", "second", "middle", "late"}}}},
        NotificationsCase{"some_now_some_later", {{1, "soon"}, {60, "later"}}, {{11, {"soon"}}, {70, {"later"}}}},
        NotificationsCase{"nonsense_times_show_at_once",
                          {{-5, "negative"}, {kNaN, "nan"}, {kInfinity, "infinite"}},
                          {{10, {"negative", "nan", "infinite"}}}}),
    [](const ::testing::TestParamInfo<NotificationsCase>& c) { return std::string(c.param.name); });

TEST(LocalNotifications, ClearingCancelsEveryOneStillWaiting) {
  LocalNotifications notifications;
  notifications.Schedule(0, 5, "shown");
  notifications.Schedule(0, 50, "cancelled");
  EXPECT_EQ(notifications.TakeDue(10), std::vector<std::string>{"shown"});
  notifications.Clear();
  EXPECT_EQ(notifications.Waiting(), 0u);
  EXPECT_TRUE(notifications.TakeDue(100).empty());
  // Clearing drops only what was waiting. This one is due at 100 + 1 = 101 as usual.
  notifications.Schedule(100, 1, "after clearing");
  EXPECT_EQ(notifications.TakeDue(101), std::vector<std::string>{"after clearing"});
}

}  // namespace
}  // namespace dustup::platform
