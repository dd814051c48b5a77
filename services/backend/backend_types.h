#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "services/backend/clock.h"

// Requests and results of the backend core, independent of any transport.
namespace dustup::services::backend {

enum class DataPermission { Private, Public };

struct LoginRequest {
  std::string device_id;
  bool create_account = false;
};

struct LoginResult {
  std::string player_id;
  bool newly_created = false;
  std::string session_ticket;  // a secret: never logged, never shown to other players
  TimePoint ticket_expires_at;
};

struct RealtimeTokenResult {
  std::string token;
  // Issued with the token when the realtime services seal their traffic: the text form
  // of a protocol::sealing::SessionKey, empty when they do not. A secret like the token.
  std::string session_key;
};

struct CatalogItem {
  std::string catalog_version;
  std::string item_id;
  std::string display_name;
  std::string item_class;
  std::map<std::string, std::uint32_t> prices;   // by currency code
  std::string custom_data;                       // text holding a JSON object, or empty
  std::optional<std::int64_t> lifetime_seconds;  // timed items expire this long after purchase
};

struct ItemInstance {
  std::string instance_id;
  std::string catalog_version;
  std::string item_id;
  std::string display_name;
  std::string unit_currency;
  std::uint32_t unit_price = 0;
  TimePoint purchased_at;
  std::optional<TimePoint> expiration;
};

using Balances = std::map<std::string, std::int32_t>;

struct InventoryResult {
  std::vector<ItemInstance> items;
  Balances balances;
};

struct CurrencyChange {
  std::string player_id;
  std::string currency;
  std::int32_t balance = 0;
  std::int32_t change = 0;  // negative for a subtraction
};

struct PurchaseRequest {
  std::string catalog_version;
  std::string item_id;
  std::uint32_t price = 0;
  std::string currency;
};

struct DataRecord {
  std::string value;
  DataPermission permission = DataPermission::Private;
  TimePoint updated_at;
};

using DataMap = std::map<std::string, DataRecord>;

struct GetDataRequest {
  std::string player_id;          // empty: the caller
  std::vector<std::string> keys;  // empty: every key the caller may see
};

struct UpdateDataRequest {
  std::map<std::string, std::string> data;
  std::vector<std::string> keys_to_remove;
  DataPermission permission = DataPermission::Private;
};

struct NewsItem {
  std::string news_id;
  std::string title;
  std::string body;
  TimePoint published_at;
};

struct StatisticValue {
  std::string name;
  std::int32_t value = 0;
};

struct LeaderboardEntry {
  std::string player_id;
  std::string display_name;
  int position = 0;  // 0-based
  std::int32_t value = 0;
};

struct AccountInfo {
  std::string player_id;
  std::string display_name;
  TimePoint created_at;
};

struct AccountInfoRequest {
  std::string player_id;     // either this,
  std::string display_name;  // or this; both empty: the caller
};

struct PlayerProfile {
  std::string player_id;
  std::string display_name;
};

struct CombinedInfoRequest {
  std::string player_id;  // empty: the caller
  bool profile = false;
  bool statistics = false;
  std::vector<std::string> statistic_names;  // empty: all
  bool currencies = false;
  bool account_info = false;
  bool player_data = false;
  std::vector<std::string> data_keys;  // empty: all the caller may see
  bool inventory = false;
};

struct CombinedInfo {
  std::string player_id;
  std::optional<PlayerProfile> profile;
  std::optional<std::vector<StatisticValue>> statistics;
  std::optional<Balances> currencies;
  std::optional<AccountInfo> account_info;
  std::optional<DataMap> player_data;
  std::optional<std::vector<ItemInstance>> inventory;
};

// What an operator sees of one account.
struct PlayerSummary {
  AccountInfo account;
  bool banned = false;
  std::string ban_reason;  // empty: none given
  Balances balances;
  std::vector<StatisticValue> statistics;
  DataMap data;  // private and public keys alike
  std::vector<ItemInstance> inventory;
};

struct AccountListing {
  std::string player_id;
  std::string display_name;
  TimePoint created_at;
  bool banned = false;
  std::optional<TimePoint> last_login_at;  // none: never logged in again after creation
  std::vector<std::string> devices;        // the device ids bound to the account
  std::map<std::string, std::int64_t> balances;  // by currency code
};

struct FriendInfo {
  std::string player_id;
  std::string display_name;
};

struct FunctionRequest {
  std::string name;
  nlohmann::json argument;
};

struct FunctionResult {
  std::string name;
  nlohmann::json value;
};

struct PushRegistration {
  std::string device_token;
  bool send_confirmation = false;
  std::string confirmation_message;
};

struct PushMessage {
  std::int64_t message_id = 0;
  std::string device_token;
  std::string player_id;  // the receiver
  std::string sender_id;  // empty for the service's own confirmation
  std::string subject;
  std::string body;
  TimePoint sent_at;
};

}  // namespace dustup::services::backend
