/*
 * Swaps the fighters' attributes between the phones in a room through one remote call with 17
 * positional arguments. On the way out, the local participant's record is flattened into item ids,
 * text and numbers and sent to the others. On the way in, a call is matched by view and method,
 * checked for length and kinds, unpacked, and stored as the opponent in ParticipantsData. Position
 * alone gives an argument its meaning, so the two lists built here, the kinds table and the
 * indices used for unpacking have to change together.
 */
#include "matchmaking/playfab_content_reciever.h"

#include <cstdint>

#include "duel/ai_manager.h"
#include "duel_net/participants_data.h"
#include "matchmaking/photon_manager.h"
#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"

namespace dustup {

namespace {

// An empty slot gives an empty string, not a null, so the list keeps its length and the value
// still passes as Text on the other phone.
std::string ItemId(const auto& item) { return item ? item->itemID : std::string(); }

// Where each attribute sits and what kind it must be.
enum class Kind { Text, Whole, Real };
// Entry i describes argument i: entry 6, the fastest kill, is the one Real, and entry 16 is the
// gender. The table's size is also the length demanded of an incoming list.
constexpr Kind kKinds[17] = {Kind::Text,  Kind::Text,  Kind::Text, Kind::Text, Kind::Whole, Kind::Whole,
                             Kind::Real,  Kind::Whole, Kind::Whole, Kind::Text, Kind::Text,  Kind::Text,
                             Kind::Text,  Kind::Text,  Kind::Whole, Kind::Whole, Kind::Text};

// Whole refuses 3.0, while Real takes both 3 and 3.5, since a JSON number without a fraction is
// still a valid time.
bool Fits(const nlohmann::json& value, Kind kind) {
  switch (kind) {
    case Kind::Text: return value.is_string();
    case Kind::Whole: return value.is_number_integer();
    case Kind::Real: return value.is_number();
  }
  return false;
}

}  // namespace

// Builds the list in the order SendMyAtts uses, but straight from a record and without sending it.
nlohmann::json PlayfabContentReciever::Attributes(const Participant& p) {
  return nlohmann::json::array({p.playfabID, p.name, ItemId(p.selectedCharacter), ItemId(p.selectedGun), p.kills,
                                p.deaths, p.fastestKill, p.silverCount, p.goldCount, ItemId(p.Hat), ItemId(p.Head),
                                ItemId(p.Shirt), ItemId(p.Pants), ItemId(p.Boots), p.TotalHealth, p.TotalDamage,
                                p.Gender});
}

void PlayfabContentReciever::SendMyAttsOfLocalPlayer() {
  const ParticipantsData* participants = ParticipantsData::instance();
  if (!participants) return;
  const Participant& p = participants->LocalPlayer;
  SendMyAtts(p.playfabID, p.name, ItemId(p.selectedCharacter), ItemId(p.selectedGun), p.kills, p.deaths,
             p.fastestKill, p.silverCount, p.goldCount, ItemId(p.Hat), ItemId(p.Head), ItemId(p.Shirt),
             ItemId(p.Pants), ItemId(p.Boots), p.TotalHealth, p.TotalDamage, p.Gender);
}

void PlayfabContentReciever::SendMyAtts(const std::string& _playfabID, const std::string& _displayName,
                                        const std::string& _characterID, const std::string& _gunID, int _kills,
                                        int _deaths, float _fastestKill, int _silverCount, int _goldCount,
                                        const std::string& _hatID, const std::string& _headID,
                                        const std::string& _shirtID, const std::string& _pantsID,
                                        const std::string& _bootsID, int _totalHealth, int _totalDamage,
                                        const std::string& _gender) {
  // A duel with the computer opponent has nobody to send to, so the call ends before the realtime
  // client is looked up.
  const AIManager* ai = AIManager::instance();
  if (ai && ai->AIIsActive) return;
  platform::RealtimeClient* realtime = world().Service<platform::RealtimeClient>();
  if (!realtime) return;
  const nlohmann::json args = nlohmann::json::array(
      {_playfabID, _displayName, _characterID, _gunID, _kills, _deaths, _fastestKill, _silverCount, _goldCount,
       _hatID, _headID, _shirtID, _pantsID, _bootsID, _totalHealth, _totalDamage, _gender});
  // Others leaves this phone out; otherwise its own attributes would come back and be stored as
  // the opponent's.
  realtime->RPC(network_views::kContentReciever, "RecieveAtts", args, platform::RpcTarget::Others);
}

void PlayfabContentReciever::RecieveAtts(const std::string& _playfabID, const std::string& _displayName,
                                         const std::string& _characterID, const std::string& _gunID, int _kills,
                                         int _deaths, float _fastestKill, int _silverCount, int _goldCount,
                                         const std::string& _hatID, const std::string& _headID,
                                         const std::string& _shirtID, const std::string& _pantsID,
                                         const std::string& _bootsID, int _totalHealth, int _totalDamage,
                                         const std::string& _gender) {
  world().log().Log("gun Network ID: " + _gunID);
  // Lets the matchmaking know that the opponent's data has come in during this search.
  if (PhotonManager* photon = PhotonManager::instance()) photon->OpponentAttributesArrived();
  if (ParticipantsData* participants = ParticipantsData::instance()) {
    participants->FillOtherPlayerData(_playfabID, _displayName, _characterID, _gunID, _kills, _deaths, _fastestKill,
                                      _silverCount, _goldCount, _hatID, _headID, _shirtID, _pantsID, _bootsID,
                                      _totalHealth, _totalDamage, _gender);
  }
}

void PlayfabContentReciever::OnRemoteCall(const platform::RemoteCall& call, const platform::MessageInfo&) {
  // Other remote calls reach this listener too, so both the view and the method must match before
  // the arguments are read.
  if (call.ViewId != network_views::kContentReciever || call.Method != "RecieveAtts") return;
  RecieveFromArgs(call.Args);
}

bool PlayfabContentReciever::RecieveFromArgs(const nlohmann::json& a) {
  bool ok = a.is_array() && a.size() == std::size(kKinds);
  // The loop stops at the first misfit. With 16 elements ok is already false, so no index past the
  // end is touched.
  for (std::size_t i = 0; ok && i < std::size(kKinds); ++i) ok = Fits(a[i], kKinds[i]);
  if (!ok) {
    world().log().Log("RecieveAtts: the attributes are malformed; ignored");
    return false;
  }
  auto text = [&](std::size_t i) { return a[i].get<std::string>(); };
  auto whole = [&](std::size_t i) {
    // Read wide first, so that a number too big for int can be noticed before narrowing:
    // 3000000000 becomes 0 while the other attributes are kept.
    const auto v = a[i].get<long long>();
    return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int>(v);
  };
  // The conversions rely on the kind check above, because get throws on a value of the wrong type.
  RecieveAtts(text(0), text(1), text(2), text(3), whole(4), whole(5), a[6].get<float>(), whole(7), whole(8), text(9),
              text(10), text(11), text(12), text(13), whole(14), whole(15), text(16));
  return true;
}

}  // namespace dustup
