/*
 * Reads and writes the chat protocol's packets, each one JSON object whose "op" field decides
 * which other fields it has. An incoming packet passes through ParsePacket, which checks size,
 * nesting and shape, and then through Fields, which checks each field's type and bounds; the
 * reader for the direction fills one message struct or returns nothing with a reason. The private
 * and status ops exist in both directions with different fields, so a packet must go to the reader
 * for its own side. The builders at the end produce the text and leave the limits to the receiver.
 */
#include "protocol/chat/chat_wire.h"

namespace dustup::protocol::chat {
namespace {

using nlohmann::json;

// Returns an object or nothing, and never throws for malformed text. The caller may pass a null
// problem.
std::optional<json> ParsePacket(std::string_view packet, std::size_t max_bytes, std::string* problem) {
  auto fail = [&](const char* why) -> std::optional<json> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  if (packet.size() > max_bytes) return fail("the packet is too large");
  int depth = 0;
  bool too_deep = false;
  // The callback gets the number of containers already open, hence the + 1: in {"a":[1]} the brace
  // arrives with 0 and counts as depth 1, the bracket as depth 2. Once the limit is passed it
  // rejects everything, so the rest is scanned but not kept. The final false turns syntax errors
  // into a discarded value instead of an exception.
  json parsed = json::parse(
      packet.begin(), packet.end(),
      [&](int d, json::parse_event_t event, json&) {
        if (event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) {
          depth = d + 1;
          too_deep = too_deep || depth > Limits::kMaxJsonDepth;
        }
        return !too_deep;
      },
      false);
  // Tested first because the callback's rejections also leave a discarded value, which the next
  // check would report as not being an object.
  if (too_deep) return fail("the packet nests too deeply");
  if (parsed.is_discarded() || !parsed.is_object()) return fail("the packet is not a JSON object");
  return parsed;
}

// Reads named fields of one object, remembering the first problem.
class Fields {
 public:
  // Keeps a reference to the object, which must outlive this reader. After a failure the getters
  // still return harmless empty values, so a caller can read all its fields and check ok() once at
  // the end.
  Fields(const json& object, std::string* problem) : object_(object), problem_(problem) {}

  // With required false only absence is forgiven; a value that isn't text or is too long still
  // fails. The limit counts bytes, not characters.
  std::string Text(const char* key, std::size_t max_bytes, bool required = true) {
    auto it = object_.find(key);
    if (it == object_.end()) {
      if (required) Fail(std::string("missing \"") + key + "\"");
      return {};
    }
    // The comma runs Fail first and then returns the empty string.
    if (!it->is_string()) return Fail(std::string("\"") + key + "\" is not text"), std::string();
    std::string value = it->get<std::string>();
    if (value.size() > max_bytes) return Fail(std::string("\"") + key + "\" is too long"), std::string();
    return value;
  }
  int Int(const char* key) {
    auto it = object_.find(key);
    if (it == object_.end() || !it->is_number_integer()) return Fail(std::string("\"") + key + "\" is not an integer"), 0;
    const auto value = it->get<std::int64_t>();
    // Checked while still 64 bits wide, so 3000000000 is refused instead of being changed by the
    // cast to int.
    if (value < -1000000 || value > 1000000) return Fail(std::string("\"") + key + "\" is out of range"), 0;
    return static_cast<int>(value);
  }
  // Never fails: a missing or non-boolean value reads as false.
  bool Flag(const char* key) {
    auto it = object_.find(key);
    return it != object_.end() && it->is_boolean() && it->get<bool>();
  }
  std::vector<std::string> Texts(const char* key, std::size_t max_count, std::size_t max_bytes) {
    std::vector<std::string> out;
    auto it = object_.find(key);
    if (it == object_.end() || !it->is_array()) return Fail(std::string("\"") + key + "\" is not a list"), out;
    if (it->size() > max_count) return Fail(std::string("\"") + key + "\" has too many entries"), out;
    for (const json& item : *it) {
      // The type test must come first, since get_ref throws on anything but a string; it measures
      // the text without copying it.
      if (!item.is_string() || item.get_ref<const std::string&>().size() > max_bytes) {
        Fail(std::string("\"") + key + "\" holds an entry that is not short text");
        return {};
      }
      out.push_back(item.get<std::string>());
    }
    return out;
  }
  // Lenient like Flag: no list gives an empty result, and an entry that isn't a boolean counts as
  // false. The length isn't compared with any other list.
  std::vector<bool> Flags(const char* key) {
    std::vector<bool> out;
    auto it = object_.find(key);
    if (it == object_.end() || !it->is_array()) return out;
    for (const json& item : *it) out.push_back(item.is_boolean() && item.get<bool>());
    return out;
  }
  bool ok() const { return ok_; }

 private:
  void Fail(const std::string& why) {
    // Only the first reason is kept, as later ones may just follow from it.
    if (ok_ && problem_) *problem_ = why;
    ok_ = false;
  }

  const json& object_;
  std::string* problem_;
  bool ok_ = true;
};

}  // namespace

std::optional<ClientMessage> ReadClientMessage(std::string_view packet, std::string* problem) {
  std::optional<json> parsed = ParsePacket(packet, Limits::kMaxPacketBytes, problem);
  if (!parsed) return std::nullopt;
  Fields f(*parsed, problem);
  ClientMessage m;
  // If this fails, op stays empty and no branch below matches; the f.ok() test on the last branch
  // then keeps "unknown op" from replacing the real reason.
  m.op = f.Text("op", Limits::kMaxNameBytes);
  if (m.op == op::kHello) {
    m.user = f.Text("user", Limits::kMaxNameBytes);
    m.token = f.Text("token", Limits::kMaxTokenBytes);
    m.app = f.Text("app", Limits::kMaxNameBytes);
    m.version = f.Text("version", Limits::kMaxNameBytes);
  } else if (m.op == op::kSubscribe || m.op == op::kUnsubscribe) {
    m.channels = f.Texts("channels", Limits::kMaxChannelsPerRequest, Limits::kMaxNameBytes);
  } else if (m.op == op::kPublish) {
    m.channel = f.Text("channel", Limits::kMaxNameBytes);
    m.message = f.Text("message", Limits::kMaxMessageBytes);
  } else if (m.op == op::kPrivate) {
    m.to = f.Text("to", Limits::kMaxNameBytes);
    m.message = f.Text("message", Limits::kMaxMessageBytes);
  } else if (m.op == op::kStatus) {
    m.status = f.Int("status");
    m.message = f.Text("message", Limits::kMaxMessageBytes, false);
  } else if (f.ok()) {
    if (problem) *problem = "unknown op \"" + m.op + "\"";
    return std::nullopt;
  }
  if (!f.ok()) return std::nullopt;
  return m;
}

std::optional<ServerMessage> ReadServerMessage(std::string_view packet, std::string* problem) {
  std::optional<json> parsed = ParsePacket(packet, Limits::kMaxServerPacketBytes, problem);
  if (!parsed) return std::nullopt;
  Fields f(*parsed, problem);
  ServerMessage m;
  m.op = f.Text("op", Limits::kMaxNameBytes);
  constexpr std::size_t kMaxEntries = 1000;
  if (m.op == op::kWelcome) {
    m.user = f.Text("user", Limits::kMaxNameBytes);
  } else if (m.op == op::kSubscribed || m.op == op::kUnsubscribed) {
    m.channels = f.Texts("channels", Limits::kMaxChannelsPerRequest, Limits::kMaxNameBytes);
    // May be shorter than channels or empty, as Unsubscribed sends no results; check the size
    // before indexing by channel.
    m.results = f.Flags("results");
  } else if (m.op == op::kMessages) {
    m.channel = f.Text("channel", Limits::kMaxNameBytes);
    m.senders = f.Texts("senders", kMaxEntries, Limits::kMaxNameBytes);
    m.messages = f.Texts("messages", kMaxEntries, Limits::kMaxMessageBytes);
    // Sender i belongs to message i, so unequal lists can't be paired. Asking f.ok() first keeps
    // the reason of a list that failed to read.
    if (f.ok() && m.senders.size() != m.messages.size()) {
      if (problem) *problem = "senders and messages differ in length";
      return std::nullopt;
    }
  } else if (m.op == op::kPrivate) {
    m.sender = f.Text("sender", Limits::kMaxNameBytes);
    m.message = f.Text("message", Limits::kMaxMessageBytes);
    // Leaves room for two full-length names and one byte more.
    m.channel = f.Text("channel", 2 * Limits::kMaxNameBytes + 1);
  } else if (m.op == op::kStatus) {
    m.user = f.Text("user", Limits::kMaxNameBytes);
    m.status = f.Int("status");
    m.gotMessage = f.Flag("gotMessage");
    m.message = f.Text("message", Limits::kMaxMessageBytes, false);
  } else if (m.op == op::kRefused) {
    // Stays a plain number, not checked against RefusalCode.
    m.code = f.Int("code");
    m.reason = f.Text("reason", Limits::kMaxMessageBytes, false);
  } else if (f.ok()) {
    if (problem) *problem = "unknown op \"" + m.op + "\"";
    return std::nullopt;
  }
  if (!f.ok()) return std::nullopt;
  return m;
}

namespace {
// Writes a single line and keeps UTF-8 as it is. Invalid UTF-8 in a name or message is replaced
// with U+FFFD; the library's default would throw.
std::string Dump(const json& message) { return message.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace

std::string Hello(const std::string& user, const std::string& token, const std::string& app,
                  const std::string& version) {
  // A braced list whose entries are all pairs starting with a string becomes a JSON object; the
  // other builders rely on this too.
  return Dump({{"op", op::kHello}, {"user", user}, {"token", token}, {"app", app}, {"version", version}});
}
std::string Subscribe(const std::vector<std::string>& channels) {
  return Dump({{"op", op::kSubscribe}, {"channels", channels}});
}
std::string Unsubscribe(const std::vector<std::string>& channels) {
  return Dump({{"op", op::kUnsubscribe}, {"channels", channels}});
}
std::string Publish(const std::string& channel, const std::string& message) {
  return Dump({{"op", op::kPublish}, {"channel", channel}, {"message", message}});
}
std::string PrivateTo(const std::string& to, const std::string& message) {
  return Dump({{"op", op::kPrivate}, {"to", to}, {"message", message}});
}
std::string Status(int status, const std::string& message) {
  // An empty message is still sent, though the reader would accept its absence.
  return Dump({{"op", op::kStatus}, {"status", status}, {"message", message}});
}
std::string Welcome(const std::string& user) { return Dump({{"op", op::kWelcome}, {"user", user}}); }
// Result i answers channel i, so both lists should have the same length and order.
std::string Subscribed(const std::vector<std::string>& channels, const std::vector<bool>& results) {
  return Dump({{"op", op::kSubscribed}, {"channels", channels}, {"results", results}});
}
std::string Unsubscribed(const std::vector<std::string>& channels) {
  return Dump({{"op", op::kUnsubscribed}, {"channels", channels}});
}
std::string Messages(const std::string& channel, const std::vector<std::string>& senders,
                     const std::vector<std::string>& messages) {
  return Dump({{"op", op::kMessages}, {"channel", channel}, {"senders", senders}, {"messages", messages}});
}
// Shares its op with PrivateTo, but names the sender and channel where that one names the
// recipient.
std::string PrivateFrom(const std::string& sender, const std::string& message, const std::string& channel) {
  return Dump({{"op", op::kPrivate}, {"sender", sender}, {"message", message}, {"channel", channel}});
}
std::string StatusOf(const std::string& user, int status, bool gotMessage, const std::string& message) {
  return Dump({{"op", op::kStatus}, {"user", user}, {"status", status}, {"gotMessage", gotMessage}, {"message", message}});
}
std::string Refused(RefusalCode code, const std::string& reason) {
  return Dump({{"op", op::kRefused}, {"code", static_cast<int>(code)}, {"reason", reason}});
}

}  // namespace dustup::protocol::chat
