#include <gtest/gtest.h>

#include <ostream>

#include "shop/inventory_records.h"
#include "tests/support/profile_world.h"

namespace dustup::testing {
namespace {

using inventory_records::kMaxItemAmount;

// One member of a stored or catalog record, and what the reader must make of it.
struct AmountCase {
  const char* json;     // the member's value as it stands in the record
  int expected;         // what the record holds after reading
  bool reported;        // whether the reader says the value was refused
  friend void PrintTo(const AmountCase& c, std::ostream* os) { *os << TestLabel(c.json); }
};

constexpr int kDefaultPart = 250;

class StoredPartHealth : public ::testing::TestWithParam<AmountCase> {};

// The stored "HP" is the player's own record, read on every start: a value that would
// wrap, or that would make the four-part total overflow, keeps the part's default.
TEST_P(StoredPartHealth, IsTakenOnlyWithinItsBounds) {
  const std::string text = std::string(R"({"HatsAmount":)") + GetParam().json +
                           R"(,"ShirtsAmount":2147483647,"PantsAmount":2147483647,"BootsAmount":250})";
  std::string error;
  const auto hp = inventory_records::ParseHealthPoints(text, &error);
  ASSERT_TRUE(hp.has_value());
  EXPECT_EQ(hp->HatsAmount, GetParam().expected);
  EXPECT_EQ(hp->ShirtsAmount, kDefaultPart);
  EXPECT_EQ(hp->PantsAmount, kDefaultPart);
  EXPECT_EQ(hp->Sum(), GetParam().expected + 3 * kDefaultPart);
  EXPECT_NE(error.find("outside 0 to"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredPartHealth,
    ::testing::Values(AmountCase{"10737418237", kDefaultPart, true}, AmountCase{"4294967546", kDefaultPart, true},
                      AmountCase{"18446744073709551615", kDefaultPart, true},
                      AmountCase{"-9223372036854775808", kDefaultPart, true}, AmountCase{"-1", kDefaultPart, true},
                      AmountCase{"\"10737418237\"", kDefaultPart, true}, AmountCase{"300", 300, false},
                      AmountCase{"\"300\"", 300, false}, AmountCase{"0", 0, false},
                      AmountCase{"1000000", kMaxItemAmount, false}, AmountCase{"1000001", kDefaultPart, true}));

class CatalogAmount : public ::testing::TestWithParam<AmountCase> {};

// Catalog custom data goes into the same sums: a part's health replaces one of the four
// amounts when worn, a gun's damage is what each hit takes off.
TEST_P(CatalogAmount, IsTakenOnlyWithinItsBounds) {
  std::string partError;
  const auto part = inventory_records::ParseCharacterItemData(std::string(R"({"Health":)") + GetParam().json + "}",
                                                               &partError);
  std::string gunError;
  const auto gun = inventory_records::ParseWeaponItemData(std::string(R"({"Damage":)") + GetParam().json + "}",
                                                          &gunError);
  ASSERT_TRUE(part.has_value());
  ASSERT_TRUE(gun.has_value());
  const int expected = GetParam().reported ? 0 : GetParam().expected;
  EXPECT_EQ(part->Health, expected);
  EXPECT_EQ(gun->Damage, expected);
  EXPECT_EQ(partError.empty(), !GetParam().reported) << partError;
  EXPECT_EQ(gunError.empty(), !GetParam().reported) << gunError;
}

INSTANTIATE_TEST_SUITE_P(Values, CatalogAmount,
                         ::testing::Values(AmountCase{"4294967496", 0, true}, AmountCase{"10737418237", 0, true},
                                           AmountCase{"-200", 0, true}, AmountCase{"\"99999999999\"", 0, true},
                                           AmountCase{"1e3", 0, true}, AmountCase{"200", 200, false},
                                           AmountCase{"\"200\"", 200, false}));

// The player's side as the start-up read meets it: a tampered "HP" on the backend must
// leave a health total the duel can use, not one that wrapped.
TEST(StoredHealthRecord, AnOutOfRangeAmountLeavesAUsableTotal) {
  EmbeddedBackend embedded;
  ProfilePhone phone(embedded);
  phone.StartAtMenu();
  phone.Run(3.0f);
  platform::GetUserDataResult result;
  result.Data["Gender"].Value = "Male";
  result.Data["Health"].Value = "1000";
  result.Data["HP"].Value =
      R"({"HatsAmount":10737418237,"ShirtsAmount":2147483647,"PantsAmount":2147483647,"BootsAmount":300})";
  phone.backend().GetUserDataSuccess(result);
  EXPECT_EQ(phone.inventory().GetTotalHealth(), 3 * kDefaultPart + 300);
}

}  // namespace
}  // namespace dustup::testing
