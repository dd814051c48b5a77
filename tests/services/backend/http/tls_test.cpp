/*
 * Logs in through the game's own HttpBackendClient against an HTTPS server, to show that the
 * client's tls and ca_file options decide whether it gets through. One server faces three clients
 * that differ in a single option from the first, which must succeed. A second test stops at Bind,
 * where bad certificate settings have to surface.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/backend_client/http_backend_client.h"
#include "services/backend/http/backend_http_server.h"
#include "tests/services/backend/backend_fixture.h"
#include "tests/services/backend/http/test_certificate.h"

namespace dustup::services::backend::testing {
namespace {

class TlsTest : public BackendFixture {
 protected:
  // Turns the callback style login into a yes or no: it pumps the inbox until a callback sets the
  // state or 10 s pass. A timeout also returns false, and then leaves *error as it was.
  bool Login(platform::HttpBackendOptions options, platform::BackendError* error) {
    engine::Inbox inbox;
    platform::HttpBackendClient client(std::move(options), inbox);
    // 0 while waiting, 1 after a login, 2 after an error; the loop ends on either of the last two.
    std::atomic<int> state{0};
    client.LoginWithDeviceId({"", "tls-phone", true}, [&](const platform::LoginResult&) { state = 1; },
                             [&](const platform::BackendError& e) {
                               *error = e;
                               state = 2;
                             });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (state == 0 && std::chrono::steady_clock::now() < deadline) {
      // Nothing else drains this inbox, so the waiting loop has to do it.
      inbox.Deliver();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return state == 1;
  }
  TempDir dir_;
};

TEST_F(TlsTest, WithACertificateTheApiIsServedOverHttpsAndAnUntrustedOneIsRefused) {
  ASSERT_TRUE(MakeCertificate(dir_.path())) << "the openssl tool could not make a certificate";
  http::BackendHttpOptions options;
  options.port = 0;
  options.certificate_file = (dir_.path() / "cert.pem").string();
  options.private_key_file = (dir_.path() / "key.pem").string();
  options.log = [](const std::string&) {};
  http::BackendHttpServer server(options);
  std::string problem;
  ASSERT_TRUE(server.Bind(&problem)) << problem;
  EXPECT_TRUE(server.Secure());
  server.Start(*core_);

  platform::HttpBackendOptions trusting;
  trusting.port = server.Port();
  trusting.tls = true;
  // Naming the self-signed certificate as its own authority is what makes this client accept it.
  trusting.ca_file = options.certificate_file;
  platform::BackendError error;
  EXPECT_TRUE(Login(trusting, &error)) << error.GenerateErrorReport();

  platform::HttpBackendOptions plain = trusting;
  // Speaks plain HTTP to the same port, which must fail: the server offers no unencrypted way in
  // beside TLS.
  plain.tls = false;
  EXPECT_FALSE(Login(plain, &error));
  platform::HttpBackendOptions untrusting = trusting;
  // TLS stays on but the test's authority is gone, so the handshake should fail on trust; the
  // caller sees that as ServiceUnavailable.
  untrusting.ca_file.clear();
  EXPECT_FALSE(Login(untrusting, &error));
  EXPECT_EQ(error.Error, platform::BackendErrorCode::ServiceUnavailable);
  server.Stop();
}

// Bind must return false and fill in a reason, so a server with bad TLS files stops here and does
// not fall back to plain HTTP. Start is not called in either case.
TEST_F(TlsTest, AMissingKeyOrCertificateIsSaidAtBind) {
  struct Case {
    const char* what;
    std::string certificate;
    std::string key;
  };
  const std::string absent = (dir_.path() / "absent.pem").string();
  for (const Case& c : {Case{"a certificate without a key", absent, ""},
                        Case{"files that are not there", absent, absent}}) {
    SCOPED_TRACE(c.what);
    http::BackendHttpOptions options;
    options.port = 0;
    options.certificate_file = c.certificate;
    options.private_key_file = c.key;
    http::BackendHttpServer server(options);
    std::string problem;
    EXPECT_FALSE(server.Bind(&problem));
    EXPECT_FALSE(problem.empty());
  }
}

}  // namespace
}  // namespace dustup::services::backend::testing
