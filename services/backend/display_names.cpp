/*
 * Turns a requested display name into the text to store and a key to compare by, and gives a
 * player the name only if no other account holds that key. Normalise does all the text checks
 * before the store is touched. Update then works in one write transaction: it catches up on
 * outstanding keys, looks for another owner, writes the name, keys again and records the change
 * for the boards. The table unkeyed_names is the list of accounts whose key has to be recomputed,
 * and KeyUnkeyedNames empties it.
 */
#include "services/backend/display_names.h"

#include <utf8proc.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "services/backend/board_changes.h"
#include "services/backend/limits.h"
#include "services/backend/store.h"

namespace dustup::services::backend {
namespace {

// Scripts whose letters are mistaken for one another; letters of any other script never
// count against a name.
enum class LookAlikeScript { None, Latin, Greek, Cyrillic, Armenian, Cherokee };

// Both ends belong to the range.
struct ScriptRange {
  char32_t first;
  char32_t last;
  LookAlikeScript script;
};

// Some ranges also cover signs that are not letters, such as U+00D7 among the Latin ones. That
// does not matter, because CheckCharacters asks for the script of letters only.
constexpr ScriptRange kScriptRanges[] = {
    {0x0041, 0x005A, LookAlikeScript::Latin},    {0x0061, 0x007A, LookAlikeScript::Latin},
    {0x00AA, 0x00AA, LookAlikeScript::Latin},    {0x00BA, 0x00BA, LookAlikeScript::Latin},
    {0x00C0, 0x02AF, LookAlikeScript::Latin},    {0x0370, 0x03FF, LookAlikeScript::Greek},
    {0x0400, 0x052F, LookAlikeScript::Cyrillic}, {0x0531, 0x058F, LookAlikeScript::Armenian},
    {0x13A0, 0x13FF, LookAlikeScript::Cherokee}, {0x1C80, 0x1C8F, LookAlikeScript::Cyrillic},
    {0x1E00, 0x1EFF, LookAlikeScript::Latin},    {0x1F00, 0x1FFF, LookAlikeScript::Greek},
    {0x2C60, 0x2C7F, LookAlikeScript::Latin},    {0x2DE0, 0x2DFF, LookAlikeScript::Cyrillic},
    {0xA640, 0xA69F, LookAlikeScript::Cyrillic}, {0xA720, 0xA7FF, LookAlikeScript::Latin},
    {0xAB30, 0xAB6F, LookAlikeScript::Latin},    {0xAB70, 0xABBF, LookAlikeScript::Cherokee},
    {0xFF21, 0xFF3A, LookAlikeScript::Latin},    {0xFF41, 0xFF5A, LookAlikeScript::Latin},
};

LookAlikeScript ScriptOf(char32_t letter) {
  for (const ScriptRange& range : kScriptRanges) {
    if (letter >= range.first && letter <= range.last) return range.script;
  }
  // A letter outside the table, Han or Arabic for instance, has no script here and may stand
  // beside any other.
  return LookAlikeScript::None;
}

// A little more than the longest name the game lets through, so the Unicode work on
// hostile input stays small.
constexpr std::size_t kMaxInputBytes = Limits::kMaxDisplayName * 8;
// Marks on one letter: enough for any script's writing, too few to smear a name over
// the lines around it.
constexpr int kMaxMarksInARow = 3;

// NFC for what is stored; for comparing, compatibility forms (full-width letters,
// ligatures) and letter case folded as well.
constexpr int kTextOptions = UTF8PROC_STABLE | UTF8PROC_COMPOSE;
// Two names clash when their keys are equal: "BOB", "Bob" and the full-width form of either all
// map to "bob".
constexpr int kKeyOptions = kTextOptions | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD;

std::optional<std::string> Map(std::string_view text, int options) {
  utf8proc_uint8_t* mapped = nullptr;
  utf8proc_ssize_t length =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                   static_cast<utf8proc_ssize_t>(text.size()), &mapped,
                   static_cast<utf8proc_option_t>(options));
  // utf8proc allocates the result and leaves it to the caller to free. Ownership is taken before
  // the length is tested, so each way out frees it; on an error the pointer is null, which free
  // accepts.
  std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
  if (length < 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
}

std::vector<char32_t> CodePoints(std::string_view text) {
  std::vector<char32_t> points;
  std::size_t i = 0;
  while (i < text.size()) {
    utf8proc_int32_t point = 0;
    utf8proc_ssize_t length =
        utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text.data() + i),
                         static_cast<utf8proc_ssize_t>(text.size() - i), &point);
    // Text that cannot be decoded gives an empty list, which Normalise refuses as too short. The
    // test also keeps the loop from standing still on a length of 0.
    if (length <= 0) return {};
    points.push_back(static_cast<char32_t>(point));
    i += static_cast<std::size_t>(length);
  }
  return points;
}

bool IsMark(utf8proc_category_t category) {
  return category == UTF8PROC_CATEGORY_MN || category == UTF8PROC_CATEGORY_MC ||
         category == UTF8PROC_CATEGORY_ME;
}

// Controls, format characters (zero-width ones, direction overrides), separators other
// than the plain space, private, unassigned and default-ignorable code points (fillers
// that draw nothing).
bool IsHidden(char32_t point) {
  const utf8proc_property_t* property = utf8proc_get_property(static_cast<utf8proc_int32_t>(point));
  switch (static_cast<utf8proc_category_t>(property->category)) {
    case UTF8PROC_CATEGORY_CN:
    case UTF8PROC_CATEGORY_CC:
    case UTF8PROC_CATEGORY_CF:
    case UTF8PROC_CATEGORY_CS:
    case UTF8PROC_CATEGORY_CO:
    case UTF8PROC_CATEGORY_ZL:
    case UTF8PROC_CATEGORY_ZP:
      return true;
    case UTF8PROC_CATEGORY_ZS:
      // The no-break space U+00A0 counts as hidden, while the plain space passes on to
      // CheckSpacing.
      return point != U' ';
    default:
      // Catches fillers whose category looks harmless: U+3164 is classed as a letter but draws
      // nothing.
      return property->ignorable != 0;
  }
}

Error Refused(std::string message) { return MakeError(ErrorCode::InvalidArgument, std::move(message)); }

// Needs at least one code point, which the length check in Normalise ensures. CheckCharacters has
// run by then and refused the other space characters, so comparing with the plain one is enough.
std::optional<Error> CheckSpacing(const std::vector<char32_t>& points) {
  if (points.front() == U' ' || points.back() == U' ') {
    return Refused("a display name may not begin or end with a space");
  }
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (points[i] == U' ' && points[i - 1] == U' ') {
      return Refused("a display name may not hold two spaces in a row");
    }
  }
  return std::nullopt;
}

std::optional<Error> CheckCharacters(const std::vector<char32_t>& points) {
  // A leading mark has no letter of its own and would attach to whatever is shown before the name.
  if (IsMark(utf8proc_category(static_cast<utf8proc_int32_t>(points.front())))) {
    return Refused("a display name may not begin with an accent");
  }
  LookAlikeScript seen = LookAlikeScript::None;
  int marks = 0;
  for (char32_t point : points) {
    if (IsHidden(point)) {
      return Refused("a display name may not hold control or invisible characters");
    }
    auto category = utf8proc_category(static_cast<utf8proc_int32_t>(point));
    // Any other character resets the count, so a letter with three marks passes and a fourth mark
    // is refused. The text is composed already, so an accent that merged into its letter is not
    // counted.
    marks = IsMark(category) ? marks + 1 : 0;
    if (marks > kMaxMarksInARow) return Refused("a display name may not pile up accents");
    // The five letter categories are neighbours in utf8proc's enumeration, from LU to LO. Digits,
    // marks and punctuation fall outside and belong to no script.
    if (category < UTF8PROC_CATEGORY_LU || category > UTF8PROC_CATEGORY_LO) continue;
    LookAlikeScript script = ScriptOf(point);
    if (script == LookAlikeScript::None) continue;
    // The first letter with a known script sets it for the whole name. "Paul" written with a
    // Cyrillic "a" is refused at its second letter.
    if (seen != LookAlikeScript::None && seen != script) {
      return Refused("a display name may not mix Latin, Greek, Cyrillic, Armenian or Cherokee letters");
    }
    seen = script;
  }
  return std::nullopt;
}

}  // namespace

DisplayNames::DisplayNames(Store& store) : store_(store) {}

Result<NormalisedName> DisplayNames::Normalise(std::string_view name) {
  const Error length = Refused("a display name has 3 to 25 characters");
  // Comes first, so the later steps never work on long input.
  if (name.size() > kMaxInputBytes) return length;
  if (!TextRules::IsValidUtf8(name)) return Refused("a display name must be UTF-8 text");
  std::optional<std::string> text = Map(name, kTextOptions);
  std::optional<std::string> key = Map(name, kKeyOptions);
  if (!text || !key) return Refused("a display name must be UTF-8 text");
  std::vector<char32_t> points = CodePoints(*text);
  // Length is counted in code points of the composed text, not in bytes: an "e" followed by a
  // combining acute accent counts as one character. The two checks after this call front() and
  // rely on the list not being empty.
  if (points.size() < Limits::kMinDisplayName || points.size() > Limits::kMaxDisplayName) {
    return length;
  }
  if (std::optional<Error> refused = CheckCharacters(points)) return *refused;
  if (std::optional<Error> refused = CheckSpacing(points)) return *refused;
  return NormalisedName{std::move(*text), std::move(*key)};
}

std::string DisplayNames::KeyOf(std::string_view stored_name) {
  // A name from before these rules keeps its place even when they would refuse it now.
  return Map(stored_name, kKeyOptions).value_or(std::string(stored_name));
}

// Recomputes the key of each listed account from its current name, then clears the list. It opens
// no transaction; Update calls it inside its own.
void DisplayNames::KeyUnkeyedNames() {
  std::vector<std::pair<std::string, std::optional<std::string>>> unkeyed;
  {
    // All rows are gathered before any write, so the query is finished when the key table changes.
    // The left join keeps listed accounts that no longer exist: like those with a NULL name they
    // arrive without one, and their key is deleted below, which frees the name.
    Statement rows = store_.Query(
        "SELECT u.player_id, a.display_name FROM unkeyed_names u "
        "LEFT JOIN accounts a ON a.player_id = u.player_id");
    while (rows.Step()) {
      std::optional<std::string> name;
      if (!rows.IsNull(1)) name = rows.Text(1);
      unkeyed.emplace_back(rows.Text(0), std::move(name));
    }
  }
  for (const auto& [player_id, name] : unkeyed) {
    if (name) {
      store_.Run(
          "INSERT INTO display_name_keys(player_id, name_key) VALUES (?1, ?2) "
          "ON CONFLICT(player_id) DO UPDATE SET name_key = ?2",
          player_id, KeyOf(*name));
    } else {
      store_.Run("DELETE FROM display_name_keys WHERE player_id = ?", player_id);
    }
  }
  store_.Run("DELETE FROM unkeyed_names");
}

Result<std::string> DisplayNames::Update(const std::string& player_id, std::string_view name) {
  Result<NormalisedName> normalised = Normalise(name);
  if (!normalised.ok()) return normalised.error();
  Store::Transaction transaction(store_, Store::Mode::Write);
  // Without this pass, a name still waiting for its key would be missed by the search below and
  // could be given out twice.
  KeyUnkeyedNames();
  {
    // The player's own key is left out of the search, so "Bob" may become "BOB" although both have
    // the key "bob".
    Statement owner =
        store_.Query("SELECT 1 FROM display_name_keys WHERE name_key = ? AND player_id != ?",
                     normalised->key, player_id);
    if (owner.Step()) return MakeError(ErrorCode::NameNotAvailable, "the display name is taken");
  }
  store_.Run("UPDATE accounts SET display_name = ? WHERE player_id = ?", normalised->text,
             player_id);
  // Update writes no key for the new name directly; this pass handles whatever is listed in
  // unkeyed_names after the change, before the commit.
  KeyUnkeyedNames();
  // The boards of every server show names; they learn of this one from the store's log.
  BoardChange change;
  // The sequence number and the record belong to the same transaction as the name, so a refused
  // name leaves no board change behind.
  change.seq = BoardChanges::NextSequence(store_);
  change.kind = BoardChange::Kind::Name;
  change.player_id = player_id;
  change.display_name = normalised->text;
  BoardChanges::Record(store_, change);
  transaction.Commit();
  // The caller gets the stored form, which can differ in bytes from what was sent.
  return normalised->text;
}

}  // namespace dustup::services::backend
