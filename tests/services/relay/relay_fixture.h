#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "protocol/relay/wire.h"
#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"

namespace dustup::services::relay::testing {

using nlohmann::json;

// A readable test name from a case's description.
inline std::string CaseName(const std::string& what) {
  std::string name;
  bool upper = true;
  for (char c : what) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

// One client of the relay as the core sees it: what it was sent, and whether the relay
// hung up on it.
struct Peer {
  ConnectionId id = 0;
  std::string user_id;
  std::vector<json> received;
  bool closed = false;

  // Everything received since the last call, oldest first.
  std::vector<json> Take() {
    std::vector<json> out;
    out.swap(received);
    return out;
  }
  // Drops everything up to and including the first message of `type`, which it returns;
  // what came after stays for the test to read.
  json TakeThrough(const std::string& type) {
    for (std::size_t i = 0; i < received.size(); ++i) {
      if (received[i].value("type", "") != type) continue;
      json found = received[i];
      received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return found;
    }
    return json();
  }
  std::vector<json> Take(const std::string& type) {
    std::vector<json> out;
    for (json& m : Take()) {
      if (m.value("type", "") == type) out.push_back(std::move(m));
    }
    return out;
  }
};

// A relay core on a virtual clock, admitting players with tokens from a real backend core.
class RelayFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    backend::BackendOptions backend_options;
    backend_options.log = [](const std::string&) {};
    auto opened = backend::BackendCore::Open(backend_options);
    ASSERT_TRUE(opened.ok());
    backend_ = std::move(opened).value();
    MakeRelay();
  }

  // Rebuilds the relay with the current options (tests shrink the limits first).
  void MakeRelay() {
    options_.log = [this](const std::string& line) { log_.push_back(line); };
    backend::BackendCore* tokens = backend_.get();
    relay_ = std::make_unique<RelayCore>(
        options_, [tokens](const std::string& user, const std::string& token) {
          return tokens->VerifyRealtimeSignature(user, token);
        },
        time_);
    // Bans reach the relay as the server passes them on: told, never read from the store.
    backend_->SetBanListener([this](const std::string& player, bool banned) {
      relay_->SetBanned(player, banned);
    });
  }

  // A backend account; returns its player id and realtime token.
  std::pair<std::string, std::string> Account(const std::string& device) {
    auto login = backend_->LoginWithDevice({device, true});
    EXPECT_TRUE(login.ok());
    auto token = backend_->GetRealtimeToken(login->session_ticket, "dustup-realtime");
    EXPECT_TRUE(token.ok());
    return {login->player_id, token->token};
  }

  Peer& Open() {
    Peer& peer = peers_.emplace_back();
    PeerLink link;
    link.send = [&peer](const std::string& text) {
      auto parsed = json::parse(text, nullptr, false);
      ASSERT_FALSE(parsed.is_discarded()) << text;
      peer.received.push_back(std::move(parsed));
    };
    link.close = [&peer] { peer.closed = true; };
    peer.id = relay_->Open(std::move(link));
    return peer;
  }

  static json Hello(const std::string& user, const std::string& token,
                    const std::string& version = "1.0") {
    return {{"type", "connect"},
            {"game_version", version},
            {"auth", {{"type", 0}, {"username", user}, {"token", token}}}};
  }

  // An admitted player, its greeting already taken.
  Peer& Player(const std::string& device) {
    auto [user, token] = Account(device);
    Peer& peer = Open();
    peer.user_id = user;
    Send(peer, Hello(user, token));
    auto replies = peer.Take();
    EXPECT_EQ(replies.size(), 1u);
    EXPECT_EQ(replies.empty() ? "" : replies[0].value("type", ""), "connected");
    return peer;
  }

  void Send(Peer& peer, const json& message) { relay_->Receive(peer.id, Dump(message)); }
  void SendText(Peer& peer, const std::string& text) { relay_->Receive(peer.id, text); }

  json Create(Peer& peer, const std::string& name, int max_players = 2, json properties = json::object(),
              json lobby_keys = json::array()) {
    Send(peer, {{"type", "create_room"}, {"name", name}, {"max_players", max_players},
                {"properties", properties}, {"lobby_keys", lobby_keys}});
    json joined = peer.TakeThrough("joined_room");
    EXPECT_FALSE(joined.is_null()) << "could not create " << name;
    return joined;
  }

  json Join(Peer& peer, const std::string& name) {
    Send(peer, {{"type", "join_room"}, {"name", name}});
    json joined = peer.TakeThrough("joined_room");
    EXPECT_FALSE(joined.is_null()) << "could not join " << name;
    return joined;
  }

  static json Rpc(const std::string& method, json args, bool buffered) {
    return {{"type", "rpc"}, {"method", method}, {"args", std::move(args)}, {"buffered", buffered}};
  }

  void Advance(std::chrono::microseconds by) { time_->Advance(by); }

  std::shared_ptr<ManualTimeSource> time_ = std::make_shared<ManualTimeSource>();
  RelayOptions options_;
  std::unique_ptr<backend::BackendCore> backend_;
  std::unique_ptr<RelayCore> relay_;
  std::deque<Peer> peers_;
  std::vector<std::string> log_;
};

}  // namespace dustup::services::relay::testing
