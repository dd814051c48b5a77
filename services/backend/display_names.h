#pragma once

#include <string>
#include <string_view>

#include "services/backend/result.h"

namespace dustup::services::backend {

class Store;

// A display name as it is stored (`text`, in NFC) and the form two names are compared in
// (`key`: compatibility forms and letter case folded), so "élan", "ÉLAN" and "ｅｌａｎ"
// are one name.
struct NormalisedName {
  std::string text;
  std::string key;
};

// Who is called what. Names are what other players read and search for, so a name must
// look like what it is: no invisible or control characters, no direction overrides, no
// spaces at the ends or doubled, and no mix of scripts whose letters pass for each other
// (Latin, Greek, Cyrillic, Armenian, Cherokee) in one name.
class DisplayNames {
 public:
  explicit DisplayNames(Store& store);

  static Result<NormalisedName> Normalise(std::string_view name);
  // The folded form of a name already stored.
  static std::string KeyOf(std::string_view stored_name);

  // Sets the player's name and answers the name as stored.
  Result<std::string> Update(const std::string& player_id, std::string_view name);

 private:
  // Inside a transaction the caller holds: names set since the last check get their
  // folded form.
  void KeyUnkeyedNames();

  Store& store_;
};

}  // namespace dustup::services::backend
