#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "protocol/sealing/sealed_channel.h"
#include "tests/services/relay/relay_network_fixture.h"

// The relay sealing every packet of a connection: only the phone that holds the session
// key issued with its token is admitted, and nothing forged, tampered with, replayed or
// sealed for another connection is ever handled.
namespace dustup::services::relay::testing {
namespace {

namespace sealing = protocol::sealing;
using Opened = sealing::SealedChannel::Opened;

struct Login {
  std::string player;
  std::string token;
  sealing::SessionKey key;
};

// A phone's connection as the test plays it: its socket's link and its end of the seal.
struct SealedLink {
  ClientSocket::Link* link = nullptr;
  std::unique_ptr<sealing::SealedChannel> channel;
  std::size_t opened = 0;  // packets of link->packets already read
  std::vector<nlohmann::json> heard;
  std::vector<std::string> sent;  // every frame sent, as sent

  std::string Seal(const nlohmann::json& message) { return channel->Seal(message.dump()); }
  // Reads what came since the last call; false when anything did not open.
  bool Read() {
    bool all = true;
    for (; opened < link->packets.size(); ++opened) {
      std::string plain;
      if (channel->Open(link->packets[opened], plain) != Opened::Ok) {
        all = false;
        continue;
      }
      heard.push_back(nlohmann::json::parse(plain, nullptr, false));
    }
    return all;
  }
  bool Heard(const std::string& type, std::int64_t client_time = -1) {
    Read();
    for (const auto& m : heard) {
      if (m.value("type", "") == type && (client_time < 0 || m.value("client_time", -2) == client_time)) return true;
    }
    return false;
  }
};

class SealedRelayTest : public RelayNetworkFixture {
 protected:
  void SetUp() override {
    RelayNetworkFixture::SetUp();
    backend::BackendCore* backend = backend_.get();
    keyring_.key_of = [backend](const sealing::KeyId& id) { return std::optional(backend->SessionKeyOf(id)); };
    keyring_.id_of = [backend](std::string_view token) { return std::optional(backend->SessionKeyIdOf(token)); };
    StartRelay(64, RelayNetworkOptions{});
  }

  Login LogIn(const std::string& device) {
    auto login = backend_->LoginWithDevice({device, true});
    EXPECT_TRUE(login.ok());
    auto token = backend_->GetRealtimeToken(login->session_ticket, "dustup-realtime");
    EXPECT_TRUE(token.ok());
    std::optional<sealing::SessionKey> key = sealing::ReadSessionKey(token->session_key);
    EXPECT_TRUE(key.has_value());
    return {login->player_id, token->token, key.value_or(sealing::SessionKey{})};
  }

  static nlohmann::json Connect(const Login& login) {
    return {{"type", "connect"},
            {"game_version", "1.0"},
            {"auth", {{"type", 0}, {"username", login.player}, {"token", login.token}}}};
  }

  // Connects a socket and waits for the relay's hello; the channel is keyed with `key`.
  SealedLink Open(ClientSocket& socket, const sealing::SessionKey& key) {
    SealedLink sealed;
    sealed.link = &socket.Connect(server_->Port());
    EXPECT_TRUE(ServiceUntil({&socket}, [&] { return !sealed.link->packets.empty(); })) << "no hello";
    std::optional<sealing::Salt> salt = sealing::ReadHello(sealed.link->packets.front());
    EXPECT_TRUE(salt.has_value()) << "the relay's first packet is its hello";
    sealed.opened = 1;
    sealed.channel = std::make_unique<sealing::SealedChannel>(sealing::SealedChannel::Side::Phone,
                                                              sealing::Service::Relay, key, salt.value_or(sealing::Salt{}));
    return sealed;
  }

  void Send(ClientSocket& socket, SealedLink& sealed, const std::string& frame) {
    sealed.sent.push_back(frame);
    socket.Send(*sealed.link, frame);
    socket.Flush();
  }

  // An admitted phone: its sealed connect answered with a sealed "connected".
  SealedLink Admitted(ClientSocket& socket, const Login& login) {
    SealedLink sealed = Open(socket, login.key);
    Send(socket, sealed, sealed.Seal(Connect(login)));
    EXPECT_TRUE(ServiceUntil({&socket}, [&] { return sealed.Heard("connected"); })) << login.player;
    return sealed;
  }

  static nlohmann::json Ping(std::int64_t client_time) { return {{"type", "ping"}, {"client_time", client_time}}; }

  // The relay is done with what came before: an honest ping sent now has its pong back.
  bool Settled(ClientSocket& socket, SealedLink& sealed, std::int64_t client_time) {
    Send(socket, sealed, sealed.Seal(Ping(client_time)));
    return ServiceUntil({&socket}, [&] { return sealed.Heard("pong", client_time); });
  }
};

TEST_F(SealedRelayTest, AnHonestPhoneIsAdmittedAndEverythingBothWaysIsSealed) {
  ClientSocket socket(1);
  const Login login = LogIn("sealed-honest");
  SealedLink phone = Admitted(socket, login);
  EXPECT_TRUE(Settled(socket, phone, 7));
  EXPECT_TRUE(phone.Read()) << "every packet after the hello opens";
  for (std::size_t i = 1; i < phone.link->packets.size(); ++i) {
    EXPECT_EQ(sealing::KindOf(phone.link->packets[i]), sealing::FrameKind::Sealed);
    EXPECT_EQ(phone.link->packets[i].find(login.player), std::string::npos);
  }
  for (const std::string& frame : phone.sent) EXPECT_EQ(frame.find(login.token), std::string::npos);
  EXPECT_EQ(server_->SealRefusals(), 0u);
  EXPECT_EQ(core_->PlayersOnline(), 1u);
}

// What an admitted phone's connection may be sent by someone else on the path, each made
// from what the path saw or from a session of its own. Each carries a ping, so a handled
// one would be answered.
struct Tampering {
  const char* name;
  // `honest` sends a frame as the phone itself would, ahead of the tampered one.
  std::function<std::string(SealedLink& victim, SealedLink& other, const std::function<void(std::string)>& honest)>
      frame;
};

class TamperedTrafficTest : public SealedRelayTest, public ::testing::WithParamInterface<Tampering> {};

TEST_P(TamperedTrafficTest, IsDroppedUnhandledAndCountedAndTheConnectionGoesOn) {
  ClientSocket victim_socket(1);
  ClientSocket other_socket(1);
  SealedLink victim = Admitted(victim_socket, LogIn("sealed-victim"));
  SealedLink other = Admitted(other_socket, LogIn("sealed-other"));
  const std::uint64_t before = server_->SealRefusals();

  const std::string frame = GetParam().frame(victim, other, [&](std::string honest) {
    Send(victim_socket, victim, std::move(honest));
  });
  victim_socket.Send(*victim.link, frame);
  victim_socket.Flush();

  ASSERT_TRUE(Settled(victim_socket, victim, 2)) << "the honest phone carries on";
  EXPECT_FALSE(victim.Heard("pong", 1)) << "the tampered ping was handled";
  EXPECT_EQ(server_->SealRefusals(), before + 1);
  EXPECT_EQ(server_log_.Count("event=unopened"), 1u);
  EXPECT_FALSE(victim.link->disconnected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TamperedTrafficTest,
    ::testing::Values(
        Tampering{"FlippedBit",
                  [](SealedLink& victim, SealedLink&, const auto&) {
                    std::string frame = victim.Seal({{"type", "ping"}, {"client_time", 1}});
                    frame[frame.size() / 2] = static_cast<char>(frame[frame.size() / 2] ^ 0x04);
                    return frame;
                  }},
        Tampering{"RepeatedCounter",
                  [](SealedLink& victim, SealedLink&, const auto&) {
                    // The path saw the phone's first ping and sends it again.
                    return victim.sent.back();
                  }},
        Tampering{"AnotherSessionsPacket",
                  [](SealedLink&, SealedLink& other, const auto&) { return other.Seal({{"type", "ping"}, {"client_time", 1}}); }},
        Tampering{"BehindTheWindow",
                  [](SealedLink& victim, SealedLink&, const auto& honest) {
                    // Sealed early, held back by the path while the phone went on far past it.
                    std::string early = victim.Seal({{"type", "ping"}, {"client_time", 1}});
                    for (int i = 0; i < 100; ++i) victim.Seal({{"type", "ping"}, {"client_time", 3}});
                    honest(victim.Seal({{"type", "ping"}, {"client_time", 3}}));
                    return early;
                  }},
        Tampering{"PlainJson",
                  [](SealedLink&, SealedLink&, const auto&) { return nlohmann::json{{"type", "ping"}, {"client_time", 1}}.dump(); }}),
    [](const ::testing::TestParamInfo<Tampering>& c) { return std::string(c.param.name); });

TEST_F(SealedRelayTest, AnAdmissionReplayedFromAnotherSocketAdmitsNobody) {
  ClientSocket phone_socket(1);
  const Login login = LogIn("sealed-replayed");
  SealedLink phone = Admitted(phone_socket, login);
  const std::string admission = phone.sent.front();
  ASSERT_EQ(sealing::KindOf(admission), sealing::FrameKind::Admission);

  ClientSocket thief_socket(1, "127.0.0.2");
  ClientSocket::Link& thief = thief_socket.Connect(server_->Port());
  ASSERT_TRUE(ServiceUntil({&thief_socket}, [&] { return !thief.packets.empty(); }));
  const std::uint64_t before = server_->SealRefusals();
  thief_socket.Send(thief, admission);
  thief_socket.Flush();
  ASSERT_TRUE(ServiceUntil({&thief_socket}, [&] { return server_->SealRefusals() == before + 1; }));

  // The thief hears nothing but the hello; the phone stays admitted, never replaced.
  ASSERT_TRUE(Settled(phone_socket, phone, 5));
  thief_socket.Service(20);
  EXPECT_EQ(thief.packets.size(), 1u);
  EXPECT_FALSE(phone.link->disconnected);
  EXPECT_EQ(core_->PlayersOnline(), 1u);
}

TEST_F(SealedRelayTest, ATokenAloneAdmitsNobody) {
  const Login victim = LogIn("sealed-token-owner");
  const Login thief = LogIn("sealed-token-thief");
  struct Attempt {
    const char* what;
    std::function<std::string(SealedLink&)> frame;
  };
  const std::vector<Attempt> attempts{
      {"the token in clear", [&](SealedLink&) { return Connect(victim).dump(); }},
      {"the token sealed with the thief's own key", [&](SealedLink& sealed) { return sealed.Seal(Connect(victim)); }},
  };
  for (const Attempt& attempt : attempts) {
    ClientSocket socket(1);
    SealedLink sealed = Open(socket, thief.key);
    const std::uint64_t before = server_->SealRefusals();
    Send(socket, sealed, attempt.frame(sealed));
    EXPECT_TRUE(ServiceUntil({&socket}, [&] { return server_->SealRefusals() == before + 1; })) << attempt.what;
    socket.Service(20);
    EXPECT_EQ(sealed.link->packets.size(), 1u) << attempt.what << ": only the hello came";
    EXPECT_EQ(core_->PlayersOnline(), 0u) << attempt.what;
  }
}

TEST_F(SealedRelayTest, AConnectionSendingNothingThatOpensIsDropped) {
  ClientSocket socket(1);
  SealedLink phone = Admitted(socket, LogIn("sealed-junk"));
  std::string forged = phone.Seal(Ping(1));
  forged.back() = static_cast<char>(forged.back() ^ 1);
  for (int i = 0; i < RelayNetworkOptions{}.max_junk_streak; ++i) socket.Send(*phone.link, forged);
  socket.Flush();
  EXPECT_TRUE(ServiceUntil({&socket}, [&] { return phone.link->disconnected; }));
  EXPECT_EQ(server_->SealRefusals(), static_cast<std::uint64_t>(RelayNetworkOptions{}.max_junk_streak));
  // The complaint budget holds the log to its burst, not one line a packet.
  EXPECT_EQ(server_log_.Count("event=unopened"), static_cast<std::size_t>(RelayNetworkOptions{}.complaint_burst));
  EXPECT_EQ(server_log_.Count("nothing but packets that do not open"), 1u);
}

}  // namespace
}  // namespace dustup::services::relay::testing
