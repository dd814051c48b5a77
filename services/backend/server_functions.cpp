/*
 * Runs a named function for one player inside a single write transaction and returns its JSON
 * reply. Execute picks the handler by exact name; an error Outcome returns without a commit, while
 * success commits first and notifies Push afterwards. The handlers read their text fields through
 * TextField and answer a missing one with MissingField. SendPush fills a message list that Execute
 * owns, which is what lets the notification wait for the commit.
 */
#include "services/backend/server_functions.h"

#include <optional>

#include "services/backend/friends.h"
#include "services/backend/limits.h"
#include "services/backend/push.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

// Absent and wrongly typed fields both give nullopt, so {"targetid": 7} is reported as missing. An
// empty string counts as present.
std::optional<std::string> TextField(const nlohmann::json& argument, const char* name) {
  if (!argument.is_object()) return std::nullopt;
  auto field = argument.find(name);
  if (field == argument.end() || !field->is_string()) return std::nullopt;
  return field->get<std::string>();
}

Error MissingField(const char* name) {
  return MakeError(ErrorCode::InvalidArgument,
                   std::string("the argument needs a text field \"") + name + "\"");
}

}  // namespace

ServerFunctions::ServerFunctions(Store& store, Friends& friends, Push& push)
    : store_(store), friends_(friends), push_(push) {}

bool ServerFunctions::AccountExists(const std::string& player_id) {
  return store_.Query("SELECT 1 FROM accounts WHERE player_id = ?", player_id).Step();
}

Result<FunctionResult> ServerFunctions::Execute(const std::string& caller_id,
                                                const FunctionRequest& request, TimePoint now) {
  // Declared outside the transaction's block because Notify needs it after that block has ended.
  // It stays empty for every function but SendPush.
  std::vector<PushMessage> sent;
  // Starting as an error lets an unmatched name leave by the same early return as a failed
  // handler.
  Outcome outcome = MakeError(ErrorCode::FunctionNotFound, "the title has no such function");
  {
    // The transaction opens before the name is looked at, and the end of this block destroys it
    // before Notify runs.
    Store::Transaction transaction(store_, Store::Mode::Write);
    if (request.name == "AddFriend") {
      outcome = AddFriend(caller_id, request.argument, now);
    } else if (request.name == "RemoveFriend") {
      outcome = RemoveFriend(caller_id, request.argument);
    } else if (request.name == "SendPush") {
      outcome = SendPush(caller_id, request.argument, now, sent);
    }
    if (!outcome.ok()) return outcome.error();
    transaction.Commit();
  }
  push_.Notify(sent);
  return FunctionResult{request.name, outcome.value()};
}

// The caller has just put the target on its own list. A friendship is mutual only once the
// target adds the caller too: until then the caller's entry stands as a request, and the
// target's own AddFriend accepts it. Nobody lands on another player's list unasked.
ServerFunctions::Outcome ServerFunctions::AddFriend(const std::string& caller_id,
                                                    const nlohmann::json& argument, TimePoint) {
  std::optional<std::string> target = TextField(argument, "targetid");
  if (!target) return MissingField("targetid");
  if (!friends_.Has(caller_id, *target)) {
    return MakeError(ErrorCode::NotFriends, "add the friend to your own list first");
  }
  // The two directions are separate entries. If A calls for B and B's list lacks A, the reply is
  // mutual false and pending true.
  bool mutual = friends_.Has(*target, caller_id);
  return nlohmann::json{{"targetid", *target}, {"mutual", mutual}, {"pending", !mutual}};
}

ServerFunctions::Outcome ServerFunctions::RemoveFriend(const std::string& caller_id,
                                                       const nlohmann::json& argument) {
  std::optional<std::string> target = TextField(argument, "targetid");
  if (!target) return MissingField("targetid");
  // Both directions go, so the target loses the caller too. The reply does not tell whether either
  // link existed.
  friends_.Unlink(caller_id, *target);
  friends_.Unlink(*target, caller_id);
  return nlohmann::json{{"targetid", *target}, {"mutual", false}};
}

// Only to someone on the caller's own list, so a stranger cannot be flooded with pushes.
ServerFunctions::Outcome ServerFunctions::SendPush(const std::string& caller_id,
                                                   const nlohmann::json& argument, TimePoint now,
                                                   std::vector<PushMessage>& sent) {
  // The key here has a capital I, unlike the "targetid" of the friend functions. JSON keys are
  // case-sensitive, so the two spellings are not interchangeable.
  std::optional<std::string> target = TextField(argument, "targetId");
  std::optional<std::string> subject = TextField(argument, "subject");
  std::optional<std::string> body = TextField(argument, "body");
  if (!target) return MissingField("targetId");
  if (!subject) return MissingField("subject");
  if (!body) return MissingField("body");
  // The limits count bytes, not characters, and a text of exactly the limit passes.
  if (subject->size() > Limits::kMaxPushSubjectBytes || body->size() > Limits::kMaxPushBodyBytes ||
      !TextRules::IsValidUtf8(*subject) || !TextRules::IsValidUtf8(*body)) {
    return MakeError(ErrorCode::InvalidArgument, "the push text is too long or not UTF-8");
  }
  // Tested before the friendship so that an unknown id yields AccountNotFound rather than
  // NotFriends.
  if (!AccountExists(*target)) return MakeError(ErrorCode::AccountNotFound, "no such account");
  if (!friends_.Has(caller_id, *target)) {
    return MakeError(ErrorCode::NotFriends, "pushes go only to friends");
  }
  // Over the sender's or the receiver's allowance the caller is told so, not "delivered: 0".
  if (Error refused = push_.Admit(caller_id, *target, now); refused.code != ErrorCode::Ok) {
    return refused;
  }
  sent = push_.Deliver(caller_id, *target, *subject, *body, now);
  // The count is taken before Notify runs, and zero is still a successful reply.
  return nlohmann::json{{"targetId", *target}, {"delivered", sent.size()}};
}

}  // namespace dustup::services::backend
