#include <gtest/gtest.h>

#include <sstream>

#include "app/dustup-admin/admin_commands.h"
#include "services/backend/backend_core.h"
#include "services/backend/sandbox_payment_provider.h"
#include "tests/app/dustup-server/child_process.h"

namespace dustup::testing {
namespace {

namespace backend = services::backend;

TEST(AdminLedger, ShowListsTheLastWalletChangesNewestFirst) {
  ScratchDir dir{"dustup-admin-ledger"};
  const std::string db = (dir.path / "store.sqlite3").string();
  std::string player;
  {
    backend::BackendOptions options;
    options.database_path = db;
    options.content_dir = backend::BackendOptions::DefaultContentDirectory();
    options.log = [](const std::string&) {};
    auto opened = backend::BackendCore::Open(options);
    ASSERT_TRUE(opened.ok());
    auto login = opened.value()->LoginWithDevice({"ledger-device", true});
    ASSERT_TRUE(login.ok());
    player = login->player_id;
    auto payments = std::make_shared<backend::SandboxPaymentProvider>();
    opened.value()->SetPaymentProvider(payments);
    ASSERT_TRUE(
        opened.value()->AddVirtualCurrency(login->session_ticket, {"GD", 120, "GoldPack", "", ""}, {payments->Issue(120), ""}).ok());
    ASSERT_TRUE(opened.value()->SubtractVirtualCurrency(login->session_ticket, {"CH", 50, "EntryFee", "Newbie", ""}).ok());
  }
  std::ostringstream out, err;
  admin::AdminCommands commands(db, out, err);
  ASSERT_EQ(commands.Show(player), 0) << err.str();
  const std::string shown = out.str();
  const auto fee = shown.find("-50 CH  EntryFee computer/Newbie  balance 950");
  const auto pack = shown.find("+120 GD  GoldPack ");
  ASSERT_NE(fee, std::string::npos) << shown;
  ASSERT_NE(pack, std::string::npos) << shown;
  EXPECT_LT(fee, pack) << "newest first";
}

}  // namespace
}  // namespace dustup::testing
