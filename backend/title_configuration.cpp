#include "backend/title_configuration.h"

#include <algorithm>
#include <limits>

#include "backend/text_values.h"

namespace dustup {

namespace {

// What the game accepts of each kind of title value. The title's operator sets them, but
// they reach the phone from outside all the same: a fee, reward or prize is added to a
// balance and a count of rounds or spins drives loops, so the bounds sit well inside an
// int's range with room for that arithmetic.
struct Range {
  int low;
  int high;
  // Both ends are included, so 0 is a valid amount or spin count, while a round count starts at 1.
  bool Holds(int v) const { return v >= low && v <= high; }
  std::string Text() const { return std::to_string(low) + " to " + std::to_string(high); }
};
constexpr Range kAmount{0, kMaxTitleAmount};
constexpr Range kRounds{1, kMaxTitleRounds};
constexpr Range kSpins{0, kMaxTitleSpins};
// Lets any int through, for a key whose limits are checked afterwards with messages of their own.
constexpr Range kAnyInteger{std::numeric_limits<int>::min(), std::numeric_limits<int>::max()};

// Holds references to the map and the problem list, so both must outlive it. Create one for a
// single read and do not keep it.
class Reader {
 public:
  Reader(const TitleData& data, std::vector<std::string>& problems) : data_(data), problems_(problems) {}

  // Returns a pointer into the map, or null when the key is missing, so a missing key can be told
  // apart from an empty text.
  const std::string* Find(const std::string& key) const {
    auto it = data_.find(key);
    return it == data_.end() ? nullptr : &it->second;
  }

  // Three outcomes: a missing key gives nothing without a message, a bad value gives nothing with
  // one, and a good value is returned. With a range of 0 to 10, "7" gives 7, while "11" and "7x"
  // are each reported and dropped.
  std::optional<int> Integer(const std::string& key, Range range) {
    const std::string* text = Find(key);
    if (!text) return std::nullopt;
    auto value = text_values::ReadInteger(*text);
    if (!value) {
      Problem(key, "is not a decimal integer: \"" + *text + "\"");
    } else if (!range.Holds(*value)) {
      Problem(key, "is outside " + range.Text() + ": \"" + *text + "\"");
      value.reset();
    }
    return value;
  }

  // Missing and rejected values both become the fallback. Use Integer where the caller has to know
  // whether a value was there.
  int IntegerOr(const std::string& key, Range range, int fallback) { return Integer(key, range).value_or(fallback); }

  std::string Text(const std::string& key) {
    const std::string* text = Find(key);
    return text ? *text : std::string();
  }

  std::optional<bool> Switch(const std::string& key) {
    const std::string* text = Find(key);
    if (!text) return std::nullopt;
    auto value = text_values::ReadSwitch(*text);
    if (!value) Problem(key, "is neither \"true\" nor \"false\": \"" + *text + "\"");
    return value;
  }

  // The list is taken whole or not at all: one value out of range drops the others too. An empty
  // array passes and comes back as an empty list.
  std::optional<std::vector<int>> Integers(const std::string& key, const char* field, Range range) {
    const std::string* text = Find(key);
    if (!text) return std::nullopt;
    std::string error;
    auto values = text_values::ReadIntegerArray(*text, field, &error);
    if (!values) {
      Problem(key, "is not a list of integers (" + error + ")");
    } else if (!std::all_of(values->begin(), values->end(), [&](int v) { return range.Holds(v); })) {
      Problem(key, "holds a value outside " + range.Text());
      values.reset();
    }
    return values;
  }

  // A missing key and a malformed list both give an empty list, and only the malformed one is
  // reported. The array must be under the field "IDs".
  std::vector<std::string> Ids(const std::string& key) {
    const std::string* text = Find(key);
    if (!text) return {};
    std::string error;
    auto values = text_values::ReadTextArray(*text, "IDs", &error);
    if (!values) {
      Problem(key, "is not a list of ids (" + error + ")");
      return {};
    }
    return *values;
  }

  // `what` continues a sentence that starts with the quoted key, so it should begin with a verb.
  void Problem(const std::string& key, const std::string& what) {
    problems_.push_back("\"" + key + "\" " + what + "; the default stays");
  }

 private:
  const TitleData& data_;
  std::vector<std::string>& problems_;
};

// Amounts fall back to 0 and currencies to an empty text. A currency is taken as it stands,
// without a check against known codes.
void ReadMatchAttributes(Reader& r, TitleConfiguration& c) {
  c.ProFees = r.IntegerOr("profees", kAmount, 0);
  c.ProFeesCurrency = r.Text("profeescurrency");
  c.ProRewared = r.IntegerOr("proreward", kAmount, 0);
  c.ProRewardCurrency = r.Text("prorewardcurrency");
  c.RockeyFees = r.IntegerOr("rockeyfees", kAmount, 0);
  c.RockeyFeesCurrency = r.Text("rockeyfeescurrency");
  c.RockeyRewared = r.IntegerOr("rockeyreward", kAmount, 0);
  c.RockeyRewardCurrency = r.Text("rockeyrewardcurrency");
  c.NewbieFees = r.IntegerOr("newbiefees", kAmount, 0);
  c.NewbieReward = r.IntegerOr("newbiereward", kAmount, 0);
  c.NewbieFeesCurrency = r.Text("newbiefeescurrency");
  c.NewbieRewardCurrency = r.Text("newbierewardcurrency");
  auto friendly = r.Integer("friendlyreward", kAmount);
  c.FriendlyReward = friendly.value_or(0);
  // Keeps apart a friendly reward set to 0 and one that is missing or rejected, which
  // FriendlyReward alone shows as 0 in both cases.
  c.FriendlyRewardPresent = friendly.has_value();
  c.FriendlyRewardCurrecy = r.Text("friendlyrewardcurrency");
}

// The counts stay optional, so that a missing one leaves the number of rounds already in use
// untouched.
void ReadRounds(Reader& r, TitleConfiguration& c) {
  c.RockeyRounds = r.Integer("rockeyrounds", kRounds);
  c.ProRounds = r.Integer("prorounds", kRounds);
  c.FriendlyRounds = r.Integer("friendlyrounds", kRounds);
  c.NewbieRounds = r.Integer("newbierounds", kRounds);
}

}  // namespace

TitleConfiguration ReadTitleConfiguration(const TitleData& data) {
  TitleConfiguration c;
  // The reader reports straight into c.Problems, so the messages leave together with the
  // configuration.
  Reader r(data, c.Problems);
  ReadMatchAttributes(r, c);
  c.GlobalChat = r.Switch("globalchat");
  c.SpinnerRewards = r.Integers("spinnerrewards", "Rewards", kAmount);
  c.RoomFeesPresets = r.Integers("roomfeespresets", "presets", kAmount);
  c.RoomRewardPresets = r.Integers("roomrewardpresets", "presets", kAmount);
  // Rounds presets use the rounds range: a 0 in this list rejects all of it, whereas a 0 among the
  // fees or rewards is accepted.
  c.RoomRoundsPresets = r.Integers("roomroundspresets", "presets", kRounds);
  // The limit has no optional form: without a usable value it is 3.
  c.SpinLimit = r.IntegerOr("spinlimit", kSpins, 3);
  c.NormalAiIds = r.Ids("AIIDs-Normal");
  c.HardAiIds = r.Ids("AIIDs-Hard");
  // Read without limits, so that a value below 1 and one above the maximum each get their own
  // message. Either way it is cleared, and the caller keeps its present limit.
  c.LeaderboardMaxRecords = r.Integer("LeaderboardMaxRecords", kAnyInteger);
  if (c.LeaderboardMaxRecords && *c.LeaderboardMaxRecords < 1) {
    r.Problem("LeaderboardMaxRecords", "is not a positive count");
    c.LeaderboardMaxRecords.reset();
  } else if (c.LeaderboardMaxRecords && *c.LeaderboardMaxRecords > kMaxTitleLeaderboardRecords) {
    r.Problem("LeaderboardMaxRecords", "is above " + std::to_string(kMaxTitleLeaderboardRecords));
    c.LeaderboardMaxRecords.reset();
  }
  c.VersionLock = r.Switch("VersionLock");
  // Taken as raw text, so an empty version still counts as present.
  if (const std::string* live = r.Find("LiveVersion")) c.LiveVersion = *live;
  ReadRounds(r, c);
  // Looser than Switch: when the key is present, everything but the exact text "false" means true,
  // and no problem is reported.
  if (const std::string* cursor = r.Find("procursor")) c.ProHasCursor = *cursor != "false";
  return c;
}

// Reads the same three keys with the same ranges as ReadTitleConfiguration; a change to one of
// them belongs in both places.
RoomPresets ReadRoomPresets(const TitleData& data) {
  RoomPresets p;
  Reader r(data, p.Problems);
  p.Fees = r.Integers("roomfeespresets", "presets", kAmount);
  p.Rewards = r.Integers("roomrewardpresets", "presets", kAmount);
  p.Rounds = r.Integers("roomroundspresets", "presets", kRounds);
  return p;
}

std::optional<std::vector<int>> ReadSpinnerRewards(const TitleData& data, std::vector<std::string>& problems) {
  Reader r(data, problems);
  return r.Integers("spinnerrewards", "Rewards", kAmount);
}

std::string ApplySpinnerPrizes(std::vector<int>& slicePrizes, const std::vector<int>& prizes, std::size_t slices) {
  const std::size_t fitting = std::min(prizes.size(), slices);
  // A shorter list than the last one leaves the later slices as that one set them.
  if (slicePrizes.size() < fitting) slicePrizes.resize(fitting);
  for (std::size_t i = 0; i < fitting; ++i) slicePrizes[i] = prizes[i];
  if (fitting == prizes.size()) return {};
  return "spinnerrewards: " + std::to_string(prizes.size()) + " prizes for " + std::to_string(slices) +
         " slices; the last " + std::to_string(prizes.size() - fitting) + " are not used";
}

// The list is built on the first call and shared afterwards. A key that ReadTitleConfiguration
// looks up must be spelled the same here, since one left out of a request is read as missing and
// falls back to its default without a message.
const std::vector<std::string>& StartupTitleDataKeys() {
  static const std::vector<std::string> keys{
      "profees", "proreward", "rockeyfees", "rockeyreward", "profeescurrency", "prorewardcurrency",
      "rockeyfeescurrency", "rockeyrewardcurrency", "AIIDs-Normal", "AIIDs-Hard", "LeaderboardMaxRecords",
      "LiveVersion", "VersionLock", "AIIDsTraining", "rockeyrounds", "prorounds", "friendlyrounds",
      "friendlyrewardcurrency", "friendlyreward", "newbiefees", "newbiefeescurrency", "newbiereward",
      "newbierewardcurrency", "newbierounds", "procursor", "spinlimit", "spinnerrewards", "roomfeespresets",
      "roomrewardpresets", "roomroundspresets", "globalchat"};
  return keys;
}

}  // namespace dustup
