// Several clients at once against an in-process chat: the input is a script of packets,
// each from one of a few connections, with connections opening and closing between them
// and the clock moving. Whatever the clients say, the chat must not crash, must send only
// what its clients can read, must name senders as the directory does, must deliver a
// channel's messages only to its listeners and a private message only to its two ends,
// must send nothing to a connection once it closed it, and must not keep channels nobody
// uses.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "fuzz/fuzz_check.h"
#include "fuzz/script_reader.h"
#include "protocol/chat/chat_wire.h"
#include "services/chat/chat_core.h"

namespace {

using dustup::fuzz::Require;
using dustup::fuzz::ScriptReader;
namespace chat = dustup::services::chat;
namespace wire = dustup::protocol::chat;

constexpr std::size_t kClients = 4;

const std::map<std::string, std::string>& Tokens() {
  static const std::map<std::string, std::string> tokens{{"P1", "t1"}, {"P2", "t2"}, {"P3", "t3"}};
  return tokens;
}
const std::map<std::string, std::string>& Names() {
  static const std::map<std::string, std::string> names{{"P1", "Annabel"}, {"P2", "Barnaby"}};
  return names;
}

// Packets a real client sends, so the fuzzer gets past the hello quickly and spends its
// time on what follows.
const std::array<std::string, 12>& KnownPackets() {
  static const std::array<std::string, 12> packets{
      wire::Hello("P1", "t1", "dustup-chat", "v1.0"),
      wire::Hello("P2", "t2", "dustup-chat", "v1.0"),
      wire::Hello("P3", "t3", "dustup-chat", "v1.0"),
      wire::Subscribe({"PublicLobby"}),
      wire::Subscribe({"a", "b", "c", "d", "e", "f", "g", "h"}),
      wire::Unsubscribe({"PublicLobby"}),
      wire::Publish("PublicLobby", "hello"),
      wire::Publish("a", std::string(wire::Limits::kMaxMessageBytes, '\x01')),
      wire::PrivateTo("P2", "psst"),
      wire::PrivateTo("P1", "hi"),
      wire::Status(2, "away"),
      wire::Status(1, ""),
  };
  return packets;
}

// What one connection was told, as far as the properties need it.
struct Client {
  bool open = false;
  bool closedByChat = false;
  bool refused = false;
  std::string player;
  std::set<std::string> channels;
};

bool KnownSender(const std::string& sender) {
  for (const auto& [id, name] : Names()) {
    if (sender == name) return true;
  }
  // A player without a display name is named by its id.
  return Tokens().count(sender) == 1 && Names().count(sender) == 0;
}

// Channels someone spoke in: the only ones that may outlive their listeners.
std::set<std::string>& Spoken() {
  static std::set<std::string> spoken;
  return spoken;
}

void CheckMessages(const Client& client, const wire::ServerMessage& m) {
  Require(client.channels.count(m.channel) == 1, "channel messages reach only its listeners");
  Spoken().insert(m.channel);
  for (const std::string& sender : m.senders) Require(KnownSender(sender), "a sender is named by the directory");
}

void CheckPrivate(const Client& client, const wire::ServerMessage& m) {
  Require(!client.player.empty(), "a private message reaches only an admitted player");
  const std::string& c = m.channel;
  const std::string& p = client.player;
  const bool from = c.compare(0, p.size() + 1, p + ":") == 0;
  const bool to = c.size() > p.size() && c.compare(c.size() - p.size() - 1, p.size() + 1, ":" + p) == 0;
  Require(from || to, "a private message reaches only its sender and its receiver");
  Require(KnownSender(m.sender), "a private sender is named by the directory");
}

// Checks one packet the chat sent to `client` and keeps what it told.
void Heard(Client& client, const std::string& packet) {
  Require(client.open && !client.closedByChat, "nothing is sent to a connection the chat closed");
  Require(!client.refused, "nothing follows a refusal");
  Require(packet.size() <= wire::Limits::kMaxServerPacketBytes, "a packet fits the client's bound");
  std::string problem;
  auto m = wire::ReadServerMessage(packet, &problem);
  Require(m.has_value(), "the client reads every packet the chat sends");
  if (m->op == wire::op::kWelcome) {
    Require(client.player.empty(), "one welcome per connection");
    Require(Tokens().count(m->user) == 1, "only a player with its token is welcomed");
    client.player = m->user;
  } else if (m->op == wire::op::kSubscribed) {
    for (std::size_t i = 0; i < m->channels.size() && i < m->results.size(); ++i) {
      if (m->results[i]) client.channels.insert(m->channels[i]);
    }
  } else if (m->op == wire::op::kUnsubscribed) {
    for (const std::string& channel : m->channels) client.channels.erase(channel);
  } else if (m->op == wire::op::kMessages) {
    CheckMessages(client, *m);
  } else if (m->op == wire::op::kPrivate) {
    CheckPrivate(client, *m);
  } else if (m->op == wire::op::kRefused) {
    client.refused = true;
  }
}

chat::ChatOptions Options() {
  chat::ChatOptions options;
  options.history_length = 6;
  options.max_clients = 3;  // one connection too many is refused
  options.max_channels_per_client = 4;
  options.max_channels = 6;
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptReader input(data, size);
  Spoken().clear();
  std::array<Client, kClients> clients;
  chat::ChatDirectory directory;
  directory.verify = [](const std::string& player, const std::string& token) {
    auto it = Tokens().find(player);
    return it != Tokens().end() && it->second == token;
  };
  directory.display_name = [](const std::string& player) {
    auto it = Names().find(player);
    return it == Names().end() ? std::string() : it->second;
  };
  auto send = [&clients](chat::ConnectionId id, std::string packet) {
    Require(id < kClients, "the chat sends only to connections it was given");
    Heard(clients[id], packet);
  };
  auto close = [&clients](chat::ConnectionId id) {
    Require(id < kClients && clients[id].open, "the chat closes only open connections");
    clients[id].closedByChat = true;
  };
  chat::ChatCore core(Options(), directory, send, close);
  double now = 0.0;

  while (!input.done()) {
    const std::size_t id = input.Choice(kClients);
    Client& client = clients[id];
    const std::size_t action = input.Choice(8);
    if (!client.open || client.closedByChat) {
      // The transport ends a connection the chat closed, then a new one may take the slot.
      if (client.open) core.Closed(id);
      client = Client{};
      client.open = true;
      core.Open(id);
      continue;
    }
    if (action == 0) {
      core.Closed(id);
      client = Client{};
    } else if (action == 1) {
      now += static_cast<double>(input.Choice(256)) * 0.1;
    } else if (action <= 5) {
      core.Receive(id, KnownPackets()[input.Choice(KnownPackets().size())], now);
    } else {
      core.Receive(id, input.Text(wire::Limits::kMaxPacketBytes + 64), now);
    }
    Require(core.ChannelCount() <= Options().max_channels, "the chat holds a bounded number of channels");
  }
  std::size_t admitted = 0;
  for (const Client& client : clients) admitted += client.open && !client.closedByChat && !client.player.empty();
  Require(core.AdmittedCount() == admitted, "the chat admits exactly the connections it welcomed");
  for (const char* channel : {"PublicLobby", "a", "h"}) {
    Require(core.HistorySize(channel) <= Options().history_length, "a channel keeps a bounded history");
  }
  for (std::size_t id = 0; id < kClients; ++id) {
    if (clients[id].open) core.Closed(id);
  }
  Require(core.AdmittedCount() == 0, "nobody is admitted once every connection closed");
  Require(core.ChannelCount() <= Spoken().size(), "only channels with history outlive their listeners");
  return 0;
}
