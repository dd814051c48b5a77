#include "services/relay/lobby.h"

#include <algorithm>
#include <vector>

#include "services/relay/relay_protocol.h"
#include "services/relay/room.h"

namespace dustup::services::relay {

void Lobby::Join(ConnectionId member) {
  members_.insert(member);
  connections_.Send(member, {{"type", wire::kJoinedLobby},
                             {"rooms", FullList()},
                             {"players_online", connections_.AdmittedCount()}});
}

void Lobby::Leave(ConnectionId member) { members_.erase(member); }

nlohmann::json Lobby::FullList() const {
  std::vector<const Listed*> rooms;
  for (const auto& [name, listed] : listed_) rooms.push_back(&listed);
  std::sort(rooms.begin(), rooms.end(),
            [](const Listed* a, const Listed* b) { return a->order < b->order; });
  nlohmann::json list = nlohmann::json::array();
  for (const Listed* listed : rooms) list.push_back(listed->entry);
  return list;
}

void Lobby::Publish(const Room& room) {
  std::optional<nlohmann::json> entry = room.LobbyEntry();
  if (!entry) {
    Withdraw(room.name());
    return;
  }
  auto it = listed_.find(room.name());
  if (it != listed_.end() && it->second.entry == *entry) return;
  listed_[room.name()] = Listed{room.order(), *entry};
  Announce(*entry);
}

void Lobby::Withdraw(const std::string& room_name) {
  if (listed_.erase(room_name) == 0) return;
  Announce({{"name", room_name}, {"removed", true}});
}

void Lobby::Announce(const nlohmann::json& entry) {
  if (members_.empty()) return;
  std::string text = Dump({{"type", wire::kRoomList},
                           {"rooms", nlohmann::json::array({entry})},
                           {"players_online", connections_.AdmittedCount()}});
  for (ConnectionId member : members_) connections_.SendText(member, text);
}

}  // namespace dustup::services::relay
