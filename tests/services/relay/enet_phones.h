#pragma once

#include <enet/enet.h>

#include <chrono>
#include <functional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dustup::services::relay::testing {

// One UDP socket of a client as the relay sees it from outside: an ENet host that may
// open several connections to the relay, as a phone (one) or a hog (many) would.
class ClientSocket {
 public:
  struct Link {
    ENetPeer* peer = nullptr;
    bool connected = false;
    bool disconnected = false;
    std::uint32_t disconnect_data = 0;
    std::vector<nlohmann::json> received;
    std::vector<std::string> packets;  // the same, as they came off the wire

    // The messages of one type received so far.
    std::vector<nlohmann::json> Of(const std::string& type) const {
      std::vector<nlohmann::json> out;
      for (const auto& m : received) {
        if (m.value("type", "") == type) out.push_back(m);
      }
      return out;
    }
  };

  // `local` is the address the socket sends from: loopback has all of 127.0.0.0/8, so a
  // test can play clients from different addresses.
  explicit ClientSocket(std::size_t connections, const std::string& local = "127.0.0.1") {
    ENetAddress address{};
    enet_address_set_host(&address, local.c_str());
    address.port = 0;
    host_ = enet_host_create(&address, connections, 1, 0, 0);
  }
  ~ClientSocket() {
    if (host_ != nullptr) enet_host_destroy(host_);
  }
  ClientSocket(const ClientSocket&) = delete;
  ClientSocket& operator=(const ClientSocket&) = delete;

  bool ok() const { return host_ != nullptr; }

  Link& Connect(std::uint16_t port) {
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    auto& link = *links_.emplace_back(std::make_unique<Link>());
    link.peer = enet_host_connect(host_, &address, 1, 0);
    if (link.peer != nullptr) link.peer->data = &link;
    return link;
  }

  void Send(Link& link, const std::string& text) {
    ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
    if (enet_peer_send(link.peer, 0, packet) != 0) enet_packet_destroy(packet);
  }
  void Send(Link& link, const nlohmann::json& message) { Send(link, message.dump()); }
  void Flush() { enet_host_flush(host_); }

  // Takes in what arrived within `wait_ms`.
  void Service(int wait_ms = 1) {
    ENetEvent event;
    int got = enet_host_service(host_, &event, static_cast<enet_uint32>(wait_ms));
    while (got > 0) {
      auto* link = static_cast<Link*>(event.peer->data);
      if (link != nullptr) Take(*link, event);
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      got = enet_host_check_events(host_, &event);
    }
  }

  std::vector<std::unique_ptr<Link>>& links() { return links_; }

 private:
  static void Take(Link& link, const ENetEvent& event) {
    if (event.type == ENET_EVENT_TYPE_CONNECT) link.connected = true;
    if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
      link.disconnected = true;
      link.disconnect_data = event.data;
      link.peer->data = nullptr;
    }
    if (event.type != ENET_EVENT_TYPE_RECEIVE) return;
    std::string text(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
    link.received.push_back(nlohmann::json::parse(text, nullptr, false));
    link.packets.push_back(std::move(text));
  }

  ENetHost* host_ = nullptr;
  std::vector<std::unique_ptr<Link>> links_;
};

// Services every socket until `done` holds; false when it never did within a bound of
// turns (seconds on a quiet loopback, well past what a pass takes).
inline bool ServiceUntil(const std::vector<ClientSocket*>& sockets, const std::function<bool()>& done,
                         int turns = 5000) {
  for (int turn = 0; turn < turns; ++turn) {
    for (ClientSocket* socket : sockets) socket->Service(0);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace dustup::services::relay::testing
