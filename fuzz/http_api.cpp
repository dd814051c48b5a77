// The backend's HTTP API through its router, on an in-memory backend with a small title:
// the input is a script of requests (a route, whose ticket, a request id, a body) from
// two logged-in players and strangers. Whatever the bodies say, the router must not
// crash, must answer every request with JSON (an error with the code the game reacts to),
// must never fail internally, must answer a retried request id as it answered the first
// attempt, and a refused or replayed request must leave both wallets as they were.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.h"
#include "fuzz/script_reader.h"
#include "protocol/backend/http_api.h"
#include "services/backend/backend_core.h"
#include "services/backend/http/backend_api.h"

namespace {

using dustup::fuzz::Require;
using dustup::fuzz::ScriptReader;
using nlohmann::json;
namespace backend = dustup::services::backend;
namespace http = dustup::services::backend::http;
namespace wire = dustup::protocol::backend::http;

// The prices are chosen around the deposits: 1000 CH pays for one gun_silver at 600 and leaves
// 400, too little for a second, while 5 GD does not reach the 50 of gun_gold.
const json& Title() {
  static const json title = json::parse(R"({
    "currencies": [
      {"Code": "CH", "DisplayName": "Silver", "InitialDeposit": 1000},
      {"Code": "GD", "DisplayName": "Gold", "InitialDeposit": 5}
    ],
    "catalogs": [
      {"CatalogVersion": "guns", "Items": [
        {"ItemId": "gun_free", "DisplayName": "Free Gun", "VirtualCurrencyPrices": {"CH": 0}},
        {"ItemId": "gun_silver", "DisplayName": "Silver Gun", "VirtualCurrencyPrices": {"CH": 600}},
        {"ItemId": "gun_gold", "DisplayName": "Gold Gun", "VirtualCurrencyPrices": {"GD": 50}}
      ]},
      {"CatalogVersion": "SideItems", "Items": [
        {"ItemId": "spin_availability", "DisplayName": "Spinner Lock",
         "VirtualCurrencyPrices": {"CH": 0}, "LifetimeSeconds": 3600}
      ]}
    ],
    "title_data": {"spinlimit": "3", "globalchat": true},
    "news": [{"NewsId": "n", "Title": "New", "Body": "news", "Timestamp": "2025-05-01T00:00:00Z"}]
  })");
  return title;
}

// Bodies a real phone sends, one or more per route; "{B}" stands for the second player's
// id, so friends and other players' records are reached.
const std::array<std::pair<int, const char*>, 30>& KnownBodies() {
  // The number is an index into wire::kRoutes, which Body compares with the route picked. If the
  // routes are reordered, these numbers must follow, or the bodies go to the wrong routes.
  static const std::array<std::pair<int, const char*>, 30> bodies{{
      {0, R"({"DeviceId":"fuzz-a","CreateAccount":true})"},
      {0, R"({"DeviceId":"fuzz-new","CreateAccount":false})"},
      {1, R"({"ApplicationId":"dustup"})"},
      {2, R"({"PlayFabId":"{B}"})"},
      {2, R"({"TitleDisplayName":"Barnaby"})"},
      {3, R"({"DisplayName":"Barnaby"})"},
      {4, R"({"PlayFabId":"{B}","InfoRequestParameters":{"GetUserVirtualCurrency":true,"GetUserData":true,"GetPlayerStatistics":true,"GetUserInventory":true,"GetPlayerProfile":true}})"},
      {5, R"({"CatalogVersion":"guns"})"},
      {6, "{}"},
      {7, R"({"VirtualCurrency":"CH","Amount":100})"},
      {7, R"({"VirtualCurrency":"CH","Amount":2147483647})"},
      {8, R"({"VirtualCurrency":"CH","Amount":50})"},
      {8, R"({"VirtualCurrency":"GD","Amount":-5})"},
      {9, R"({"CatalogVersion":"guns","ItemId":"gun_silver","Price":600,"VirtualCurrency":"CH"})"},
      {9, R"({"CatalogVersion":"SideItems","ItemId":"spin_availability","Price":0,"VirtualCurrency":"CH"})"},
      {10, R"({"Keys":["HP","Missions"],"PlayFabId":"{B}"})"},
      {11, R"({"Data":{"HP":"{\"HatsAmount\":1}","Missions":"[]"},"Permission":"Public"})"},
      {11, R"({"KeysToRemove":["HP"]})"},
      {12, R"({"Keys":["spinlimit"]})"},
      {13, R"({"Count":5})"},
      {14, R"({"StatisticNames":["Kills"]})"},
      {15, R"({"Statistics":[{"StatisticName":"Kills","Value":3},{"StatisticName":"Deaths","Value":-1}]})"},
      {16, R"({"StatisticName":"Kills","StartPosition":0,"MaxResultsCount":100})"},
      {17, R"({"StatisticName":"Kills","PlayFabId":"{B}","MaxResultsCount":10})"},
      {18, R"({"IncludeExternalFriends":false})"},
      {19, R"({"FriendPlayFabId":"{B}"})"},
      {20, R"({"FriendPlayFabId":"{B}"})"},
      {21, R"({"FunctionName":"AddFriend","FunctionParameter":{"targetid":"{B}"}})"},
      {21, R"({"FunctionName":"SendPush","FunctionParameter":{"targetId":"{B}","subject":"hi","body":"x"}})"},
      {22, R"({"DeviceToken":"device-token","SendPushNotificationConfirmation":true})"},
  }};
  return bodies;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  // The search goes on behind the inserted text, so a replacement that itself contains `what` is
  // not replaced again without end.
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

struct Player {
  std::string id;
  std::string ticket;
};

// Both wallets as the core holds them; a player whose session is gone reads as empty.
using Wallets = std::array<std::map<std::string, std::int32_t>, 2>;

// One in-memory backend with its router and two logged-in players. Step plays one scripted request
// and checks the answer and the wallets against what earlier steps left, with answered_
// remembering the first answer to each request id.
class Session {
 public:
  Session() {
    backend::BackendOptions options;
    options.log = [](const std::string&) {};
    auto opened = backend::BackendCore::Open(options);
    Require(opened.ok(), "an in-memory backend opens");
    core_ = std::move(opened).value();
    auto content = backend::TitleContentReader::Parse(Title());
    // The parse result is tested first, since value() is read only when there is one.
    Require(content.ok() && core_->ApplyContent(content.value()).ok(), "the small title applies");
    router_ = std::make_unique<http::ApiRouter>(http::ApiRouter::Options{std::chrono::minutes(10), 64, {}});
    http::AddBackendRoutes(*router_, *core_);
    for (std::size_t i = 0; i < players_.size(); ++i) {
      // The devices come out as "fuzz-a" and "fuzz-b", so the known login body for "fuzz-a"
      // reaches the first player's account instead of making a new one.
      auto login = core_->LoginWithDevice({"fuzz-" + std::string(1, static_cast<char>('a' + i)), true});
      Require(login.ok(), "a new device logs in");
      players_[i] = {login->player_id, login->session_ticket};
    }
  }

  void Step(ScriptReader& input) {
    // One choice beyond the routes stands for a path made up from the input.
    const std::size_t route_index = input.Choice(wire::kRoutes.size() + 1);
    const std::string path =
        route_index < wire::kRoutes.size() ? std::string(wire::kRoutes[route_index].path) : input.Text(64);
    // Each of these reads from the script, so they are separate statements: as arguments of one
    // call their order would not be fixed, and a saved input could play differently.
    const std::string authorization = Authorization(input);
    const std::string request_id = RequestId(input);
    const std::string body = Body(input, static_cast<int>(route_index));

    // Taken right before the request, so that any difference afterwards comes from Handle.
    const Wallets before = ReadWallets();
    const http::ApiReply reply = router_->Handle({path, authorization, request_id, body});
    CheckReply(reply);
    // A retry is the same authorization, path and id; the same id under another ticket or route is
    // a new request. The body is left out on purpose: a retry with a different body must still get
    // the first answer.
    const std::string key = authorization + '\n' + path + '\n' + request_id;
    bool replayed = false;
    // No replay is expected without an id, with one over the size limit, or on a made-up path.
    if (!request_id.empty() && request_id.size() <= wire::kMaxRequestIdBytes && route_index < wire::kRoutes.size()) {
      // try_emplace keeps an entry that is already there. The first "retry-0" on a route stores
      // its answer and `first` is true; the second stores nothing and is compared with the stored
      // one. Refusals are remembered just like successes.
      auto [it, first] = answered_.try_emplace(key, reply.status, reply.body);
      replayed = !first;
      if (replayed) {
        Require(it->second.first == reply.status && it->second.second == reply.body,
                "a retried request id gets the first answer again");
      }
    }
    // Only a fresh request answered with 200 may move money.
    if (reply.status != 200 || replayed) {
      Require(ReadWallets() == before, "a refused or replayed request changes no wallet");
    }
    CheckWallets();
  }

 private:
  std::string Authorization(ScriptReader& input) {
    switch (input.Choice(5)) {
      case 0: return {};
      case 1: return std::string(wire::kBearerPrefix) + players_[0].ticket;
      case 2: return std::string(wire::kBearerPrefix) + players_[1].ticket;
      case 3: return std::string(wire::kBearerPrefix) + input.Text(80);
      default: return input.Text(120);
    }
  }
  // Just three "retry-" ids exist, so a script soon repeats one and reaches the replay check. The
  // third case is one byte over the limit.
  static std::string RequestId(ScriptReader& input) {
    switch (input.Choice(4)) {
      case 0: return {};
      case 1: return "retry-" + std::to_string(input.Choice(3));
      case 2: return std::string(wire::kMaxRequestIdBytes + 1, 'r');
      default: return input.Text(80);
    }
  }
  std::string Body(ScriptReader& input, int route_index) {
    const auto& known = KnownBodies();
    switch (input.Choice(4)) {
      case 0: {
        // A known body for this route when it has one, else any.
        std::size_t pick = input.Choice(known.size());
        // Searches from a random start and wraps round, so each body of a route with several can
        // be chosen. With route 0 and pick 28, entries 28 and 29 do not match and entry 0 does. If
        // none matches, pick stays as drawn.
        for (std::size_t i = 0; i < known.size(); ++i) {
          if (known[(pick + i) % known.size()].first == route_index) {
            pick = (pick + i) % known.size();
            break;
          }
        }
        return Replace(known[pick].second, "{B}", players_[1].id);
      }
      case 1: return Replace(input.Text(4096), "{B}", players_[1].id);
      // Exactly at the size limit or one byte over it, to test both sides of the bound.
      case 2: return std::string(wire::kMaxBodyBytes + input.Choice(2), ' ');
      default: return input.Text(4096);
    }
  }

  static void CheckReply(const http::ApiReply& reply) {
    Require(reply.status < 500, "no request makes the backend fail internally");
    // Tested before parse, which throws on bad text; this way the broken property is named instead
    // of ending in an uncaught exception.
    Require(json::accept(reply.body), "every answer is JSON");
    const json body = json::parse(reply.body);
    Require(body.is_object(), "every answer is a JSON object");
    if (reply.status == 200) return;
    Require(body.contains("code") && body["code"].is_number_integer(), "a failure carries the game's error code");
    // Decodes the failure with the client's own function, so a code that the client would take for
    // a different one is caught here.
    const auto error = wire::ErrorFromAnswer(reply.status, reply.body);
    Require(static_cast<int>(error.code) == body["code"].get<int>(), "the client reads the code the server sent");
  }

  // Asks the core directly, not the router, so the check itself is not a request and leaves the
  // replay state alone.
  Wallets ReadWallets() {
    Wallets wallets;
    for (std::size_t i = 0; i < players_.size(); ++i) {
      auto inventory = core_->GetInventory(players_[i].ticket);
      if (inventory.ok()) wallets[i] = inventory->balances;
    }
    return wallets;
  }
  void CheckWallets() {
    for (const auto& wallet : ReadWallets()) {
      for (const auto& [currency, balance] : wallet) Require(balance >= 0, "no balance goes below zero");
    }
  }

  // Declared before router_ and so destroyed after it, because the router's routes were set up
  // with a reference to this core.
  std::unique_ptr<backend::BackendCore> core_;
  std::unique_ptr<http::ApiRouter> router_;
  std::array<Player, 2> players_;
  std::map<std::string, std::pair<int, std::string>> answered_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScriptReader input(data, size);
  // Built anew for each input, so a finding can be repeated from its input alone.
  Session session;
  // The cap of 64 steps bounds the time one long input can take.
  for (int step = 0; step < 64 && !input.done(); ++step) session.Step(input);
  return 0;
}
