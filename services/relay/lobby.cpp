/*
 * Keeps the room list as lobby members last heard it and tells them the differences. Publish
 * compares a room's fresh entry with the stored one, then announces the whole entry if it is new,
 * a change if it differs, or a removal if the room no longer has an entry. Join sends the stored
 * list in pages, so later changes build on what the member already has.
 */
#include "services/relay/lobby.h"

#include <algorithm>

#include "services/relay/relay_protocol.h"
#include "services/relay/room.h"

namespace dustup::services::relay {
namespace {

// What a page's envelope ("type", "players_online", the brackets) may take at most.
constexpr std::size_t kEnvelopeBytes = 256;

}  // namespace

// A key that disappeared cannot be expressed as a change, so the whole entry is sent without the
// "changed" mark. Otherwise only differences go out: a player count going from 1 to 2 gives the
// name, "changed" and "player_count" 2. Both entries must hold the fields read here, since
// operator[] on a const json does not add a missing key.
nlohmann::json LobbyChange(const nlohmann::json& before, const nlohmann::json& after) {
  const nlohmann::json& old_properties = before["properties"];
  const nlohmann::json& new_properties = after["properties"];
  for (const auto& [key, value] : old_properties.items()) {
    if (!new_properties.contains(key)) return after;
  }
  nlohmann::json change = {{"name", after["name"]}, {"changed", true}};
  // A new top-level field in a room's entry has to be added here too, or its changes will not
  // reach members.
  for (const char* field : {"player_count", "max_players", "open"}) {
    if (before[field] != after[field]) change[field] = after[field];
  }
  nlohmann::json properties = nlohmann::json::object();
  for (const auto& [key, value] : new_properties.items()) {
    auto old = old_properties.find(key);
    if (old == old_properties.end() || *old != value) properties[key] = value;
  }
  if (!properties.empty()) change["properties"] = std::move(properties);
  return change;
}

void Lobby::Join(ConnectionId member) {
  members_.insert(member);
  std::vector<nlohmann::json> pages = Pages();
  // Every page but the last goes ahead; "joined_lobby" carries the last one, so the
  // member knows the list is whole when it arrives.
  for (std::size_t i = 0; i + 1 < pages.size(); ++i) {
    connections_.Send(member, {{"type", wire::kLobbyRooms}, {"rooms", std::move(pages[i])}});
  }
  connections_.Send(member, {{"type", wire::kJoinedLobby},
                             {"rooms", std::move(pages.back())},
                             {"players_online", connections_.AdmittedCount()}});
}

void Lobby::Leave(ConnectionId member) { members_.erase(member); }

// The map is sorted by name, so the listing order is restored here. The pointers lead into
// `listed_` and are good only until an entry is erased.
std::vector<const Lobby::Listed*> Lobby::InOrder() const {
  std::vector<const Listed*> rooms;
  rooms.reserve(listed_.size());
  for (const auto& [name, listed] : listed_) rooms.push_back(&listed);
  std::sort(rooms.begin(), rooms.end(),
            [](const Listed* a, const Listed* b) { return a->order < b->order; });
  return rooms;
}

std::vector<nlohmann::json> Lobby::Pages() const {
  // Halving small limits keeps the unsigned subtraction from wrapping. A limit of 1200 leaves 944
  // bytes for entries, one of 400 leaves 200.
  const std::size_t room_for_entries =
      limits_.max_packet_bytes > 2 * kEnvelopeBytes ? limits_.max_packet_bytes - kEnvelopeBytes
                                                    : limits_.max_packet_bytes / 2;
  std::vector<nlohmann::json> pages(1, nlohmann::json::array());
  std::size_t used = 0;
  for (const Listed* listed : InOrder()) {
    const std::size_t bytes = Dump(listed->entry).size() + 1;  // and its comma
    // With 944 bytes, entries of 500 and 400 share a page and one of 100 opens the next. An empty
    // page takes an entry of any size, so no page but that of an empty list stays empty, and there
    // is always a last page for Join.
    if (used + bytes > room_for_entries && !pages.back().empty()) {
      pages.push_back(nlohmann::json::array());
      used = 0;
    }
    pages.back().push_back(listed->entry);
    used += bytes;
  }
  return pages;
}

void Lobby::Publish(const Room& room) {
  std::optional<nlohmann::json> entry = room.LobbyEntry();
  if (!entry) {
    Withdraw(room.name());
    return;
  }
  auto it = listed_.find(room.name());
  if (it == listed_.end()) {
    listed_[room.name()] = Listed{room.order(), *entry};
    Announce(*entry);
    return;
  }
  if (it->second.entry == *entry) return;
  // The change has to be worked out before the stored entry is overwritten on the next line.
  nlohmann::json change = LobbyChange(it->second.entry, *entry);
  it->second.entry = std::move(*entry);
  Announce(change);
}

void Lobby::Withdraw(const std::string& room_name) {
  if (listed_.erase(room_name) == 0) return;
  Announce({{"name", room_name}, {"removed", true}});
}

void Lobby::Announce(const nlohmann::json& entry) {
  // The stored list is already up to date by now, so a member who joins later misses nothing.
  if (members_.empty()) return;
  std::string text = Dump({{"type", wire::kRoomList},
                           {"rooms", nlohmann::json::array({entry})},
                           {"players_online", connections_.AdmittedCount()}});
  for (ConnectionId member : members_) connections_.SendText(member, text);
}

}  // namespace dustup::services::relay
