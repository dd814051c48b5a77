#include "services/backend/economy_title.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace dustup::services::backend {
namespace {

constexpr int kCustomRoomDefaultRounds = 4;

// The whole text has to be one number that fits: "12" gives 12, while "", "12a", " 12", "+5" and
// an overflowing value give nothing.
std::optional<std::int64_t> Integer(const std::string& text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::string Value(const std::map<std::string, std::string>& values, const std::string& key) {
  auto found = values.find(key);
  return found == values.end() ? std::string() : found->second;
}

std::vector<std::int64_t> IntegerArray(const std::string& text, const char* field) {
  std::vector<std::int64_t> out;
  // With exceptions turned off, malformed text parses to a discarded value, which is not an
  // object, so it ends in the same empty list as a missing field.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  if (!parsed.is_object()) return out;
  auto array = parsed.find(field);
  if (array == parsed.end() || !array->is_array()) return out;
  for (const auto& item : *array) {
    // Items that are not integers are dropped one by one: [10, 2.5, "x", 30] yields 10 and 30.
    if (item.is_number_integer()) out.push_back(item.get<std::int64_t>());
  }
  return out;
}

EconomyTitle::Amount ReadAmount(const std::map<std::string, std::string>& values,
                                const std::string& amount_key, const std::string& currency_key) {
  EconomyTitle::Amount amount;
  amount.value = Integer(Value(values, amount_key)).value_or(0);
  amount.currency = EconomyTitle::BackendCurrency(Value(values, currency_key));
  return amount;
}

}  // namespace

// The match is exact and case-sensitive; any other code, or none, gives the empty currency that
// stands for no payment.
std::string EconomyTitle::BackendCurrency(const std::string& title_code) {
  if (title_code == "ch") return "CH";
  if (title_code == "gd") return "GD";
  return {};
}

std::vector<std::string> EconomyTitle::Keys() {
  return {"profees",         "proreward",          "rockeyfees",        "rockeyreward",
          "profeescurrency", "prorewardcurrency",  "rockeyfeescurrency", "rockeyrewardcurrency",
          "rockeyrounds",    "prorounds",          "friendlyrounds",     "friendlyrewardcurrency",
          "friendlyreward",  "newbiefees",         "newbiefeescurrency", "newbiereward",
          "newbierewardcurrency", "newbierounds",  "spinlimit",          "spinnerrewards",
          "roomfeespresets",    "roomrewardpresets"};
}

EconomyTitle EconomyTitle::FromValues(const std::map<std::string, std::string>& values) {
  EconomyTitle title;
  auto mode = [&](const std::string& name, const std::string& prefix, const std::string& rounds) {
    ModeTerms terms;
    terms.fee = ReadAmount(values, prefix + "fees", prefix + "feescurrency");
    terms.reward = ReadAmount(values, prefix + "reward", prefix + "rewardcurrency");
    terms.rounds = static_cast<int>(Integer(Value(values, rounds)).value_or(0));
    title.modes[name] = terms;
  };
  mode("Pro", "pro", "prorounds");
  mode("Rockey", "rockey", "rockeyrounds");
  mode("Newbie", "newbie", "newbierounds");
  mode("None", "friendly", "friendlyrounds");
  // A friend challenge costs nothing.
  title.modes["None"].fee = Amount{};
  if (auto limit = Integer(Value(values, "spinlimit"))) title.spin_limit = static_cast<int>(*limit);
  title.spinner_prizes = IntegerArray(Value(values, "spinnerrewards"), "Rewards");
  title.room_fee_presets = IntegerArray(Value(values, "roomfeespresets"), "presets");
  title.room_reward_presets = IntegerArray(Value(values, "roomrewardpresets"), "presets");
  return title;
}

// The pointer leads into this title's own map, so it must not outlive the title; an unknown mode
// gives null.
const EconomyTitle::ModeTerms* EconomyTitle::Mode(const std::string& mode) const {
  auto found = modes.find(mode);
  return found == modes.end() ? nullptr : &found->second;
}

RoomTerms RoomTerms::From(const std::map<std::string, std::string>& properties,
                          const EconomyTitle& title) {
  RoomTerms terms;
  auto has = [&](const char* key, const char* value) {
    auto found = properties.find(key);
    return found != properties.end() && (value == nullptr || found->second == value);
  };
  // The presence of "cr" decides, whatever its value. "r" is then the reward amount, whereas in a
  // random room it marks a mode.
  if (has("cr", nullptr)) {
    terms.mode = "CustomRoom";
    // The fallback applies only to a missing property. Without "ro" a room has 4 rounds, but "ro"
    // set to "x" gives 0.
    auto number = [&](const char* key, std::int64_t absent) {
      auto found = properties.find(key);
      return found == properties.end() ? absent : Integer(found->second).value_or(0);
    };
    // As the phones read them: a room without "s" is silver, one without "f" is free.
    auto silver = properties.find("s");
    const std::string currency =
        silver == properties.end() || silver->second.find("true") != std::string::npos ? "CH" : "GD";
    terms.fee = {number("f", 0), currency};
    terms.reward = {number("r", 0), currency};
    terms.rounds = static_cast<int>(number("ro", kCustomRoomDefaultRounds));
    return terms;
  }
  // The first match wins, so a room carrying both "n" and "p" is "Newbie"; one with no marker is
  // "None".
  terms.mode = has("n", "n") ? "Newbie" : has("p", "p") ? "Pro" : has("r", "r") ? "Rockey" : "None";
  if (const EconomyTitle::ModeTerms* mode = title.Mode(terms.mode)) {
    terms.fee = mode->fee;
    terms.reward = mode->reward;
    terms.rounds = mode->rounds;
  }
  return terms;
}

}  // namespace dustup::services::backend
