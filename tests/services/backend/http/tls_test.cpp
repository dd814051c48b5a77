#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/backend_client/http_backend_client.h"
#include "services/backend/http/backend_http_server.h"
#include "tests/services/backend/backend_fixture.h"

extern char** environ;

namespace dustup::services::backend::testing {
namespace {

// A self-signed certificate for 127.0.0.1, made by the openssl tool for this test only.
bool MakeCertificate(const std::filesystem::path& dir) {
  const std::string key = (dir / "key.pem").string();
  const std::string cert = (dir / "cert.pem").string();
  std::vector<std::string> argv{"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key,
                                "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                                "-addext", "subjectAltName=IP:127.0.0.1"};
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string chatter = (dir / "openssl.txt").string();
  posix_spawn_file_actions_addopen(&actions, 2, chatter.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const bool spawned = posix_spawnp(&pid, "openssl", &actions, nullptr, args.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return spawned && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class TlsTest : public BackendFixture {
 protected:
  bool Login(platform::HttpBackendOptions options, platform::BackendError* error) {
    engine::Inbox inbox;
    platform::HttpBackendClient client(std::move(options), inbox);
    std::atomic<int> state{0};
    client.LoginWithDeviceId({"", "tls-phone", true}, [&](const platform::LoginResult&) { state = 1; },
                             [&](const platform::BackendError& e) {
                               *error = e;
                               state = 2;
                             });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (state == 0 && std::chrono::steady_clock::now() < deadline) {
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
  trusting.ca_file = options.certificate_file;
  platform::BackendError error;
  EXPECT_TRUE(Login(trusting, &error)) << error.GenerateErrorReport();

  platform::HttpBackendOptions plain = trusting;
  plain.tls = false;
  EXPECT_FALSE(Login(plain, &error));
  platform::HttpBackendOptions untrusting = trusting;
  untrusting.ca_file.clear();
  EXPECT_FALSE(Login(untrusting, &error));
  EXPECT_EQ(error.Error, platform::BackendErrorCode::ServiceUnavailable);
  server.Stop();
}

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
