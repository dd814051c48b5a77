/*
 * Checks the rules for player names by sending them through UpdateDisplayName on a real core and
 * reading back the result. Refused input must leave the account unchanged, accepted input must be
 * stored in composed form, and two players may not hold names that fold to the same key. Most
 * tests act through the two players the fixture logs in. The last one calls DisplayNames directly,
 * without a store, to pin down the keys themselves.
 */
#include "services/backend/display_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

class DisplayNamesTest : public BackendFixture {
 protected:
  // A skip raised in the base SetUp only returns from that function, so it has to be tested here
  // before players are made on a core that may not exist.
  void SetUp() override {
    BackendFixture::SetUp();
    if (IsSkipped()) return;
    first_ = NewPlayer("device-first");
    second_ = NewPlayer("device-second", &second_id_);
  }

  std::string first_, second_, second_id_;
};

// The reason is printed on failure because many of these names are invisible or cannot be printed.
struct RefusedName {
  const char* why;
  std::string name;
};

TEST_F(DisplayNamesTest, NamesThatHideOrPoseAreRefused) {
  // Two letters are too few and 26 too many, while three full-width letters pass in the next test.
  // The last literal is split because a hex escape takes in every hex digit after it, so "\xFEabc"
  // would be read as one oversized character.
  const std::vector<RefusedName> cases = {
      {"empty", ""},
      {"too short", "Al"},
      {"too long", std::string(26, 'a')},
      {"blank", "   "},
      {"leading space", " Bobby"},
      {"trailing space", "Bobby "},
      {"two spaces in a row", "Bob  by"},
      {"zero-width space", "Bob\u200Bby"},
      {"zero-width joiner", "Bob\u200Dby"},
      {"right-to-left override", "\u202Eybbob"},
      {"direction isolate", "Bobby\u2066x"},
      {"left-to-right mark", "Bobby\u200E"},
      {"soft hyphen", "Bob\u00ADby"},
      {"byte-order mark", "\uFEFFBobby"},
      {"tab", "Bob\tby"},
      {"next-line control", "Bobby\u0085"},
      {"Hangul fillers that draw nothing", "\u3164\u3164\u3164"},
      {"combining grapheme joiner", "Bob\u034Fby"},
      {"no-break space", "Bob\u00A0by"},
      {"ideographic space", "Bob\u3000by"},
      {"line separator", "Bob\u2028by"},
      {"private use", "Bobby\uE000"},
      {"unassigned", "Bobby\u0378"},
      {"Cyrillic a among Latin letters", "P\u0430ypal"},
      {"Greek capital alpha before Latin", "\u0391lice"},
      {"Armenian o among Latin letters", "B\u0585bby"},
      {"begins with an accent", "\u0301Bobby"},
      {"accents piled on one letter", "Zox\u0301\u0302\u0303\u0304"},
      {"not UTF-8", "\xFF\xFE" "abc"},
  };
  for (const RefusedName& c : cases) {
    auto result = core_->UpdateDisplayName(first_, c.name);
    ASSERT_FALSE(result.ok()) << c.why;
    EXPECT_EQ(result.error().code, ErrorCode::InvalidArgument) << c.why;
    EXPECT_FALSE(result.error().message.empty()) << c.why;
  }
  // One look after the loop is enough: had any refused name been stored, the account would no
  // longer show the empty name it began with.
  auto info = core_->GetAccountInfo(first_, {});
  ASSERT_TRUE(info.ok());
  EXPECT_EQ(info->display_name, "");
}

struct AcceptedName {
  std::string name;
  std::string stored;
};

TEST_F(DisplayNamesTest, OrdinaryNamesOfEveryScriptAreStoredComposed) {
  // Composing joins a letter with its marks and goes no further: e, U+0302 and U+0303 become the
  // single U+1EC5, but full-width letters are stored as typed. Folding those is left to the key
  // that names are compared by.
  const std::vector<AcceptedName> cases = {
      {"e\u0301lan", "\u00E9lan"},  // a decomposed accent is stored composed
      {"Nguye\u0302\u0303n Va\u0306n", "Nguy\u1EC5n V\u0103n"},
      {"Jos\u00E9-Mar\u00EDa", "Jos\u00E9-Mar\u00EDa"},
      {"\u0410\u043B\u0435\u043A\u0441\u0435\u0439", "\u0410\u043B\u0435\u043A\u0441\u0435\u0439"},
      {"\u0395\u03BB\u03AD\u03BD\u03B7", "\u0395\u03BB\u03AD\u03BD\u03B7"},
      {"\u0645\u062D\u0645\u062F", "\u0645\u062D\u0645\u062F"},
      {"Ken \u5C71\u7530", "Ken \u5C71\u7530"},  // Han letters never pass for Latin ones
      {"\uFF22\uFF4F\uFF42", "\uFF22\uFF4F\uFF42"},
      {"Bob 2", "Bob 2"},
  };
  for (const AcceptedName& c : cases) {
    auto result = core_->UpdateDisplayName(first_, c.name);
    ASSERT_TRUE(result.ok()) << c.stored << ": " << DescribeError(result.error());
    EXPECT_EQ(result.value(), c.stored);
    auto info = core_->GetAccountInfo(first_, {});
    ASSERT_TRUE(info.ok());
    EXPECT_EQ(info->display_name, c.stored);
  }
}

struct NamePair {
  std::string first;
  std::string second;
  bool same;  // the second player cannot take the second name
};

TEST_F(DisplayNamesTest, NamesAreOneWhateverTheirCaseOrForm) {
  const std::vector<NamePair> cases = {
      {"\u00E9lan", "\u00C9LAN", true},
      {"e\u0301lan", "\u00E9lan", true},
      {"Bobby", "\uFF22\uFF2F\uFF22\uFF22\uFF39", true},  // full-width letters
      {"Stra\u00DFe", "STRASSE", true},
      {"\u03A3\u03AF\u03C3\u03C5\u03C6\u03BF\u03C2", "\u03A3\u038A\u03A3\u03A5\u03A6\u039F\u03A3", true},
      {"\u0130stanbul", "i\u0307stanbul", true},
      {"Bobby", "Bobbi", false},
      {"\u00E9lan", "elan", false},  // an accent makes another name
  };
  int round = 0;
  for (const NamePair& c : cases) {
    // Fresh names each round, so one pair does not block the next.
    std::string first = NewPlayer("device-pair-" + std::to_string(round++));
    ASSERT_TRUE(core_->UpdateDisplayName(first, c.first).ok()) << c.first;
    // The second player is the same in every round, and takes a name only in the rounds where the
    // pair differs.
    auto second = core_->UpdateDisplayName(second_, c.second);
    if (c.same) {
      ASSERT_FALSE(second.ok()) << c.first << " / " << c.second;
      EXPECT_EQ(second.error().code, ErrorCode::NameNotAvailable);
    } else {
      EXPECT_TRUE(second.ok()) << c.first << " / " << c.second;
    }
    ASSERT_TRUE(core_->UpdateDisplayName(first, "Gone " + std::to_string(round)).ok());
  }
}

// Both spellings have the same key, so the check for a taken name must not count the player's own
// present name against him.
TEST_F(DisplayNamesTest, APlayerMayChangeTheCaseOfHisOwnName) {
  ASSERT_TRUE(core_->UpdateDisplayName(first_, "\u00E9lan").ok());
  auto renamed = core_->UpdateDisplayName(first_, "\u00C9LAN");
  ASSERT_TRUE(renamed.ok()) << DescribeError(renamed.error());
  EXPECT_EQ(renamed.value(), "\u00C9LAN");
}

TEST_F(DisplayNamesTest, NamesSetOutsideTheUpdateAreFoldedToo) {
  // The title's computer opponent is named by the content, not by a player's update.
  for (const char* name : {"TEST BOT", "test bot", "\uFF34\uFF45\uFF53\uFF54 Bot"}) {
    auto taken = core_->UpdateDisplayName(second_, name);
    ASSERT_FALSE(taken.ok()) << name;
    EXPECT_EQ(taken.error().code, ErrorCode::NameNotAvailable) << name;
  }
}

TEST(DisplayNameKeys, FoldCaseAndCompatibilityForms) {
  struct Case {
    std::string name;
    std::string key;
  };
  const Case cases[] = {
      {"\u00C9LAN", "\u00E9lan"},
      {"E\u0301LAN", "\u00E9lan"},
      {"\uFB01ne", "fine"},  // the ligature
      {"Stra\u00DFe", "strasse"},
  };
  for (const Case& c : cases) {
    auto normalised = DisplayNames::Normalise(c.name);
    ASSERT_TRUE(normalised.ok()) << c.name;
    EXPECT_EQ(normalised->key, c.key) << c.name;
    // The key must come out the same from the normalised text as from the raw input. Otherwise a
    // name already stored and the same name newly typed could miss each other.
    EXPECT_EQ(DisplayNames::KeyOf(normalised->text), c.key) << c.name;
  }
}

}  // namespace
}  // namespace dustup::services::backend::testing
