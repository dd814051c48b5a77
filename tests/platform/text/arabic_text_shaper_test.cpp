#include "platform/text/arabic_text_shaper.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/utf8.h"

namespace dustup::platform {
namespace {

struct ShapeCase {
  const char* what;
  std::string logical;
  std::u32string visual;  // code points left to right as drawn
};

std::u32string ShapeToCodePoints(const TextShaper& shaper, const std::string& text) {
  return DecodeUtf8(shaper.Shape(text));
}

// Expected forms come from the Arabic Presentation Forms-B table, worked out letter by
// letter: e.g. in "الجولة" alef has nothing to join on its right (isolated FE8D), lam
// starts a join (initial FEDF), jeem sits between two joiners (medial FEA0), waw only
// joins backwards (final FEEE), the second lam starts again after waw (initial FEDF) and
// teh marbuta ends it (final FE94); drawn left to right the word comes out reversed.
TEST(ArabicTextShaperTest, JoinsLettersAndReordersRightToLeft) {
  const ShapeCase cases[] = {
      {"round word", "الجولة", U"\uFE94\uFEDF\uFEEE\uFEA0\uFEDF\uFE8D"},
      {"round banner keeps its spaces", " الجولة ",
       U" \uFE94\uFEDF\uFEEE\uFEA0\uFEDF\uFE8D "},
      {"free spins notice", "لفات مجانية اسبحت متوفرة",
       U"\uFE93\uFEAE\uFED3\uFEEE\uFE98\uFEE3 "
       U"\uFE96\uFEA4\uFE92\uFEB3\uFE8D "
       U"\uFE94\uFEF4\uFEE7\uFE8E\uFEA0\uFEE3 "
       U"\uFE95\uFE8E\uFED4\uFEDF"},
      {"lam-alef becomes one ligature", "سلام", U"\uFEE1\uFEFC\uFEB3"},
      {"tatweel is kept and joins", "جـد", U"\uFEAA\u0640\uFE9F"},
      {"me in chat", "انا", U"\uFE8E\uFEE7\uFE8D"},
  };
  const ArabicTextShaper shaper;
  for (const auto& c : cases) {
    EXPECT_EQ(ShapeToCodePoints(shaper, c.logical), c.visual) << c.what;
  }
}

// Shaping after the marks are gone gives the plain word's joins: "محمد" is meem initial,
// hah medial, meem medial, dal final; kept marks would sit between the letters.
TEST(ArabicTextShaperTest, DropsDiacriticMarks) {
  const ShapeCase cases[] = {
      {"damma, fatha, shadda", "مُحَمَّد", U"\uFEAA\uFEE4\uFEA4\uFEE3"},
      {"tanween and sukun", "كتابًا مْ", U"\uFEE1 \uFE8E\uFE91\uFE8E\uFE98\uFEDB"},
      {"superscript alef", "هٰذا", U"\uFE8D\uFEAC\uFEEB"},
  };
  const ArabicTextShaper shaper;
  for (const auto& c : cases) {
    EXPECT_EQ(ShapeToCodePoints(shaper, c.logical), c.visual) << c.what;
  }
}

TEST(ArabicTextShaperTest, KeepsLatinAndNumbersLeftToRightInsideArabic) {
  const std::u32string round = U"\uFE94\uFEDF\uFEEE\uFEA0\uFEDF\uFE8D";
  const std::u32string ali = U"\uFEF2\uFEE0\uFECB";  // "علي": ain, lam, yeh
  const ShapeCase cases[] = {
      {"banner with its number", " الجولة 3", U"3 " + round + U" "},
      {"two-digit number is not reversed", "الجولة 12", U"12 " + round},
      {"Latin name and number", "Ali علي 42", U"42 " + ali + U" Ali"},
      {"room of a Latin name", " غرفة Ali", U"Ali \uFE94\uFED3\uFEAE\uFECF "},
      {"brackets are mirrored", "علي (3)", U"(3) " + ali},
      {"Arabic-Indic digits", "الجولة ٣", U"3 " + round},
      {"Extended Arabic-Indic digits", "علي ۴۲", U"42 " + ali},
      {"lines keep their order", "علي\nالجولة 3", ali + U"\n3 " + round},
      {"empty line between", "علي\n\nعلي", ali + U"\n\n" + ali},
  };
  const ArabicTextShaper shaper;
  for (const auto& c : cases) {
    EXPECT_EQ(ShapeToCodePoints(shaper, c.logical), c.visual) << c.what;
  }
}

TEST(ArabicTextShaperTest, LeavesTextWithoutArabicAsItWas) {
  const std::string cases[] = {"", "Round 3", "Spins are available!!", "Ali 42 (7)",
                               "Zoë\nNaïve", "tab\there", "0123456789"};
  const ArabicTextShaper shaper;
  for (const auto& text : cases) EXPECT_EQ(shaper.Shape(text), text) << text;
}

TEST(ArabicTextShaperTest, WritesArabicIndicDigitsInWesternForm) {
  const std::pair<std::string, std::string> cases[] = {
      {"٠١٢٣٤٥٦٧٨٩", "0123456789"},
      {"۰۱۲۳۴۵۶۷۸۹", "0123456789"},
      {"Round ٣", "Round 3"},
  };
  const ArabicTextShaper shaper;
  for (const auto& [logical, shown] : cases) EXPECT_EQ(shaper.Shape(logical), shown) << logical;
}

TEST(ArabicTextShaperTest, ReplacesBadBytesAndStillShapes) {
  const ShapeCase cases[] = {
      {"stray byte in English", "abc\xFF" "def", U"abc\uFFFDdef"},
      {"cut-off letter after Arabic", "علي\xD8", U"\uFFFD\uFEF2\uFEE0\uFECB"},
      {"only bad bytes", "\xC0\xAF", U"\uFFFD\uFFFD"},
      {"bad byte between Arabic words", "علي\x80علي",
       U"\uFEF2\uFEE0\uFECB\uFFFD\uFEF2\uFEE0\uFECB"},
  };
  const ArabicTextShaper shaper;
  for (const auto& c : cases) {
    const std::string shown = shaper.Shape(c.logical);
    EXPECT_TRUE(IsValidUtf8(shown)) << c.what;
    EXPECT_EQ(DecodeUtf8(shown), c.visual) << c.what;
  }
}

}  // namespace
}  // namespace dustup::platform
