#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dustup::services::backend {

// The title's economy as the server checks it: what each match mode costs and pays, how
// often and for what the spinner pays, and which presets a custom room may choose from.
// Read from the title values, so the checks follow whatever the title is configured with.
struct EconomyTitle {
  struct Amount {
    std::int64_t value = 0;
    std::string currency;  // the backend's code, "CH" or "GD"; empty: no such payment
  };
  struct ModeTerms {
    Amount fee;
    Amount reward;
    int rounds = 0;  // 0: the title does not say
  };

  std::map<std::string, ModeTerms> modes;  // "Newbie", "Rockey", "Pro", "None"
  int spin_limit = 3;
  std::vector<std::int64_t> spinner_prizes;  // slice i pays in gold when i is odd
  std::vector<std::int64_t> room_fee_presets;  // paired by position with the rewards
  std::vector<std::int64_t> room_reward_presets;

  // Values that cannot be read are left at their defaults, as the phone leaves them.
  static EconomyTitle FromValues(const std::map<std::string, std::string>& values);
  // The title's keys this reads.
  static std::vector<std::string> Keys();

  const ModeTerms* Mode(const std::string& mode) const;
  // "ch" and "gd" as the title writes them, in the backend's codes.
  static std::string BackendCurrency(const std::string& title_code);
};

// A custom room's or a random room's terms, read from the properties the relay saw.
struct RoomTerms {
  std::string mode;  // "CustomRoom", "Newbie", "Rockey", "Pro" or "None"
  EconomyTitle::Amount fee;
  EconomyTitle::Amount reward;
  int rounds = 0;

  static RoomTerms From(const std::map<std::string, std::string>& properties,
                        const EconomyTitle& title);
};

}  // namespace dustup::services::backend
