#include <gtest/gtest.h>

#include "common/scene_objects.h"

namespace dustup::testing {
namespace {

struct DigitsCase {
  double value;
  bool asFloat;  // written from a float, as the labels' figures are
  const char* text;
};

class ShortestDigits : public ::testing::TestWithParam<DigitsCase> {};

// Labels and log lines never write an exponent, however large the figure.
TEST_P(ShortestDigits, WritesDigitsThatReadBack) {
  const DigitsCase& c = GetParam();
  const std::string text =
      c.asFloat ? scene_objects::Decimal(static_cast<float>(c.value)) : scene_objects::Decimal(c.value);
  EXPECT_EQ(text, c.text);
}

INSTANTIATE_TEST_SUITE_P(Values, ShortestDigits,
                         ::testing::Values(DigitsCase{9999999.0, true, "9999999"},
                                           DigitsCase{10000000.0, true, "10000000"},
                                           DigitsCase{1000000.0, true, "1000000"}, DigitsCase{0.45, true, "0.45"},
                                           DigitsCase{3.0, true, "3"}, DigitsCase{0.0, true, "0"},
                                           DigitsCase{-2.5, true, "-2.5"}, DigitsCase{12.5, false, "12.5"},
                                           DigitsCase{123456789.25, false, "123456789.25"},
                                           DigitsCase{0.0001, false, "0.0001"}));

}  // namespace
}  // namespace dustup::testing
