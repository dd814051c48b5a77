#include "platform/realtime/enet_relay_transport.h"

#include <enet/enet.h>

#include <chrono>
#include <limits>
#include <memory>
#include <optional>

#include "protocol/relay/wire.h"
#include "protocol/sealing/sealed_channel.h"

namespace dustup::platform {
namespace {

namespace relay = protocol::relay;
namespace sealing = protocol::sealing;

constexpr enet_uint8 kChannel = 0;
constexpr enet_uint32 kClosedByRelay = 1;
constexpr int kGoodbyeTurns = 25;
constexpr int kMaxJsonDepth = 24;
constexpr std::int64_t kMaxTime = std::numeric_limits<std::int64_t>::max();

bool IsPong(const nlohmann::json& message) {
  auto type = message.find("type");
  return type != message.end() && type->is_string() && *type == relay::wire::kPong;
}

bool IsError(const nlohmann::json& message) {
  auto type = message.find("type");
  return type != message.end() && type->is_string() && *type == relay::wire::kError;
}

}  // namespace

struct EnetRelayTransport::Link {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  bool connected = false;
  // With a session key, nothing is sent before the relay's hello and everything after it
  // is sealed; `channel` is made from the hello.
  std::optional<sealing::SessionKey> key;
  std::unique_ptr<sealing::SealedChannel> channel;
  bool Ready() const { return connected && (!key || channel != nullptr); }
  std::int64_t started = 0;
  std::int64_t next_ping = 0;
  int pings = 0;
};

EnetRelayTransport::EnetRelayTransport(std::string host, std::uint16_t port,
                                       EnetTransportOptions options)
    : host_name_(std::move(host)), port_(port), options_(options) {
  enet_initialize();
}

EnetRelayTransport::~EnetRelayTransport() {
  // The thread must be joined before ENet is shut down, because it uses ENet until it ends.
  Close();
  enet_deinitialize();
}

// A steady clock does not jump when the device's time is changed, so round trips stay meaningful.
std::int64_t EnetRelayTransport::LocalMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void EnetRelayTransport::Open(Handlers handlers) {
  // Joins any earlier thread first: assigning over a joinable std::thread would terminate the
  // program. The clock sample is then reset for the new connection.
  Close();
  stop_ = false;
  best_rtt_ = -1;
  offset_ = 0;
  thread_ = std::thread([this, handlers = std::move(handlers)]() mutable { Run(std::move(handlers)); });
}

void EnetRelayTransport::Send(const nlohmann::json& message) {
  std::lock_guard<std::mutex> lock(queue_mutex_);
  queue_.push_back(relay::Dump(message));
}

void EnetRelayTransport::Close() {
  // Must not be called from a handler, since handlers run on the very thread joined here. The
  // queue is cleared after the join so that Finish can still send it.
  if (!thread_.joinable()) return;
  stop_ = true;
  thread_.join();
  std::lock_guard<std::mutex> lock(queue_mutex_);
  queue_.clear();
}

std::int64_t EnetRelayTransport::ServerMillis() const {
  // Zero means no pong has been measured yet.
  if (best_rtt_.load() < 0) return 0;
  return LocalMillis() + offset_.load();
}

void EnetRelayTransport::Run(Handlers handlers) {
  Link link;
  link.started = LocalMillis();
  if (!handlers.session_key.empty()) {
    link.key = sealing::ReadSessionKey(handlers.session_key);
    if (!link.key) {
      if (handlers.log) handlers.log("Realtime: the session key is unreadable; not connecting");
      if (handlers.closed) handlers.closed(Closed::Unreachable);
      return;
    }
  }
  ENetAddress address{};
  link.host = enet_host_create(nullptr, 1, 1, 0, 0);
  if (link.host == nullptr || enet_address_set_host(&address, host_name_.c_str()) != 0) {
    if (link.host != nullptr) enet_host_destroy(link.host);
    if (handlers.closed) handlers.closed(Closed::Unreachable);
    return;
  }
  link.host->maximumPacketSize = options_.max_packet_bytes;
  address.port = port_;
  link.peer = enet_host_connect(link.host, &address, 1, 0);
  if (link.peer == nullptr) {
    enet_host_destroy(link.host);
    if (handlers.closed) handlers.closed(Closed::Unreachable);
    return;
  }
  while (!stop_) {
    if (!Turn(link, handlers)) {
      enet_host_destroy(link.host);
      return;
    }
  }
  Finish(link, handlers);
}

// One turn of the network thread; false when the connection is over.
bool EnetRelayTransport::Turn(Link& link, Handlers& handlers) {
  if (link.Ready()) {
    Flush(link, handlers);
    if (LocalMillis() >= link.next_ping) Ping(link);
  }
  ENetEvent event;
  int got = enet_host_service(link.host, &event, static_cast<enet_uint32>(options_.service_timeout_ms));
  while (got > 0) {
    if (event.type == ENET_EVENT_TYPE_CONNECT) {
      link.connected = true;
      link.started = LocalMillis();
      if (!link.key) Opened(link, handlers);
    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
      if (handlers.closed) {
        handlers.closed(!link.connected                ? Closed::Unreachable
                        : event.data == kClosedByRelay ? Closed::ByRelay
                                                       : Closed::Lost);
      }
      return false;
    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
      std::string packet(reinterpret_cast<const char*>(event.packet->data), event.packet->dataLength);
      enet_packet_destroy(event.packet);
      Arrived(link, handlers, packet);
    }
    got = enet_host_check_events(link.host, &event);
  }
  if (!link.Ready() && LocalMillis() - link.started > options_.connect_timeout_ms) {
    if (link.connected && handlers.log) {
      handlers.log("Realtime: the relay never said hello: it does not seal its traffic, and this phone "
                   "sends its token sealed or not at all");
    }
    enet_peer_reset(link.peer);
    if (handlers.closed) handlers.closed(Closed::Unreachable);
    return false;
  }
  return true;
}

void EnetRelayTransport::Opened(Link& link, Handlers& handlers) {
  if (handlers.opened) handlers.opened();
  // The admission leaves first, ahead of the first ping.
  Flush(link, handlers);
  Ping(link);
}

void EnetRelayTransport::Arrived(Link& link, Handlers& handlers, const std::string& packet) {
  std::string_view text = packet;
  std::string opened;
  if (link.key && link.channel == nullptr) {
    if (std::optional<sealing::Salt> salt = sealing::ReadHello(packet)) {
      link.channel = std::make_unique<sealing::SealedChannel>(sealing::SealedChannel::Side::Phone,
                                                              sealing::Service::Relay, *link.key, *salt);
      Opened(link, handlers);
      return;
    }
    // Before the hello the relay can only be turning us away (full), which it says in
    // clear; nothing else is believed.
    auto message = relay::ParseObject(text, kMaxJsonDepth);
    if (message && IsError(*message) && handlers.received) {
      handlers.received(std::move(*message));
    } else if (handlers.log) {
      handlers.log("Realtime: dropped a packet that came before the relay's hello");
    }
    return;
  }
  if (link.channel != nullptr) {
    const sealing::SealedChannel::Opened result = link.channel->Open(text, opened);
    if (result != sealing::SealedChannel::Opened::Ok) {
      if (handlers.log) handlers.log(std::string("Realtime: dropped a packet that did not open (") +
                                     sealing::OpenedText(result) + ")");
      return;
    }
    text = opened;
  }
  std::string problem;
  auto message = relay::ParseObject(text, kMaxJsonDepth, &problem);
  if (!message) {
    if (handlers.log) handlers.log("Realtime: dropped a malformed packet (" + problem + ")");
  } else if (IsPong(*message)) {
    relay::MessageReader pong(*message);
    std::int64_t client_time = pong.Int("client_time", 0, kMaxTime);
    std::int64_t server_time = pong.Int("server_time", 0, kMaxTime);
    if (pong.ok()) TakeSample(client_time, server_time);
  } else if (handlers.received) {
    handlers.received(std::move(*message));
  }
}

void EnetRelayTransport::Flush(Link& link, const Handlers& handlers) {
  std::deque<std::string> batch;
  {
    std::lock_guard<std::mutex> lock(queue_mutex_);
    batch.swap(queue_);
  }
  for (const std::string& plain : batch) {
    const std::string text = link.channel != nullptr ? link.channel->Seal(plain) : plain;
    ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
    bool sent = packet != nullptr && enet_peer_send(link.peer, kChannel, packet) == 0;
    if (!sent && packet != nullptr) enet_packet_destroy(packet);
    // A message the link would not take is lost: say so rather than wait for a reply.
    if (!sent && handlers.log) {
      handlers.log("Realtime: could not send a " + std::to_string(text.size()) + "-byte message");
    }
  }
  if (!batch.empty()) enet_host_flush(link.host);
}

void EnetRelayTransport::Ping(Link& link) {
  std::int64_t now = LocalMillis();
  std::string text = relay::Dump({{"type", relay::wire::kPing}, {"client_time", now}});
  if (link.channel != nullptr) text = link.channel->Seal(text);
  ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet != nullptr && enet_peer_send(link.peer, kChannel, packet) != 0) enet_packet_destroy(packet);
  ++link.pings;
  link.next_ping = now + (link.pings < options_.quick_pings ? options_.quick_ping_period_ms
                                                            : options_.ping_period_ms);
}

void EnetRelayTransport::TakeSample(std::int64_t client_time, std::int64_t server_time) {
  std::int64_t now = LocalMillis();
  std::int64_t rtt = now - client_time;
  if (rtt < 0) return;
  std::int64_t best = best_rtt_.load();
  // A shorter round trip leaves less room for error, so slower samples are ignored; an equal one
  // refreshes the offset.
  if (best >= 0 && rtt > best) return;
  // Assumes the reply took half the round trip. Sent at 1000, answered with 5000 and received at
  // 1080, the offset is 5000 + 40 - 1080 = 3960. It is stored before best_rtt_, whose non-negative
  // value tells ServerMillis that an offset is ready.
  offset_ = server_time + rtt / 2 - now;
  best_rtt_ = rtt;
}

void EnetRelayTransport::Finish(Link& link, const Handlers& handlers) {
  if (link.Ready()) {
    Flush(link, handlers);
    enet_peer_disconnect(link.peer, 0);
    ENetEvent event;
    for (int turn = 0; turn < kGoodbyeTurns; ++turn) {
      if (enet_host_service(link.host, &event, 2) <= 0) continue;
      if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
      if (event.type == ENET_EVENT_TYPE_DISCONNECT) break;
    }
  }
  enet_peer_reset(link.peer);
  enet_host_destroy(link.host);
}

}  // namespace dustup::platform
