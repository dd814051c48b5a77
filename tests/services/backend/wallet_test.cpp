/*
 * Adds to and subtracts from a player's currencies through the backend core and checks the
 * reported change, the balance afterwards and the error code on refusal. The expected numbers rest
 * on what a new player starts with: 5 GD and 1000 CH. Refused calls are followed by a fresh read
 * of the balance, to show that nothing was written. The last case runs two threads against one
 * balance.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

using WalletTest = BackendFixture;

TEST_F(WalletTest, ChangesCarryCurrencyNewBalanceAndSignedChange) {
  std::string player;
  std::string ticket = NewPlayer("device-a", &player);
  auto added = core_->AddVirtualCurrency(ticket, "GD", 15);
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(added->player_id, player);
  EXPECT_EQ(added->currency, "GD");
  // The starting 5 plus 15.
  EXPECT_EQ(added->balance, 20);
  EXPECT_EQ(added->change, 15);

  auto taken = core_->SubtractVirtualCurrency(ticket, "CH", 250);
  ASSERT_TRUE(taken.ok());
  EXPECT_EQ(taken->currency, "CH");
  EXPECT_EQ(taken->balance, 750);
  // The change is signed, so a subtraction of 250 reports -250 although the amount passed in is
  // positive.
  EXPECT_EQ(taken->change, -250);
  EXPECT_EQ(Balance(ticket, "CH"), 750);
}

TEST_F(WalletTest, SubtractingMoreThanTheBalanceIsRefusedAndChangesNothing) {
  std::string ticket = NewPlayer("device-a");
  // Taking exactly what is there is allowed and leaves 0; only the next unit is refused.
  auto exact = core_->SubtractVirtualCurrency(ticket, "GD", 5);
  ASSERT_TRUE(exact.ok());
  EXPECT_EQ(exact->balance, 0);

  auto over = core_->SubtractVirtualCurrency(ticket, "GD", 1);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().code, ErrorCode::InsufficientFunds);
  auto far_over = core_->SubtractVirtualCurrency(ticket, "CH", 1001);
  ASSERT_FALSE(far_over.ok());
  EXPECT_EQ(far_over.error().code, ErrorCode::InsufficientFunds);
  EXPECT_EQ(Balance(ticket, "GD"), 0);
  EXPECT_EQ(Balance(ticket, "CH"), 1000);
}

TEST_F(WalletTest, BadAmountsAndCurrenciesAreRefused) {
  std::string ticket = NewPlayer("device-a");
  struct Case {
    const char* currency;
    std::int64_t amount;
    ErrorCode code;
  };
  // 2147483648 is one more than a signed 32-bit integer holds. Each row is tried as an addition
  // and as a subtraction, and both must give the same code.
  const Case cases[] = {
      {"XX", 10, ErrorCode::UnknownCurrency},
      {"", 10, ErrorCode::UnknownCurrency},
      {"CH", -1, ErrorCode::InvalidArgument},
      {"CH", 2147483648LL, ErrorCode::InvalidArgument},
  };
  for (const Case& c : cases) {
    auto added = core_->AddVirtualCurrency(ticket, c.currency, c.amount);
    auto taken = core_->SubtractVirtualCurrency(ticket, c.currency, c.amount);
    ASSERT_FALSE(added.ok());
    ASSERT_FALSE(taken.ok());
    EXPECT_EQ(added.error().code, c.code) << c.currency << " " << c.amount;
    EXPECT_EQ(taken.error().code, c.code) << c.currency << " " << c.amount;
  }
  EXPECT_EQ(Balance(ticket, "CH"), 1000);
}

TEST_F(WalletTest, ABalanceCannotPassTheLargestValue) {
  std::string ticket = NewPlayer("device-a");
  // Lands exactly on the limit: 1000 + 2147482647 = 2147483647. One more is then refused rather
  // than wrapped or clamped.
  ASSERT_TRUE(core_->AddVirtualCurrency(ticket, "CH", 2147483647 - 1000).ok());
  auto over = core_->AddVirtualCurrency(ticket, "CH", 1);
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error().code, ErrorCode::InvalidArgument);
  EXPECT_EQ(Balance(ticket, "CH"), 2147483647);
}

TEST_F(WalletTest, ZeroIsANoOpNotAnError) {
  std::string ticket = NewPlayer("device-a");
  auto added = core_->AddVirtualCurrency(ticket, "CH", 0);
  ASSERT_TRUE(added.ok());
  EXPECT_EQ(added->balance, 1000);
  EXPECT_EQ(added->change, 0);
}

TEST_F(WalletTest, ConcurrentSubtractionsCannotOverdraw) {
  std::string ticket = NewPlayer("device-a");
  // 1000 silver; two threads each try to take 10 silver 80 times: 1600 asked, 1000 there.
  std::atomic<int> granted{0};
  std::atomic<int> refused{0};
  std::atomic<bool> went_negative{false};
  // Counts only success and InsufficientFunds. Any other error would go uncounted, and the totals
  // below would fall short of 160.
  auto spender = [&] {
    for (int i = 0; i < 80; ++i) {
      auto result = core_->SubtractVirtualCurrency(ticket, "CH", 10);
      if (result.ok()) {
        ++granted;
        if (result->balance < 0) went_negative = true;
      } else if (result.error().code == ErrorCode::InsufficientFunds) {
        ++refused;
      }
    }
  };
  std::thread first(spender);
  std::thread second(spender);
  first.join();
  second.join();
  // Read after both joins, so the counts are final. 1000 / 10 = 100 grants, and 160 - 100 = 60
  // refusals, however the threads interleave.
  EXPECT_EQ(granted.load(), 100);
  EXPECT_EQ(refused.load(), 60);
  EXPECT_FALSE(went_negative.load());
  EXPECT_EQ(Balance(ticket, "CH"), 0);
}

}  // namespace
}  // namespace dustup::services::backend::testing
