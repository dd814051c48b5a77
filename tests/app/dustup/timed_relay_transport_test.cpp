/*
 * Plays scripted conversations through a TimedRelayTransport and counts the round trips it
 * records. A send step enters at the wrapper and should reach the scripted transport beneath it;
 * any other step starts at that transport and should come back up to the test's own handler. The
 * tally's count is then held against the case's number, and the two recording vectors against the
 * steps played. Only the count of the latency spread is read, so no case depends on how fast the
 * test runs.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/dustup/timed_relay_transport.h"

namespace dustup::testing {
namespace {

using bot::BotsTally;

// A relay link that keeps what is sent and lets the test say what the relay answers.
class ScriptedTransport final : public platform::RelayTransport {
 public:
  explicit ScriptedTransport(std::vector<std::string>& sent) : sent_(sent) {}
  // Has to run before Say, which calls the handler kept here; the test reaches it by opening the
  // wrapper.
  void Open(Handlers handlers) override { handlers_ = std::move(handlers); }
  void Send(const nlohmann::json& message) override { sent_.push_back(message.dump()); }
  void Close() override {}
  std::int64_t ServerMillis() const override { return 0; }
  void Say(const nlohmann::json& message) { handlers_.received(message); }

 private:
  // A reference to the test's vector, which must outlive the transport and stays readable once the
  // wrapper owns it.
  std::vector<std::string>& sent_;
  Handlers handlers_;
};

struct Step {
  bool send;  // the phone sends it; otherwise the relay says it
  nlohmann::json message;
};

struct RoundTripCase {
  const char* name;
  std::vector<Step> steps;
  // Round trips expected after the last step.
  std::size_t timed;
};

class RelayRoundTrips : public ::testing::TestWithParam<RoundTripCase> {};

// A pair that starts with a string makes nlohmann::json build an object here, not an array.
nlohmann::json Type(const char* type) { return {{"type", type}}; }
// The op ties a refusal to its request: one for "rpc" leaves a waiting "join_lobby" unanswered.
nlohmann::json Refused(const char* op) { return {{"type", "error"}, {"op", op}, {"code", 1}}; }

// Each request the relay answers is timed once, to its own answer or refusal, and the
// traffic passes both ways untouched.
TEST_P(RelayRoundTrips, TimeEachAnsweredRequestOnce) {
  BotsTally tally;
  std::vector<std::string> sent;
  auto scripted = std::make_unique<ScriptedTransport>(sent);
  // Taken before the move empties the unique_ptr; good only as long as the wrapper lives.
  ScriptedTransport* relay = scripted.get();
  app::TimedRelayTransport timed(std::move(scripted), tally);
  std::vector<std::string> heard;
  platform::RelayTransport::Handlers handlers;
  handlers.received = [&heard](nlohmann::json message) { heard.push_back(message.dump()); };
  timed.Open(std::move(handlers));
  std::size_t sends = 0, says = 0;
  for (const Step& step : GetParam().steps) {
    if (step.send) {
      timed.Send(step.message);
      ++sends;
    } else {
      relay->Say(step.message);
      ++says;
    }
  }
  EXPECT_EQ(tally.SpreadOf(BotsTally::Latency::RelayRoundTrip).count, GetParam().timed);
  EXPECT_EQ(sent.size(), sends);
  EXPECT_EQ(heard.size(), says);
}

// TwoInARow has two requests open at once, and both count. The last case sends a numeric type and
// hears a message with no type: both must get through, and neither is timed.
INSTANTIATE_TEST_SUITE_P(
    Traffic, RelayRoundTrips,
    ::testing::Values(
        RoundTripCase{"Admission", {{true, Type("connect")}, {false, Type("connected")}}, 1},
        RoundTripCase{"RandomJoinRefusedThenRoomOpened",
                      {{true, Type("join_random")},
                       {false, Refused("join_random")},
                       {true, Type("create_room")},
                       {false, Type("room_list")},
                       {false, Type("joined_room")}},
                      2},
        RoundTripCase{"RefusalOfAnotherRequestIsNoAnswer", {{true, Type("join_lobby")}, {false, Refused("rpc")}}, 0},
        RoundTripCase{"AnswerAfterAnotherRefusal",
                      {{true, Type("join_lobby")}, {false, Refused("rpc")}, {false, Type("joined_lobby")}}, 1},
        RoundTripCase{"ForwardedCallsAreNotTimed", {{true, Type("rpc")}, {false, Type("rpc")}, {false, Type("event")}},
                      0},
        RoundTripCase{"AnswerWithoutRequest", {{false, Type("joined_room")}, {false, Type("left_room")}}, 0},
        RoundTripCase{"TwoInARow",
                      {{true, Type("leave_room")},
                       {true, Type("join_lobby")},
                       {false, Type("left_room")},
                       {false, Type("joined_lobby")}},
                      2},
        RoundTripCase{"NotAnObjectType", {{true, {{"type", 5}}}, {false, {{"no_type", true}}}}, 0}),
    [](const ::testing::TestParamInfo<RoundTripCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace dustup::testing
