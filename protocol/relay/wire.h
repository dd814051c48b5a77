#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace dustup::protocol::relay {

// The relay speaks JSON objects, one per packet, each with a "type". These are the types;
// the fields of each are listed in services/relay/README.md.
namespace wire {
// From clients.
inline constexpr const char* kConnect = "connect";
inline constexpr const char* kPing = "ping";
inline constexpr const char* kJoinLobby = "join_lobby";
inline constexpr const char* kCreateRoom = "create_room";
inline constexpr const char* kJoinRoom = "join_room";
inline constexpr const char* kJoinRandom = "join_random";
inline constexpr const char* kLeaveRoom = "leave_room";
inline constexpr const char* kSetRoom = "set_room";
inline constexpr const char* kRpc = "rpc";
inline constexpr const char* kEvent = "event";
inline constexpr const char* kInstantiate = "instantiate";
inline constexpr const char* kLoadScene = "load_scene";
// From the relay (besides kRpc, kEvent and kLoadScene, which it forwards).
inline constexpr const char* kConnected = "connected";
inline constexpr const char* kPong = "pong";
inline constexpr const char* kError = "error";
inline constexpr const char* kJoinedLobby = "joined_lobby";
// A page of the room list ahead of "joined_lobby", which carries the last one.
inline constexpr const char* kLobbyRooms = "lobby_rooms";
inline constexpr const char* kRoomList = "room_list";
inline constexpr const char* kJoinedRoom = "joined_room";
inline constexpr const char* kLeftRoom = "left_room";
inline constexpr const char* kPlayerEntered = "player_entered";
inline constexpr const char* kPlayerLeft = "player_left";
inline constexpr const char* kMasterChanged = "master_changed";
inline constexpr const char* kRoomChanged = "room_changed";
inline constexpr const char* kInstantiated = "instantiated";

// The only custom authentication the relay knows: "username" and "token".
inline constexpr int kCustomAuthentication = 0;
// A networked object's id is owner actor × kObjectIdsPerActor + n, 0 < n < kObjectIdsPerActor,
// so a client can name its objects without a round trip and the relay can check the owner.
inline constexpr int kObjectIdsPerActor = 1000;
}  // namespace wire

// Parses one packet. Refuses (nullopt, with the reason) anything that is not a JSON object
// or nests deeper than max_depth, so a hostile packet cannot exhaust the stack later.
std::optional<nlohmann::json> ParseObject(std::string_view text, int max_depth,
                                          std::string* problem = nullptr);

// Serialises for the wire; a string that is not valid UTF-8 is repaired, not thrown on.
std::string Dump(const nlohmann::json& message);

// Reads the fields of one message, remembering the first one that is missing or of the
// wrong kind. A handler reads everything it needs, then acts only when ok().
class MessageReader {
 public:
  explicit MessageReader(const nlohmann::json& message) : message_(message) {}

  std::string String(const char* key, std::size_t max_bytes,
                     std::optional<std::string> fallback = std::nullopt);
  std::int64_t Int(const char* key, std::int64_t min, std::int64_t max,
                   std::optional<std::int64_t> fallback = std::nullopt);
  bool Bool(const char* key, std::optional<bool> fallback = std::nullopt);
  // An array or object field, or null when it is absent and optional.
  const nlohmann::json* Array(const char* key, bool required);
  const nlohmann::json* Object(const char* key, bool required);
  // An array of `count` finite numbers, each within ±limit.
  std::optional<std::vector<float>> Floats(const char* key, std::size_t count, float limit);
  bool Has(const char* key) const { return message_.contains(key); }

  bool ok() const { return problem_.empty(); }
  const std::string& problem() const { return problem_; }
  void Fail(std::string problem);

 private:
  const nlohmann::json* Find(const char* key, bool required);

  const nlohmann::json& message_;
  std::string problem_;
};

}  // namespace dustup::protocol::relay
