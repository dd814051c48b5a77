/*
 * Feeds the relay core malformed, oversized or ill-timed messages directly, without sockets, and
 * checks that each costs its sender one error reply and nothing more. Every case starts from two
 * players in one room; after the bad message both of them call each other and change the room,
 * which shows that the connection, the room and its membership survived. A last test builds a core
 * of its own to check the size limit with a smaller number.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "tests/services/relay/relay_fixture.h"

namespace dustup::services::relay::testing {
namespace {

// Well-formed JSON at any depth, Nested(2) being "[[]]", so a refusal comes from the depth and not
// from the syntax.
std::string Nested(int depth) { return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']'); }

struct BadInput {
  const char* what;
  std::string text;
  ErrorCode code;
};

// Test names and failure messages show the case, not its bytes.
void PrintTo(const BadInput& c, std::ostream* os) { *os << c.what; }

// Two players mid-duel; one of them sends rubbish.
class HostileInputTest : public RelayFixture, public ::testing::WithParamInterface<BadInput> {
 protected:
  void SetUp() override {
    RelayFixture::SetUp();
    a_ = &Player("device-a");
    b_ = &Player("device-b");
    Create(*a_, "saloon", 2, {{"n", "n"}}, {"n"});
    Join(*b_, "saloon");
    // Throws away what the setup sent to the first player; otherwise the check that this player
    // heard nothing of the bad input could trip over it.
    a_->Take();
  }
  Peer* a_ = nullptr;
  Peer* b_ = nullptr;
};

TEST_P(HostileInputTest, IsRefusedWithAnErrorAndTheRoomPlaysOn) {
  const BadInput& bad = GetParam();
  SendText(*b_, bad.text);
  auto replies = b_->Take();
  // Exactly one reply: silence would leave the sender guessing, and a second message would mean
  // the input had some effect.
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_EQ(replies[0]["type"], "error");
  EXPECT_EQ(replies[0]["code"], static_cast<int>(bad.code));
  EXPECT_FALSE(b_->closed);
  EXPECT_TRUE(a_->Take().empty()) << "the other player heard about it";

  // Both still play: calls go both ways, the room and its table are as they were.
  Send(*b_, Rpc("OpponentFailedShot", json::array(), true));
  Send(*a_, Rpc("OpponentSingleSuccessfulShot", json::array(), true));
  auto to_a = a_->Take();
  auto to_b = b_->Take();
  // One message each also shows that a caller does not get its own call back.
  ASSERT_EQ(to_a.size(), 1u);
  ASSERT_EQ(to_b.size(), 1u);
  EXPECT_EQ(to_a[0]["method"], "OpponentFailedShot");
  EXPECT_EQ(to_b[0]["method"], "OpponentSingleSuccessfulShot");
  Send(*a_, {{"type", "set_room"}, {"properties", {{"P1", "1"}}}});
  EXPECT_EQ(b_->Take("room_changed").size(), 1u);
  EXPECT_EQ(relay_->RoomCount(), 1u);
}

// Most cases break one rule of the format. 256 is one past the largest byte, 1e300 is a fine
// double but infinite as a float, and the bytes ff and fe occur nowhere in UTF-8. The last two
// differ in kind: one is valid JSON that is too long, the other a valid request that the sender's
// present room rules out, hence their own error codes.
INSTANTIATE_TEST_SUITE_P(
    Relay, HostileInputTest,
    ::testing::Values(
        BadInput{"not JSON", "RecieveAtts(1,2,3)", ErrorCode::InvalidMessage},
        BadInput{"cut short", R"({"type":"rpc","method":"Oppo)", ErrorCode::InvalidMessage},
        BadInput{"not an object", "[1,2,3]", ErrorCode::InvalidMessage},
        BadInput{"no type", R"({"method":"x"})", ErrorCode::InvalidMessage},
        BadInput{"a number for a type", R"({"type":5})", ErrorCode::InvalidMessage},
        BadInput{"an unknown type", R"({"type":"shutdown"})", ErrorCode::InvalidMessage},
        BadInput{"a call without a method", R"({"type":"rpc","args":[]})", ErrorCode::InvalidMessage},
        BadInput{"arguments that are not a list", R"({"type":"rpc","method":"m","args":"a,b"})",
                 ErrorCode::InvalidMessage},
        BadInput{"an event code over a byte", R"({"type":"event","code":256})", ErrorCode::InvalidMessage},
        BadInput{"a creation at infinity", R"({"type":"instantiate","id":2001,"resource":"x","position":[1e300,0,0],"rotation":[0,0,0,1]})",
                 ErrorCode::InvalidMessage},
        BadInput{"a scene far out", R"({"type":"load_scene","scene":100000})", ErrorCode::InvalidMessage},
        BadInput{"deep nesting", R"({"type":"rpc","method":"m","args":)" + Nested(200) + "}",
                 ErrorCode::InvalidMessage},
        BadInput{"invalid UTF-8", std::string("{\"type\":\"rpc\",\"method\":\"\xff\xfe\",\"args\":[]}"),
                 ErrorCode::InvalidMessage},
        BadInput{"oversized", R"({"type":"rpc","method":"m","args":[")" + std::string(17000, 'x') + R"("]})",
                 ErrorCode::MessageTooLarge},
        BadInput{"a second room while in one", R"({"type":"create_room","max_players":2})",
                 ErrorCode::AlreadyInRoom}),
    [](const auto& test) { return CaseName(test.param.what); });

TEST(RelayLimitsTest, TheMessageLimitIsConfigurable) {
  RelayOptions options;
  options.limits.max_message_bytes = 64;
  RelayCore relay(options, [](const std::string&, const std::string&) { return true; });
  std::vector<std::string> replies;
  // The connection has a send callback and an empty close callback, and it is never admitted: a
  // ping is answered without that.
  ConnectionId id = relay.Open({[&](const std::string& text) { replies.push_back(text); }, {}});
  relay.Receive(id, R"({"type":"ping","client_time":1})");
  // The first ping is 31 bytes long. This one is 108, still valid JSON because the blanks sit
  // inside a string, so only the limit of 64 can refuse it.
  relay.Receive(id, R"({"type":"ping","client_time":1,"padding":")" + std::string(64, ' ') + "\"}");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_NE(replies[0].find("pong"), std::string::npos);
  EXPECT_NE(replies[1].find("\"code\":2"), std::string::npos) << replies[1];
}

}  // namespace
}  // namespace dustup::services::relay::testing
