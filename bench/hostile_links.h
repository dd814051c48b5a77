#pragma once

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "bench/hostile_server.h"
#include "protocol/backend/http_api.h"
#include "protocol/relay/wire.h"

// What the hostile-client figures speak to dustup-server with: accounts over its HTTP
// API, and ENet links to its relay, each from an address of its own on loopback (the
// whole 127/8 block reaches this machine), so the relay sees distinct players where the
// case means distinct players and one address where it means one attacker.
namespace dustup::bench {

using nlohmann::json;
namespace http = protocol::backend::http;
namespace wire = protocol::relay::wire;

// The n-th player's own loopback address (never the server's 127.0.0.1).
inline std::string PlayerAddress(int n) {
  return "127.1." + std::to_string(n / 250) + "." + std::to_string(n % 250 + 1);
}

struct Account {
  std::string id;
  std::string ticket;
  std::string token;  // the relay's admission token
};

// One HTTP client of the backend; answers are status and parsed body (status 0: no answer).
class Api {
 public:
  explicit Api(std::uint16_t port) : client_("127.0.0.1", port) {
    client_.set_keep_alive(true);
    client_.set_tcp_nodelay(true);
    client_.set_connection_timeout(3, 0);
    client_.set_read_timeout(10, 0);
    client_.set_write_timeout(10, 0);
  }

  struct Answer {
    int status = 0;
    json body;
  };

  Answer Post(http::Route route, const json& body, const std::string& ticket = {}) {
    return PostText(route, body.dump(), ticket);
  }
  Answer PostText(http::Route route, const std::string& body, const std::string& ticket) {
    // Ids unique across every client of the run: the server answers a repeated id from
    // memory, and the login's memory is not per session.
    static std::atomic<std::uint64_t> requests{0};
    return PostWithId(route, body, ticket, "bench-" + std::to_string(++requests));
  }
  // As a phone retrying sends it: the same id as before.
  Answer PostWithId(http::Route route, const std::string& body, const std::string& ticket,
                    const std::string& request_id) {
    httplib::Headers headers{{std::string(http::kRequestIdHeader), request_id}};
    if (!ticket.empty()) {
      headers.emplace(std::string(http::kAuthorizationHeader), std::string(http::kBearerPrefix) + ticket);
    }
    auto result = client_.Post(std::string(route.path), headers, body, "application/json");
    Answer answer;
    if (!result) return answer;
    answer.status = result->status;
    answer.body = json::parse(result->body, nullptr, false);
    return answer;
  }

  // A new account with its session and its relay token.
  std::optional<Account> Register(const std::string& device) {
    Answer login = Post(http::kLoginWithDeviceId, {{"DeviceId", device}, {"CreateAccount", true}});
    if (login.status != 200 || !login.body.is_object()) return std::nullopt;
    Account account;
    account.id = login.body["Result"].value("PlayFabId", "");
    account.ticket = login.body.value("SessionTicket", "");
    Answer token = Post(http::kGetRealtimeToken, {{"ApplicationId", "bench"}}, account.ticket);
    if (token.status != 200 || !token.body.is_object()) return std::nullopt;
    account.token = token.body.value("AuthenticationToken", "");
    return account;
  }

 private:
  httplib::Client client_;
};

// Many accounts at once, over a few connections in parallel.
inline std::vector<Account> RegisterMany(std::uint16_t port, const std::string& prefix, int count) {
  constexpr int kThreads = 4;
  std::vector<std::optional<Account>> made(static_cast<std::size_t>(count));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      Api api(port);
      for (int i = t; i < count; i += kThreads) made[static_cast<std::size_t>(i)] = api.Register(prefix + std::to_string(i));
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<Account> accounts;
  for (auto& account : made) {
    if (account) accounts.push_back(*account);
  }
  return accounts;
}

inline std::string ConnectMessage(const Account& account) {
  return json{{"type", wire::kConnect},
              {"game_version", "1.0"},
              {"auth", {{"type", wire::kCustomAuthentication}, {"username", account.id}, {"token", account.token}}}}
      .dump();
}

// One ENet client host with one peer to the relay, on a source address of its own.
class Link {
 public:
  Link(const std::string& source, std::uint16_t port) {
    ENetAddress local{};
    enet_address_set_host(&local, source.c_str());
    local.port = 0;
    host_ = enet_host_create(&local, 1, 1, 0, 0);
    if (host_ == nullptr) return;
    ENetAddress server{};
    enet_address_set_host(&server, "127.0.0.1");
    server.port = port;
    peer_ = enet_host_connect(host_, &server, 1, 0);
  }
  ~Link() {
    if (peer_ != nullptr && !lost_) enet_peer_reset(peer_);
    if (host_ != nullptr) enet_host_destroy(host_);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  bool connected() const { return connected_ && !lost_; }
  bool lost() const { return lost_; }
  std::uint64_t bytes_received() const { return bytes_received_; }
  int errors() const { return errors_; }
  int last_error_code() const { return last_error_code_; }

  void Send(const std::string& text) {
    if (!connected()) return;
    ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(peer_, 0, packet) != 0) enet_packet_destroy(packet);
  }
  void Flush() {
    if (host_ != nullptr) enet_host_flush(host_);
  }

  // One turn of the host: every event waiting (or the first within timeout_ms), each text
  // handed to on_text. Error replies are counted here for every caller.
  void Pump(int timeout_ms, const std::function<void(const std::string&)>& on_text = {}) {
    if (host_ == nullptr) return;
    ENetEvent event;
    int result = enet_host_service(host_, &event, static_cast<enet_uint32>(timeout_ms));
    while (result > 0) {
      Handle(event, on_text);
      result = enet_host_check_events(host_, &event);
    }
  }

  bool WaitConnected(Clock::time_point deadline) {
    while (!connected_ && !lost_ && Clock::now() < deadline) Pump(5);
    return connected();
  }

  // The next message of one type within the deadline; other messages are dropped.
  std::optional<json> WaitFor(const std::string& type, Clock::time_point deadline) {
    std::optional<json> found;
    while (!found && connected() && Clock::now() < deadline) {
      Pump(5, [&](const std::string& text) {
        json message = json::parse(text, nullptr, false);
        if (!found && message.is_object() && message.value("type", "") == type) found = std::move(message);
      });
    }
    return found;
  }

  // Connected and admitted as the account's player.
  bool Admit(const Account& account, Clock::time_point deadline) {
    if (!WaitConnected(deadline)) return false;
    Send(ConnectMessage(account));
    return WaitFor(wire::kConnected, deadline).has_value();
  }

 private:
  void Handle(const ENetEvent& event, const std::function<void(const std::string&)>& on_text) {
    switch (event.type) {
      case ENET_EVENT_TYPE_CONNECT:
        connected_ = true;
        break;
      case ENET_EVENT_TYPE_DISCONNECT:
        lost_ = true;
        break;
      case ENET_EVENT_TYPE_RECEIVE: {
        std::string text(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
        enet_packet_destroy(event.packet);
        bytes_received_ += text.size();
        NoteError(text);
        if (on_text) on_text(text);
        break;
      }
      case ENET_EVENT_TYPE_NONE:
        break;
    }
  }
  void NoteError(const std::string& text) {
    if (text.find("\"error\"") == std::string::npos) return;
    json message = json::parse(text, nullptr, false);
    if (!message.is_object() || message.value("type", "") != wire::kError) return;
    ++errors_;
    last_error_code_ = message.value("code", 0);
  }

  ENetHost* host_ = nullptr;
  ENetPeer* peer_ = nullptr;
  bool connected_ = false;
  bool lost_ = false;
  std::uint64_t bytes_received_ = 0;
  int errors_ = 0;
  int last_error_code_ = 0;
};

// Links of many players brought in together: connected, admitted, and optionally each
// sent one message after admission, waiting for a reply of one type.
struct Crowd {
  std::vector<Account> accounts;
  std::vector<std::unique_ptr<Link>> links;

  // Returns how many were admitted by the deadline.
  int Admit(std::uint16_t port, int first_address, Clock::time_point deadline) {
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      links.push_back(std::make_unique<Link>(PlayerAddress(first_address + static_cast<int>(i)), port));
    }
    std::vector<int> stage(links.size(), 0);
    int admitted = 0;
    while (admitted < static_cast<int>(links.size()) && Clock::now() < deadline) {
      for (std::size_t i = 0; i < links.size(); ++i) {
        Link& link = *links[i];
        link.Pump(0, [&](const std::string& text) {
          if (stage[i] == 1 && text.find("\"connected\"") != std::string::npos) {
            stage[i] = 2;
            ++admitted;
          }
        });
        if (stage[i] == 0 && link.connected()) {
          link.Send(ConnectMessage(accounts[i]));
          stage[i] = 1;
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return admitted;
  }

  // Every link sends its own message and waits for a reply naming `reply_type`.
  int Request(const std::function<std::string(std::size_t)>& message, const std::string& reply_type,
              Clock::time_point deadline) {
    std::vector<bool> done(links.size(), false);
    for (std::size_t i = 0; i < links.size(); ++i) links[i]->Send(message(i));
    const std::string needle = "\"" + reply_type + "\"";
    int replies = 0;
    while (replies < static_cast<int>(links.size()) && Clock::now() < deadline) {
      for (std::size_t i = 0; i < links.size(); ++i) {
        links[i]->Pump(0, [&](const std::string& text) {
          if (!done[i] && text.find(needle) != std::string::npos) {
            done[i] = true;
            ++replies;
          }
        });
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return replies;
  }

  void PumpAll() {
    for (auto& link : links) link->Pump(0);
  }
  int StillConnected() const {
    int count = 0;
    for (const auto& link : links) count += link->connected() ? 1 : 0;
    return count;
  }
};

// A thread that keeps servicing links (acknowledging, answering ENet's pings) so the relay
// keeps them while a case runs.
class KeepAlive {
 public:
  explicit KeepAlive(std::function<void()> turn)
      : turn_(std::move(turn)), thread_([this] {
          while (!stop_) {
            turn_();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
        }) {}
  ~KeepAlive() { Stop(); }
  KeepAlive(const KeepAlive&) = delete;
  KeepAlive& operator=(const KeepAlive&) = delete;
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::function<void()> turn_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace dustup::bench
