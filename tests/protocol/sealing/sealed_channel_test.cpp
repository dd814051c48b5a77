#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/sealing/replay_window.h"
#include "protocol/sealing/sealed_channel.h"
#include "protocol/sealing/session_key.h"

namespace dustup::protocol::sealing {
namespace {

using Verdict = ReplayWindow::Verdict;
using Opened = SealedChannel::Opened;

TEST(ReplayWindow, TakesEachCounterOnceAndNothingBehindTheWindow) {
  struct Step {
    std::uint64_t counter;
    Verdict verdict;
  };
  const std::vector<Step> steps{
      {0, Verdict::Fresh},    {0, Verdict::Repeated}, {1, Verdict::Fresh},     {5, Verdict::Fresh},
      {3, Verdict::Fresh},    {3, Verdict::Repeated}, {2, Verdict::Fresh},     {200, Verdict::Fresh},
      {137, Verdict::Fresh},  {136, Verdict::TooOld}, {137, Verdict::Repeated}, {5, Verdict::TooOld},
      {264, Verdict::Fresh},  {200, Verdict::TooOld}, {201, Verdict::Fresh},   {201, Verdict::Repeated},
      {264, Verdict::Repeated},
  };
  ReplayWindow window;
  for (const Step& step : steps) {
    EXPECT_EQ(window.Check(step.counter), step.verdict) << "counter " << step.counter;
    if (window.Check(step.counter) == Verdict::Fresh) window.Accept(step.counter);
  }
}

SessionKey KeyOf(std::uint8_t seed) {
  SessionKey key;
  for (std::size_t i = 0; i < key.id.size(); ++i) key.id[i] = static_cast<std::uint8_t>(seed + i);
  for (std::size_t i = 0; i < key.key.size(); ++i) key.key[i] = static_cast<std::uint8_t>(seed * 7 + i);
  return key;
}

TEST(SealedChannel, BothDirectionsOpenAtTheOtherEndAndNowhereElse) {
  const SessionKey key = KeyOf(1);
  const Salt salt = FreshSalt();
  SealedChannel phone(SealedChannel::Side::Phone, Service::Relay, key, salt);
  SealedChannel relay(SealedChannel::Side::Service, Service::Relay, key, salt);
  SealedChannel chat(SealedChannel::Side::Service, Service::Chat, key, salt);
  SealedChannel other_connection(SealedChannel::Side::Service, Service::Relay, key, FreshSalt());

  const std::string admission = phone.Seal("{\"type\":\"connect\"}");
  EXPECT_EQ(KindOf(admission), FrameKind::Admission);
  EXPECT_EQ(AdmissionKeyId(admission), key.id);
  std::string plain;
  EXPECT_EQ(chat.Open(admission, plain), Opened::Forged) << "sealed for the relay, not the chat";
  EXPECT_EQ(other_connection.Open(admission, plain), Opened::Forged) << "another connection's salt";
  ASSERT_EQ(relay.Open(admission, plain), Opened::Ok);
  EXPECT_EQ(plain, "{\"type\":\"connect\"}");

  const std::string reply = relay.Seal("{\"type\":\"connected\"}");
  EXPECT_EQ(KindOf(reply), FrameKind::Sealed);
  // Counter 1 is fresh to the relay's own window, and the relay's key for what it hears
  // is not the one it speaks with.
  const std::string second = relay.Seal("{}");
  EXPECT_EQ(relay.Open(second, plain), Opened::Forged) << "a direction's frame does not open on its way back";
  ASSERT_EQ(phone.Open(reply, plain), Opened::Ok);
  EXPECT_EQ(plain, "{\"type\":\"connected\"}");
  EXPECT_EQ(phone.Open(reply, plain), Opened::Repeated);
  EXPECT_EQ(phone.Open("{\"type\":\"pong\"}", plain), Opened::Malformed);
  EXPECT_EQ(phone.Open(reply.substr(0, 12), plain), Opened::Malformed);
  EXPECT_EQ(phone.Open(admission, plain), Opened::Malformed) << "only a phone admits itself";
}

TEST(SessionKey, ItsTextFormReadsBackAndAnythingElseIsRefused) {
  const SessionKey key = KeyOf(9);
  const std::string text = SessionKeyText(key);
  std::optional<SessionKey> read = ReadSessionKey(text);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->id, key.id);
  EXPECT_EQ(read->key, key.key);
  // Built step by step: GCC 12 at -O3 misreads a replace on a temporary string.
  std::string not_hex = text;
  not_hex[3] = 'g';
  std::string no_dot = text;
  no_dot[no_dot.find('.')] = ':';
  std::string longer = text;
  longer += '0';
  for (const std::string& bad : {std::string(), text.substr(1), longer, not_hex, no_dot}) {
    EXPECT_FALSE(ReadSessionKey(bad)) << bad;
  }
}

}  // namespace
}  // namespace dustup::protocol::sealing
