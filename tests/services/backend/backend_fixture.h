#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/backend/backend_core.h"
#include "tests/services/backend/postgres_schema.h"

namespace dustup::services::backend::testing {

// A clock the test moves by hand, so expirations are checked without sleeping.
class ManualClock final : public Clock {
 public:
  TimePoint Now() const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }
  void Advance(std::chrono::seconds by) {
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += by;
  }

 private:
  mutable std::mutex mutex_;
  TimePoint now_ = std::chrono::sys_days(std::chrono::year(2025) / 6 / 1) + std::chrono::hours(12);
};

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "dustup-backend-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A small title: two currencies, a gun catalog, the timed spinner lock and a few values.
inline nlohmann::json SmallTitle() {
  return nlohmann::json::parse(R"({
    "currencies": [
      {"Code": "CH", "DisplayName": "Silver", "InitialDeposit": 1000},
      {"Code": "GD", "DisplayName": "Gold", "InitialDeposit": 5}
    ],
    "catalogs": [
      {"CatalogVersion": "guns", "Items": [
        {"ItemId": "gun_free", "DisplayName": "Free Gun", "VirtualCurrencyPrices": {"CH": 0},
         "CustomData": {"Damage": 200}},
        {"ItemId": "gun_silver", "DisplayName": "Silver Gun", "VirtualCurrencyPrices": {"CH": 600},
         "CustomData": {"Damage": 250}},
        {"ItemId": "gun_gold", "DisplayName": "Gold Gun", "VirtualCurrencyPrices": {"GD": 50},
         "CustomData": {"Damage": 300}}
      ]},
      {"CatalogVersion": "SideItems", "Items": [
        {"ItemId": "spin_availability", "DisplayName": "Spinner Lock",
         "VirtualCurrencyPrices": {"CH": 0}, "LifetimeSeconds": 3600}
      ]}
    ],
    "title_data": {"spinlimit": "3", "globalchat": true, "roomfeespresets": {"presets": [10, 50]}},
    "news": [
      {"NewsId": "old", "Title": "Old", "Body": "old news", "Timestamp": "2025-01-01T00:00:00Z"},
      {"NewsId": "new", "Title": "New", "Body": "new news", "Timestamp": "2025-05-01T00:00:00Z"}
    ],
    "computer_opponents": [
      {"PlayFabId": "AITEST0000000001", "DisplayName": "Test Bot",
       "Data": {"CGID": "gun_silver", "accuracyprop": 0.6}, "Statistics": {"Kills": 7}}
    ]
  })");
}

// A core on an in-memory store with the small title applied; with DUSTUP_TEST_STORE set
// to "postgres", on a schema of its own in the PostgreSQL database DUSTUP_TEST_POSTGRES
// names. Fixtures that extend SetUp return when IsSkipped().
class BackendFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    BackendOptions options;
    if (PostgresRun()) {
      const std::string server = PostgresServer();
      if (server.empty()) {
        GTEST_SKIP() << kWithoutPostgres;
      }
      postgres_ = std::make_unique<PostgresSchema>(server);
      ASSERT_TRUE(postgres_->error().empty()) << postgres_->error();
      options.database_path = postgres_->url();
    }
    options.clock = clock_;
    options.log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(log_mutex_);
      log_.push_back(line);
    };
    auto opened = BackendCore::Open(options);
    ASSERT_TRUE(opened.ok()) << DescribeError(opened.error());
    core_ = std::move(opened).value();
    auto content = TitleContentReader::Parse(SmallTitle());
    ASSERT_TRUE(content.ok()) << DescribeError(content.error());
    ASSERT_TRUE(core_->ApplyContent(content.value()).ok());
    // The wallet's own mechanics; the economy's checks have tests of their own.
    core_->SetEconomy({false, {}});
  }

  // Logs a new device in and returns its session ticket.
  std::string NewPlayer(const std::string& device, std::string* player_id = nullptr) {
    auto login = core_->LoginWithDevice({device, true});
    EXPECT_TRUE(login.ok()) << DescribeError(login.error());
    if (!login.ok()) return {};
    if (player_id != nullptr) *player_id = login->player_id;
    return login->session_ticket;
  }

  std::int32_t Balance(const std::string& ticket, const std::string& currency) {
    auto inventory = core_->GetInventory(ticket);
    EXPECT_TRUE(inventory.ok());
    return inventory.ok() ? inventory->balances.at(currency) : -1;
  }

  std::vector<std::string> LogLines() {
    std::lock_guard<std::mutex> lock(log_mutex_);
    return log_;
  }

  std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
  // Declared before the core, so the core is closed before its schema is dropped.
  std::unique_ptr<PostgresSchema> postgres_;
  std::unique_ptr<BackendCore> core_;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

}  // namespace dustup::services::backend::testing
