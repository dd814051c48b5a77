// One relay packet as a hostile client would send it: the parser and every kind of field
// read a handler makes of it.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "protocol/relay/wire.h"

namespace {

using dustup::fuzz::Require;
using dustup::protocol::relay::MessageReader;

void ReadLikeAHandler(const nlohmann::json& message) {
  MessageReader reader(message);
  const std::string type = reader.String("type", 32);
  const std::string name = reader.String("name", 128, std::string());
  Require(name.size() <= 128, "a bounded text is within its bound");
  const std::int64_t players = reader.Int("max_players", 0, 16, 0);
  Require(players >= 0 && players <= 16, "a bounded integer is within its bound");
  const std::int64_t code = reader.Int("code", 0, 255);
  (void)code;
  reader.Int("sent", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(), 0);
  reader.Bool("open", true);
  reader.Array("args", false);
  reader.Object("properties", false);
  if (auto position = reader.Floats("position", 3, 1.0e6f)) {
    Require(position->size() == 3, "a float array has its count");
    for (float v : *position) Require(v >= -1.0e6f && v <= 1.0e6f, "a float is within its limit");
  }
  (void)type;
  (void)reader.ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const auto message = dustup::protocol::relay::ParseObject(text, 16, &problem);
  if (!message) {
    Require(!problem.empty(), "a refused packet says why");
    return 0;
  }
  Require(message->is_object(), "a parsed packet is an object");
  ReadLikeAHandler(*message);
  // What the relay forwards must serialise whatever the client put in its strings.
  const std::string out = dustup::protocol::relay::Dump(*message);
  Require(!out.empty(), "a message serialises");
  return 0;
}
