#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/backend/backend_core.h"
#include "services/relay/quiet_log.h"
#include "services/relay/relay_core.h"
#include "services/relay/relay_server.h"
#include "tests/services/relay/enet_phones.h"

namespace dustup::services::relay::testing {

// Log lines written from the relay's network threads, read by the test thread.
class SharedLog {
 public:
  // The returned sink holds a pointer to this object, which must therefore outlive whatever logs
  // through it.
  LogSink Sink() {
    return [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    };
  }
  // Counts lines, not occurrences: a line containing the text twice adds one.
  std::size_t Count(const std::string& part) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count_if(lines_.begin(), lines_.end(), [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    }));
  }

 private:
  // Mutable so that the const Count can lock it too.
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A relay core on a still virtual clock (so no budget refills while a test runs), served
// on a loopback port by a server whose network settings the test chooses.
class RelayNetworkFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendOptions backend_options;
    backend_options.log = [](const std::string&) {};
    auto opened = backend::BackendCore::Open(backend_options);
    ASSERT_TRUE(opened.ok());
    backend_ = std::move(opened).value();
  }

  void TearDown() override {
    // The pointer is null when a test never started a relay.
    if (server_) server_->Stop();
  }

  void StartRelay(std::size_t max_peers, const RelayNetworkOptions& network) {
    options_.log = QuietWhenAsked(core_log_.Sink());
    backend::BackendCore* tokens = backend_.get();
    core_ = std::make_unique<RelayCore>(
        options_, [tokens](const std::string& user, const std::string& token) {
          return tokens->VerifyRealtimeSignature(user, token);
        },
        time_);
    RelayServerOptions server_options;
    server_options.port = 0;
    server_options.max_peers = max_peers;
    server_options.log = server_log_.Sink();
    server_options.keyring = keyring_;
    server_ = std::make_unique<RelayServer>(*core_, server_options, network);
    ASSERT_TRUE(server_->Start());
  }

  nlohmann::json Hello(const std::string& device) {
    auto login = backend_->LoginWithDevice({device, true});
    EXPECT_TRUE(login.ok());
    auto token = backend_->GetRealtimeToken(login->session_ticket, "dustup-realtime");
    EXPECT_TRUE(token.ok());
    return {{"type", "connect"},
            {"game_version", "1.0"},
            {"auth", {{"type", 0}, {"username", login->player_id}, {"token", token->token}}}};
  }

  // A phone of its own socket, connected and admitted.
  ClientSocket::Link& Phone(ClientSocket& socket, const std::string& device) {
    ClientSocket::Link& link = socket.Connect(server_->Port());
    // There are two waits: first for the link itself, then for the relay's "connected" reply,
    // since a link that is up has not yet been admitted.
    EXPECT_TRUE(ServiceUntil({&socket}, [&] { return link.connected; }));
    socket.Send(link, Hello(device));
    socket.Flush();
    EXPECT_TRUE(ServiceUntil({&socket}, [&] { return !link.Of("connected").empty(); })) << device;
    return link;
  }

  // Matches an error whose op is "connect" and whose code is 12. A missing field reads as "" or 0
  // and so does not match.
  static bool RefusedAsFull(const ClientSocket::Link& link) {
    for (const auto& error : link.Of("error")) {
      if (error.value("op", "") == "connect" && error.value("code", 0) == 12) return true;
    }
    return false;
  }

  RelayOptions options_;
  std::shared_ptr<ManualTimeSource> time_ = std::make_shared<ManualTimeSource>();
  std::unique_ptr<backend::BackendCore> backend_;
  SharedLog core_log_;
  SharedLog server_log_;
  std::unique_ptr<RelayCore> core_;
  std::unique_ptr<RelayServer> server_;
  // Empty: the relay speaks plain JSON to the test's sockets.
  enet::SessionKeyring keyring_;
};

}  // namespace dustup::services::relay::testing
