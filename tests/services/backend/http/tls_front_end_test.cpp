/*
 * Runs a BackendHttpServer with TLS on the loopback address and meets it twice: as an HTTPS client
 * that keeps its connection, and as a bare socket that never speaks. The fixture makes a
 * certificate in its own temporary directory, then binds and starts the server on the core the
 * base fixture holds, in that order. The tests need only the port the server reports and, for the
 * HTTPS client, the certificate file.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "services/backend/http/backend_http_server.h"
#include "tests/services/backend/backend_fixture.h"
#include "tests/services/backend/http/test_certificate.h"

namespace dustup::services::backend::testing {
namespace {

class TlsFrontEndTest : public BackendFixture {
 protected:
  void SetUp() override {
    BackendFixture::SetUp();
    // A skip in the base set-up returns from that function alone, so without this check the steps
    // below would run for a skipped test.
    if (IsSkipped()) return;
    ASSERT_TRUE(MakeCertificate(dir_.path())) << "the openssl tool could not make a certificate";
    http::BackendHttpOptions options;
    options.port = 0;
    options.certificate_file = (dir_.path() / "cert.pem").string();
    options.private_key_file = (dir_.path() / "key.pem").string();
    // Kept well under the 3 s the tests wait on their side, so the server's timeout is the one
    // that fires.
    options.read_timeout = std::chrono::milliseconds(300);
    options.log = [](const std::string&) {};
    server_ = std::make_unique<http::BackendHttpServer>(options);
    std::string problem;
    ASSERT_TRUE(server_->Bind(&problem)) << problem;
    server_->Start(*core_);
  }
  void TearDown() override {
    // Runs even when SetUp was skipped or failed early, and server_ is then still null.
    if (server_) server_->Stop();
  }

  TempDir dir_;
  std::unique_ptr<http::BackendHttpServer> server_;
};

TEST_F(TlsFrontEndTest, AKeptAliveTlsConnectionCarriesRequestsOfEverySize) {
  httplib::SSLClient client("127.0.0.1", server_->Port());
  // The certificate is self-signed, so the same file serves as the authority that vouches for it.
  client.set_ca_cert_path((dir_.path() / "cert.pem").string());
  client.enable_server_certificate_verification(true);
  client.set_keep_alive(true);
  client.set_read_timeout(std::chrono::seconds(3));
  // Bodies from empty to the bound cross TLS records and partial writes both ways.
  for (std::size_t size : {std::size_t{0}, std::size_t{100}, std::size_t{20000},
                           protocol::backend::http::kMaxBodyBytes}) {
    SCOPED_TRACE(size);
    auto answer = client.Post("/v1/time", std::string(size, ' '), "application/json");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
  }
  // One byte past the bound must get a real 413 answer, not just a dropped connection; the request
  // after it shows the client can go on, on a new connection if need be.
  auto too_big = client.Post("/v1/time", std::string(protocol::backend::http::kMaxBodyBytes + 1, ' '),
                             "application/json");
  ASSERT_TRUE(too_big) << httplib::to_string(too_big.error());
  EXPECT_EQ(too_big->status, 413);
  auto after = client.Post("/v1/time", "{}", "application/json");
  ASSERT_TRUE(after) << "the client could not connect again after the refusal";
  EXPECT_EQ(after->status, 200);
}

TEST_F(TlsFrontEndTest, AConnectionThatNeverFinishesItsHandshakeIsClosed) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  timeval wait{3, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server_->Port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  char byte = 0;
  // Nothing was sent, so this returns only when the server closes (0), resets the connection, or
  // the 3 s run out; the last gives another errno and fails the check.
  const ssize_t got = ::recv(fd, &byte, 1, 0);
  // Saved at once, since close may overwrite errno.
  const int why = errno;
  ::close(fd);
  EXPECT_TRUE(got == 0 || (got < 0 && why == ECONNRESET)) << "the server kept a silent connection past its timeout";
}

}  // namespace
}  // namespace dustup::services::backend::testing
