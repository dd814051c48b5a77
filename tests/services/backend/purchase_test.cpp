/*
 * Buys catalog items for new players, who start with 1000 CH and 5 GD, and checks that the debit
 * and the grant happen together or not at all. A request names the catalog, the item, the price
 * the buyer expects and the currency, and is compared with the listing before any money moves.
 * Timed items are followed with the manual clock up to the moment they expire.
 */
#include <gtest/gtest.h>

#include "tests/services/backend/backend_fixture.h"

namespace dustup::services::backend::testing {
namespace {

using PurchaseTest = BackendFixture;

TEST_F(PurchaseTest, APurchaseDebitsAndGrantsTogether) {
  std::string ticket = NewPlayer("device-a");
  auto bought = core_->PurchaseItem(ticket, {"guns", "gun_silver", 600, "CH"});
  ASSERT_TRUE(bought.ok()) << DescribeError(bought.error());
  ASSERT_EQ(bought->size(), 1u);
  EXPECT_EQ(bought->front().item_id, "gun_silver");
  EXPECT_EQ(bought->front().catalog_version, "guns");
  EXPECT_EQ(bought->front().unit_currency, "CH");
  EXPECT_EQ(bought->front().unit_price, 600u);
  // The gun is not a timed item, so it carries no expiration at all rather than a far one.
  EXPECT_FALSE(bought->front().expiration.has_value());

  auto inventory = core_->GetInventory(ticket);
  ASSERT_TRUE(inventory.ok());
  ASSERT_EQ(inventory->items.size(), 1u);
  EXPECT_EQ(inventory->items.front().display_name, "Silver Gun");
  // 1000 - 600 = 400, read in the same answer as the granted item.
  EXPECT_EQ(inventory->balances.at("CH"), 400);
}

TEST_F(PurchaseTest, AFailedPurchaseChangesNothing) {
  std::string ticket = NewPlayer("device-a");
  struct Case {
    PurchaseRequest request;
    ErrorCode code;
  };
  // All rows run on one player in turn, so the single check after the loop covers every refusal.
  // The player could afford each CH price here, so those rows fail on the listing alone. The last
  // row names the right price and fails only because 5 GD do not pay for 50.
  const Case cases[] = {
      {{"guns", "gun_silver", 500, "CH"}, ErrorCode::PriceMismatch},  // cheaper than listed
      {{"guns", "gun_silver", 601, "CH"}, ErrorCode::PriceMismatch},  // dearer than listed
      {{"guns", "gun_silver", 600, "GD"}, ErrorCode::PriceMismatch},  // not sold for gold
      {{"guns", "gun_none", 0, "CH"}, ErrorCode::ItemNotFound},
      {{"Hats", "gun_silver", 600, "CH"}, ErrorCode::ItemNotFound},    // wrong catalog
      {{"guns", "gun_gold", 50, "GD"}, ErrorCode::InsufficientFunds},  // 5 gold only
  };
  for (const Case& c : cases) {
    auto result = core_->PurchaseItem(ticket, c.request);
    ASSERT_FALSE(result.ok()) << c.request.item_id;
    EXPECT_EQ(result.error().code, c.code) << c.request.item_id << " " << c.request.price;
  }
  auto inventory = core_->GetInventory(ticket);
  ASSERT_TRUE(inventory.ok());
  EXPECT_TRUE(inventory->items.empty());
  EXPECT_EQ(inventory->balances.at("CH"), 1000);
  EXPECT_EQ(inventory->balances.at("GD"), 5);
}

TEST_F(PurchaseTest, TheLastCoinsBuyButNoMore) {
  std::string ticket = NewPlayer("device-a");
  // 1000 - 400 leaves 600, exactly the price, so the purchase must be allowed to bring the balance
  // down to 0.
  ASSERT_TRUE(core_->SubtractVirtualCurrency(ticket, "CH", 400).ok());
  ASSERT_TRUE(core_->PurchaseItem(ticket, {"guns", "gun_silver", 600, "CH"}).ok());
  EXPECT_EQ(Balance(ticket, "CH"), 0);
  auto again = core_->PurchaseItem(ticket, {"guns", "gun_silver", 600, "CH"});
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.error().code, ErrorCode::InsufficientFunds);
}

TEST_F(PurchaseTest, TimedItemsExpireAndLeaveTheInventory) {
  std::string ticket = NewPlayer("device-a");
  const TimePoint bought_at = clock_->Now();
  // A price of 0 is a valid purchase: the item is granted and the balance stays at 1000.
  auto lock = core_->PurchaseItem(ticket, {"SideItems", "spin_availability", 0, "CH"});
  ASSERT_TRUE(lock.ok()) << DescribeError(lock.error());
  ASSERT_TRUE(lock->front().expiration.has_value());
  EXPECT_EQ(*lock->front().expiration, bought_at + std::chrono::hours(1));
  EXPECT_EQ(Balance(ticket, "CH"), 1000);

  clock_->Advance(std::chrono::minutes(59));
  auto before = core_->GetInventory(ticket);
  ASSERT_TRUE(before.ok());
  ASSERT_EQ(before->items.size(), 1u);
  EXPECT_EQ(before->items.front().item_id, "spin_availability");
  EXPECT_EQ(*before->items.front().expiration, bought_at + std::chrono::hours(1));

  // 59 + 1 minutes is the expiration time itself, not a moment past it, so an item is already gone
  // at the instant it expires.
  clock_->Advance(std::chrono::minutes(1));
  auto after = core_->GetInventory(ticket);
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(after->items.empty());

  // The combined answer is another way to the inventory and has to leave out expired items as
  // well.
  CombinedInfoRequest request;
  request.inventory = true;
  auto combined = core_->GetCombinedInfo(ticket, request);
  ASSERT_TRUE(combined.ok());
  EXPECT_TRUE(combined->inventory->empty());
}

TEST_F(PurchaseTest, ExpiredItemsDoNotHideLaterOnes) {
  std::string ticket = NewPlayer("device-a");
  ASSERT_TRUE(core_->PurchaseItem(ticket, {"SideItems", "spin_availability", 0, "CH"}).ok());
  // Two hours put the first item one hour past its end when the second is bought.
  clock_->Advance(std::chrono::hours(2));
  ASSERT_TRUE(core_->PurchaseItem(ticket, {"SideItems", "spin_availability", 0, "CH"}).ok());
  auto inventory = core_->GetInventory(ticket);
  ASSERT_TRUE(inventory.ok());
  ASSERT_EQ(inventory->items.size(), 1u);
  // The new item's hour counts from its own purchase and is not added to what the expired one had.
  EXPECT_EQ(*inventory->items.front().expiration, clock_->Now() + std::chrono::hours(1));
}

}  // namespace
}  // namespace dustup::services::backend::testing
