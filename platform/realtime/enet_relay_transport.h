#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "platform/realtime/relay_transport.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace dustup::platform {

struct EnetTransportOptions {
  int connect_timeout_ms = 5000;
  // How long one turn of the network thread waits for traffic.
  int service_timeout_ms = 2;
  std::size_t max_packet_bytes = 256 * 1024;
  // The clock estimate is refined by pings: a few quickly at the start, then now and then.
  int quick_pings = 5;
  int quick_ping_period_ms = 200;
  int ping_period_ms = 5000;
};

// The relay over the network: ENet on UDP, one reliable ordered channel, one JSON message
// per packet, sealed (protocol/sealing/sealed_frame.h) when the handlers bring a session
// key. A thread of its own services the connection; sends are queued for it. The
// shared clock is estimated from pings: the relay's time plus half the round trip, taken
// from the quickest round trip seen so far.
class EnetRelayTransport final : public RelayTransport {
 public:
  EnetRelayTransport(std::string host, std::uint16_t port, EnetTransportOptions options = {});
  ~EnetRelayTransport() override;

  void Open(Handlers handlers) override;
  void Send(const nlohmann::json& message) override;
  void Close() override;
  std::int64_t ServerMillis() const override;

 private:
  struct Link;
  void Run(Handlers handlers);
  bool Turn(Link& link, Handlers& handlers);
  // The link can carry the client's messages: connected, and keyed when it seals.
  void Opened(Link& link, Handlers& handlers);
  void Arrived(Link& link, Handlers& handlers, const std::string& packet);
  void Flush(Link& link, const Handlers& handlers);
  void Ping(Link& link);
  void TakeSample(std::int64_t client_time, std::int64_t server_time);
  void Finish(Link& link, const Handlers& handlers);
  static std::int64_t LocalMillis();

  std::string host_name_;
  std::uint16_t port_;
  EnetTransportOptions options_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex queue_mutex_;
  std::deque<std::string> queue_;
  std::atomic<std::int64_t> offset_{0};
  std::atomic<std::int64_t> best_rtt_{-1};
};

}  // namespace dustup::platform
