#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "common/realtime_subscription.h"
#include "common/single_instance.h"
#include "platform/realtime/realtime_listener.h"

namespace dustup {

struct Participant;

// The exchange of the two players' attributes once both are in the room, before the
// game scene loads: each phone sends its own fighter once and fills the opponent from
// the other's.
class PlayfabContentReciever : public SingleInstance<PlayfabContentReciever>, public platform::RealtimeListener {
 public:
  void SendMyAtts(const std::string& _playfabID, const std::string& _displayName, const std::string& _characterID,
                  const std::string& _gunID, int _kills, int _deaths, float _fastestKill, int _silverCount,
                  int _goldCount, const std::string& _hatID, const std::string& _headID,
                  const std::string& _shirtID, const std::string& _pantsID, const std::string& _bootsID,
                  int _totalHealth, int _totalDamage, const std::string& _gender);
  void RecieveAtts(const std::string& _playfabID, const std::string& _displayName, const std::string& _characterID,
                   const std::string& _gunID, int _kills, int _deaths, float _fastestKill, int _silverCount,
                   int _goldCount, const std::string& _hatID, const std::string& _headID,
                   const std::string& _shirtID, const std::string& _pantsID, const std::string& _bootsID,
                   int _totalHealth, int _totalDamage, const std::string& _gender);
  // SendMyAtts with the local participant's record.
  void SendMyAttsOfLocalPlayer();

  // The 17 arguments of "RecieveAtts" for a fighter, in order.
  static nlohmann::json Attributes(const Participant& p);

  void OnRemoteCall(const platform::RemoteCall& call, const platform::MessageInfo& info) override;

  std::string_view ClassName() const override { return "PlayfabContentReciever"; }

 protected:
  void AwakeInstance() override { subscription_.Start(world(), *this); }
  void OnDestroyInstance() override { subscription_.Stop(); }

 private:
  // False, with a log line, when the arguments are not the 17 attributes.
  bool RecieveFromArgs(const nlohmann::json& args);
  RealtimeSubscription subscription_;
};

}  // namespace dustup
