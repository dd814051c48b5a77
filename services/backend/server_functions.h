#pragma once

#include <string>
#include <vector>

#include "services/backend/backend_types.h"
#include "services/backend/result.h"

namespace dustup::services::backend {

class Friends;
class Push;
class Store;

// The title's server-side functions, called by name with a JSON argument object. Each
// acts for the calling player only: the caller is taken from the session, never from
// the argument.
class ServerFunctions {
 public:
  ServerFunctions(Store& store, Friends& friends, Push& push);

  Result<FunctionResult> Execute(const std::string& caller_id, const FunctionRequest& request,
                                 TimePoint now);

 private:
  using Outcome = Result<nlohmann::json>;

  Outcome AddFriend(const std::string& caller_id, const nlohmann::json& argument, TimePoint now);
  Outcome RemoveFriend(const std::string& caller_id, const nlohmann::json& argument);
  Outcome SendPush(const std::string& caller_id, const nlohmann::json& argument, TimePoint now,
                   std::vector<PushMessage>& sent);
  bool AccountExists(const std::string& player_id);

  Store& store_;
  Friends& friends_;
  Push& push_;
};

}  // namespace dustup::services::backend
