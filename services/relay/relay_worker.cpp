#include "services/relay/relay_worker.h"

#include <enet/enet.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <utility>

#include "protocol/sealing/sealed_frame.h"
#include "services/log/structured_log.h"
#include "services/relay/quiet_log.h"
#include "services/relay/relay_protocol.h"
#include "services/relay/reply_kind.h"

namespace dustup::services::relay {
namespace {

constexpr enet_uint8 kChannel = 0;
constexpr int kGoodbyeTurns = 50;
// The data of a disconnect the relay started, so a client can tell it from a lost link.
constexpr enet_uint32 kClosedByRelay = 1;
// How often connections that never asked for admission are looked for.
constexpr std::chrono::milliseconds kSweepPeriod{250};
// A turn that handled this many events is busy enough: the next starts at once.
constexpr int kBusyTurn = 64;
// The peers of a host at which a light turn pauses for the whole turn period.
constexpr std::int64_t kFullHost = 4000;
// A link the relay is ending is given this long to take its last words, in ms, so a
// client that never acknowledges cannot hold a slot for ENet's usual half a minute.
constexpr enet_uint32 kClosingTimeoutMin = 500;
constexpr enet_uint32 kClosingTimeoutMax = 1500;
// Refusals at the door are logged at most in a burst of this many, then a few a second.
constexpr double kRefusalLineBurst = 20;
constexpr double kRefusalLinesPerSecond = 5;

std::string AddressText(std::uint32_t host) {
  char text[64] = {};
  ENetAddress address{};
  address.host = host;
  if (enet_address_get_host_ip(&address, text, sizeof text) != 0) return "?";
  return text;
}

// The token an admission carries: a "connect" with "auth": {"token": ...}.
std::optional<std::string> ConnectToken(std::string_view plain) {
  constexpr int kConnectDepth = 4;
  std::optional<nlohmann::json> message = protocol::relay::ParseObject(plain, kConnectDepth);
  if (!message) return std::nullopt;
  auto type = message->find("type");
  auto auth = message->find("auth");
  if (type == message->end() || *type != wire::kConnect || auth == message->end() || !auth->is_object()) {
    return std::nullopt;
  }
  auto token = auth->find("token");
  if (token == auth->end() || !token->is_string()) return std::nullopt;
  return token->get<std::string>();
}

void EndSoon(ENetPeer* peer) {
  enet_peer_timeout(peer, 1, kClosingTimeoutMin, kClosingTimeoutMax);
  enet_peer_disconnect_later(peer, kClosedByRelay);
}

}  // namespace

RelayWorker::RelayWorker(RelayCore& core, ConnectionQuota& quota, ENetHost* host, Settings settings)
    : core_(core),
      quota_(quota),
      host_(host),
      settings_(std::move(settings)),
      wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)),
      refusal_lines_(kRefusalLineBurst, kRefusalLinesPerSecond, core.NowMillis()) {
  quota_host_ = quota_.AddHost([this](std::uint64_t ticket) { Post({0, {}, false, ticket}); });
}

RelayWorker::~RelayWorker() {
  RequestStop();
  Join();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void RelayWorker::Start() {
  stop_ = false;
  thread_ = std::thread([this] { Run(); });
}

void RelayWorker::Join() {
  if (thread_.joinable()) thread_.join();
}

void RelayWorker::Log(const std::string& line) const {
  if (settings_.log) {
    settings_.log(line);
  } else {
    std::cerr << line << '\n';
  }
}

void RelayWorker::LogRefusal(const std::string& line) {
  if (!refusal_lines_.Take(core_.NowMillis())) return;
  std::uint64_t held = refusal_lines_.TakeHeldBack();
  Log(held == 0 ? line : line + " unlogged_before=" + std::to_string(held));
}

void RelayWorker::Post(Outgoing outgoing) {
  {
    std::lock_guard<std::mutex> lock(mailbox_mutex_);
    mailbox_.push_back(std::move(outgoing));
  }
  // A host waiting for traffic is woken: the other player of a room must not wait for
  // this host's next turn to hear a call.
  if (waiting_.exchange(false) && wake_fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_fd_, &one, sizeof one);
  }
}

bool RelayWorker::MailboxEmpty() {
  std::lock_guard<std::mutex> lock(mailbox_mutex_);
  return mailbox_.empty();
}

void RelayWorker::WaitForTraffic() {
  waiting_ = true;
  // Posted between the last flush and now: no waiting, and no wake needed.
  if (!MailboxEmpty() || wake_fd_ < 0) {
    waiting_ = false;
    return;
  }
  pollfd watched[2] = {{host_->socket, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  poll(watched, 2, settings_.service_timeout_ms);
  waiting_ = false;
  if ((watched[1].revents & POLLIN) != 0) {
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t got = read(wake_fd_, &count, sizeof count);
  }
}

void RelayWorker::Run() {
  // Named, so an operator's thread view tells the relay's hosts apart.
  pthread_setname_np(pthread_self(), settings_.thread_name.c_str());
  next_sweep_ = std::chrono::steady_clock::now();
  while (!stop_) Turn();
  ShutDown();
}

void RelayWorker::Turn() {
  const auto start = std::chrono::steady_clock::now();
  if (settings_.sweeps && start >= next_sweep_) {
    core_.Sweep();
    next_sweep_ = start + kSweepPeriod;
  }
  if (Flush()) enet_host_flush(host_);
  WaitForTraffic();
  ENetEvent event;
  int handled = 0;
  int got = enet_host_service(host_, &event, 0);
  while (got > 0) {
    Handle(event);
    ++handled;
    got = enet_host_check_events(host_, &event);
  }
  // Answers go out now; the walk over the peers this costs is shared by the whole batch.
  if (Flush()) enet_host_flush(host_);
  if (handled >= kBusyTurn) return;
  // The pause is worth its latency only where a walk costs something: it grows with the
  // peers this host serves, up to the whole period at a full host.
  const auto pause = static_cast<std::int64_t>(settings_.network.turn_period_us) *
                     static_cast<std::int64_t>(peers_.size()) / kFullHost;
  if (pause > 0) std::this_thread::sleep_until(start + std::chrono::microseconds(std::min<std::int64_t>(pause, settings_.network.turn_period_us)));
}

void RelayWorker::Handle(const ENetEvent& event) {
  switch (event.type) {
    case ENET_EVENT_TYPE_CONNECT:
      Accept(event.peer);
      break;
    case ENET_EVENT_TYPE_RECEIVE: {
      auto* state = static_cast<PeerState*>(event.peer->data);
      if (state != nullptr && !state->closing) Receive(*state, *event.packet);
      enet_packet_destroy(event.packet);
      break;
    }
    case ENET_EVENT_TYPE_DISCONNECT:
      Forget(event.peer);
      break;
    case ENET_EVENT_TYPE_NONE:
      break;
  }
}

void RelayWorker::Refuse(ENetPeer* peer, const std::string& reason) {
  peer->data = nullptr;
  const std::string text = Dump({{"type", wire::kError},
                                 {"op", wire::kConnect},
                                 {"code", static_cast<int>(ErrorCode::ServerFull)},
                                 {"message", std::string(ErrorText(ErrorCode::ServerFull)) + ": " + reason}});
  ENetPacket* packet = enet_packet_create(text.data(), text.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet != nullptr && enet_peer_send(peer, kChannel, packet) != 0) enet_packet_destroy(packet);
  EndSoon(peer);
  LogRefusal(StructuredLine("refused", {{"service", "relay"},
                                        {"address", AddressText(peer->address.host)},
                                        {"code", std::to_string(static_cast<int>(ErrorCode::ServerFull))},
                                        {"reason", reason}}));
}

void RelayWorker::Accept(ENetPeer* peer) {
  if (peers_.size() >= settings_.network.peers_per_worker) {
    return Refuse(peer, VerdictText(ConnectionQuota::Verdict::ServerFull));
  }
  const ConnectionQuota::Entry entry = quota_.Enter(peer->address.host, peer->address.port, quota_host_);
  if (entry.verdict != ConnectionQuota::Verdict::Accepted) return Refuse(peer, VerdictText(entry.verdict));

  auto record = std::make_shared<LinkRecord>();
  record->worker = this;
  PeerLink link;
  link.send = [record](const std::string& text) {
    if (IsErrorReply(text)) ++record->errors;
    record->worker->Post({record->id.load(), text, false, 0});
  };
  link.close = [record] { record->worker->Post({record->id.load(), {}, true, 0}); };
  const ConnectionId id = core_.Open(std::move(link));
  record->id = id;

  auto state = std::make_unique<PeerState>();
  state->peer = peer;
  state->id = id;
  state->address = peer->address.host;
  state->port = peer->address.port;
  state->ticket = entry.ticket;
  tickets_[entry.ticket] = id;
  state->complaints = ComplaintBudget(settings_.network.complaint_burst,
                                      settings_.network.complaints_per_second, core_.NowMillis());
  state->link = std::move(record);
  peer->data = state.get();
  if (settings_.keyring != nullptr) {
    state->seal = std::make_unique<enet::SealedPeer>(protocol::sealing::Service::Relay, *settings_.keyring);
    const std::string hello = state->seal->Hello();
    ENetPacket* packet = enet_packet_create(hello.data(), hello.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet != nullptr && enet_peer_send(peer, kChannel, packet) != 0) enet_packet_destroy(packet);
  }
  if (settings_.network.ping_interval_ms > 0) {
    enet_peer_ping_interval(peer, static_cast<enet_uint32>(settings_.network.ping_interval_ms));
  }
  peers_.emplace(id, std::move(state));
  live_ = peers_.size();
}

void RelayWorker::Receive(PeerState& state, const ENetPacket& packet) {
  std::string_view text(reinterpret_cast<const char*>(packet.data), packet.dataLength);
  std::string opened;
  if (state.seal) {
    if (const char* why = state.seal->Open(text, opened, ConnectToken)) return RefuseUnopened(state, why);
    text = opened;
  }
  const std::int64_t now = core_.NowMillis();
  const std::uint32_t errors_before = state.link->errors.load();
  {
    QuietScope quiet(state.complaints.Spent(now));
    core_.SetLinkDelay(state.id, static_cast<std::int64_t>(state.peer->roundTripTime / 2));
    core_.Receive(state.id, text);
  }
  const std::uint32_t refusals = state.link->errors.load() - errors_before;
  if (refusals == 0) {
    state.junk_streak = 0;
    return;
  }
  // Decided here, as the packet is handled, not when its reply leaves: a whole batch of
  // junk may come in before the next reply goes out.
  if (!state.complaints.Take(now)) state.held_replies += refusals;
  if (++state.junk_streak >= settings_.network.max_junk_streak) {
    Drop(state, "nothing but refused packets (" + std::to_string(state.junk_streak) + " in a row)",
         Leaving::AfterWhatIsQueued);
  }
}

void RelayWorker::RefuseUnopened(PeerState& state, const char* why) {
  ++seal_refusals_;
  if (state.complaints.Take(core_.NowMillis())) {
    Log(StructuredLine("unopened", {{"service", "relay"},
                                    {"connection", std::to_string(state.id)},
                                    {"address", AddressText(state.address)},
                                    {"reason", why}}));
  }
  if (++state.junk_streak >= settings_.network.max_junk_streak) {
    Drop(state, "nothing but packets that do not open (" + std::to_string(state.junk_streak) + " in a row)",
         Leaving::Now);
  }
}

void RelayWorker::Forget(ENetPeer* peer) {
  auto* state = static_cast<PeerState*>(peer->data);
  peer->data = nullptr;
  if (state == nullptr) return;
  const ConnectionId id = state->id;
  core_.Close(id);
  quota_.Leave(state->ticket);
  tickets_.erase(state->ticket);
  peers_.erase(id);
  live_ = peers_.size();
}

void RelayWorker::Evict(std::uint64_t ticket) {
  auto found = tickets_.find(ticket);
  if (found == tickets_.end()) return;
  auto it = peers_.find(found->second);
  tickets_.erase(found);
  if (it == peers_.end()) return;
  PeerState& state = *it->second;
  // Reset, not a goodbye: a client that never asked for admission may never acknowledge
  // one either, and its slot is wanted now.
  core_.Close(state.id);
  state.peer->data = nullptr;
  enet_peer_reset(state.peer);
  peers_.erase(it);
  live_ = peers_.size();
}

void RelayWorker::Drop(PeerState& state, const std::string& reason, Leaving leaving) {
  if (state.closing) return;
  // What the core already said to it (the replies that explain the drop) goes first.
  if (leaving == Leaving::AfterWhatIsQueued) Flush();
  state.closing = true;
  Log(StructuredLine("dropped", {{"service", "relay"},
                                 {"connection", std::to_string(state.id)},
                                 {"address", AddressText(state.address)},
                                 {"reason", reason}}));
  if (leaving == Leaving::Now) {
    // ENet lets go of everything still queued for it now, not when it is acknowledged.
    enet_peer_timeout(state.peer, 1, kClosingTimeoutMin, kClosingTimeoutMax);
    enet_peer_disconnect(state.peer, kClosedByRelay);
  } else {
    EndSoon(state.peer);
  }
  core_.Close(state.id);
}

bool RelayWorker::Flush() {
  std::deque<Outgoing> batch;
  {
    std::lock_guard<std::mutex> lock(mailbox_mutex_);
    batch.swap(mailbox_);
  }
  for (Outgoing& out : batch) {
    if (out.evict != 0) {
      Evict(out.evict);
      continue;
    }
    auto it = peers_.find(out.id);
    if (it == peers_.end() || it->second->closing) continue;
    PeerState& state = *it->second;
    if (out.close) {
      state.closing = true;
      EndSoon(state.peer);
    } else {
      Deliver(state, out.text);
    }
  }
  return !batch.empty();
}

void RelayWorker::Deliver(PeerState& state, const std::string& text) {
  if (state.held_replies > 0 && IsErrorReply(text)) {
    --state.held_replies;
    return;
  }
  if (state.pending && IsAdmission(text)) {
    state.pending = false;
    quota_.Admitted(state.ticket);
    tickets_.erase(state.ticket);
  }
  // Sealed once the phone has shown it holds the key; before that only refusals go out,
  // which carry nothing of its own.
  const std::string sealed = state.seal && state.seal->Keyed() ? state.seal->Seal(text) : std::string();
  const std::string& wire_text = sealed.empty() ? text : sealed;
  const RelayNetworkOptions& network = settings_.network;
  if (state.queued_bytes + wire_text.size() > network.max_queued_bytes ||
      state.queued_messages + 1 > network.max_queued_messages) {
    return Drop(state, "it does not take what is sent to it (" + std::to_string(state.queued_messages) +
                           " messages, " + std::to_string(state.queued_bytes) + " bytes waiting)",
                Leaving::Now);
  }
  ENetPacket* packet = enet_packet_create(wire_text.data(), wire_text.size(), ENET_PACKET_FLAG_RELIABLE);
  if (packet == nullptr) return Drop(state, "out of memory for its packets", Leaving::Now);
  state.queued_bytes += wire_text.size();
  ++state.queued_messages;
  packet->userData = &state;
  packet->freeCallback = &RelayWorker::Released;
  if (enet_peer_send(state.peer, kChannel, packet) != 0) {
    enet_packet_destroy(packet);
    Log("relay server: could not send a " + std::to_string(text.size()) + "-byte message to a phone at " +
        AddressText(state.peer->address.host));
  }
}

// ENet frees a packet once the phone has acknowledged it, or when the link is reset; the
// state outlives its packets, since it is forgotten only after ENet reset the peer.
void RelayWorker::Released(ENetPacket* packet) {
  auto* state = static_cast<PeerState*>(packet->userData);
  if (state == nullptr) return;
  state->queued_bytes -= packet->dataLength;
  --state->queued_messages;
}

void RelayWorker::ShutDown() {
  Flush();
  for (auto& [id, state] : peers_) {
    if (!state->closing) enet_peer_disconnect_later(state->peer, kClosedByRelay);
  }
  ENetEvent event;
  for (int turn = 0; turn < kGoodbyeTurns && !peers_.empty(); ++turn) {
    if (enet_host_service(host_, &event, 1) > 0) Handle(event);
  }
  for (auto& [id, state] : peers_) {
    core_.Close(id);
    quota_.Leave(state->ticket);
    state->peer->data = nullptr;
    enet_peer_reset(state->peer);
  }
  peers_.clear();
  tickets_.clear();
  live_ = 0;
  enet_host_flush(host_);
  enet_host_destroy(host_);
  host_ = nullptr;
}

}  // namespace dustup::services::relay
