#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/dustup/remote_services.h"
#include "platform/backend_client/http_backend_client.h"
#include "tests/app/dustup-server/child_process.h"
#include "tests/app/dustup/social_phone_driver.h"
#include "tests/services/backend/http/test_certificate.h"
#include "tests/support/wire_tap.h"

// Everything two phones and a dustup-server say to each other, read off the wire by a box
// in the middle: the logins over HTTPS, the relay and the chat over sealed UDP. None of
// the secrets or words of the players may be read there.
namespace dustup::testing {
namespace {

constexpr std::chrono::microseconds kPause{2000};
constexpr int kFrames = 6000;

bool RunBoth(DrivenPhone& a, DrivenPhone& b, const std::function<bool()>& done) {
  for (int f = 0; f < kFrames; ++f) {
    if (done()) return true;
    a.Frame();
    b.Frame(kPause);
  }
  return done();
}

bool Has(const std::vector<DrivenPhone::Entry>& entries, const DrivenPhone::Entry& wanted) {
  return std::find(entries.begin(), entries.end(), wanted) != entries.end();
}

std::string PlayerIdOf(DrivenPhone& phone) {
  auto* client = dynamic_cast<platform::HttpBackendClient*>(phone.world().Service<platform::BackendClient>());
  return client != nullptr ? client->PlayFabId() : std::string();
}

std::unique_ptr<Child> DuelPhone(const fs::path& dir, int port, int chat, const std::string& ca,
                                 const std::string& device, const std::string& search_after) {
  return std::make_unique<Child>(
      std::vector<std::string>{(BinaryDir() / "app" / "dustup").string(), "duel", "--online", "--server",
                               "127.0.0.1:" + std::to_string(port), "--chat-port", std::to_string(chat),
                               "--server-ca", ca, "--device", device, "--search-after", search_after,
                               "--max-seconds", "90", "--reaction", "0.3", "--verbose"},
      dir / (device + ".txt"));
}

int OtherFreePort(std::vector<int> taken) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int port = FreeLoopbackPort();
    if (port > 0 && std::find(taken.begin(), taken.end(), port) == taken.end() &&
        std::find(taken.begin(), taken.end(), port + 1) == taken.end() &&
        std::find(taken.begin(), taken.end(), port - 1) == taken.end()) {
      return port;
    }
  }
  return 0;
}

TEST(SealedCapture, ALoginAChatAndADuelShowNoTokenTicketNameOrChatLineOnTheWire) {
  ScratchDir dir("dustup-sealed-capture");
  ASSERT_TRUE(services::backend::testing::MakeCertificate(dir.path)) << "the openssl tool could not make a certificate";
  const std::string cert = (dir.path / "cert.pem").string();
  const std::string key = (dir.path / "key.pem").string();
  const int server_port = FreeLoopbackPort();
  const int server_chat = OtherFreePort({server_port});
  const int tap_port = OtherFreePort({server_port, server_chat});
  const int tap_chat = OtherFreePort({server_port, server_chat, tap_port});
  ASSERT_TRUE(server_port > 0 && server_chat > 0 && tap_port > 0 && tap_chat > 0);
  ServerProcess server(dir.path, (dir.path / "backend.sqlite3").string(), server_port,
                       {"--chat-port", std::to_string(server_chat), "--tls-cert", cert, "--tls-key", key});
  ASSERT_TRUE(server.Ready()) << server.child->Output();

  WireTap tap;
  ASSERT_TRUE(tap.ForwardTcp(tap_port, server_port));
  ASSERT_TRUE(tap.ForwardUdp(tap_port, server_port));
  ASSERT_TRUE(tap.ForwardUdp(tap_chat, server_chat));
  tap.Start();

  // Two players log in, name themselves and talk on the public channel.
  const app::ServerAddress address{"127.0.0.1", static_cast<std::uint16_t>(tap_port),
                                   static_cast<std::uint16_t>(tap_chat)};
  platform::HttpBackendOptions https;
  https.tls = true;
  https.ca_file = cert;
  auto problems = std::make_shared<app::ServiceProblems>(address);
  const DrivenPhone::Wiring wire = [&](engine::World& world) { app::UseRemoteServices(world, address, problems, https); };
  DrivenPhone annabel("capture-annabel", wire);
  DrivenPhone barnaby("capture-barnaby", wire);
  const std::string line = "meet me at the water tower";
  ASSERT_TRUE(annabel.StartAs("Annabelle", kFrames, kPause));
  ASSERT_TRUE(barnaby.StartAs("Barnabus", kFrames, kPause));
  ASSERT_TRUE(RunBoth(annabel, barnaby, [&] { return annabel.OnPublicChannel() && barnaby.OnPublicChannel(); }));
  ASSERT_TRUE(annabel.Say(line));
  ASSERT_TRUE(RunBoth(annabel, barnaby, [&] { return Has(barnaby.ChatEntries(), {"Annabelle", line, false}); }))
      << "the line did not reach the other phone";

  // Two more phones duel through the same box; each hears the channel's history on the way.
  auto a = DuelPhone(dir.path, tap_port, tap_chat, cert, "capture-duel-a", "0");
  auto b = DuelPhone(dir.path, tap_port, tap_chat, cert, "capture-duel-b", "3");
  const auto deadline = Clock::now() + std::chrono::seconds(120);
  EXPECT_EQ(a->WaitUntil(deadline), std::optional<int>(0)) << a->Output();
  EXPECT_EQ(b->WaitUntil(deadline), std::optional<int>(0)) << b->Output();
  EXPECT_NE((a->Output() + b->Output()).find("against the other phone, back at the menu"), std::string::npos);
  tap.Stop();

  // The box saw the whole of it: the logins, the relay and the chat.
  EXPECT_GT(tap.TcpBytes(), 10000u);
  EXPECT_GT(tap.UdpDatagrams(tap_port), 100u);
  EXPECT_GT(tap.UdpDatagrams(tap_chat), 10u);
  const std::string seen = tap.Seen();
  std::vector<std::string> secrets{"Annabelle", "Barnabus", line, "\"token\"", "\"username\"", "Bearer ",
                                   "SessionTicket", "\"type\":\"connect\"", "\"op\":\"hello\""};
  for (DrivenPhone* phone : {&annabel, &barnaby}) {
    const std::string id = PlayerIdOf(*phone);
    ASSERT_FALSE(id.empty());
    // A realtime token is "<player id>.<expiry>.<signature>": no id, no token.
    secrets.push_back(id);
  }
  for (const std::string& secret : secrets) {
    EXPECT_EQ(seen.find(secret), std::string::npos) << "\"" << secret << "\" crossed the wire in clear";
  }
}

}  // namespace
}  // namespace dustup::testing
