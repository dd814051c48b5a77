#include "services/backend/http/backend_api.h"
#include "services/backend/http/message_conversion.h"

namespace dustup::services::backend::http {

namespace wire = protocol::backend::http;
namespace m = protocol::backend::messages;
using namespace conversion;

namespace {

// Serves both currency messages because they use the same five field names. The values fill
// CurrencyRequest by position, so their order must follow its members.
template <typename Request>
CurrencyRequest ToCurrencyRequest(const Request& request) {
  return CurrencyRequest{request.VirtualCurrency, request.Amount, request.Reason,
                         request.Reference, request.Room};
}

}  // namespace

void AddWalletRoutes(ApiRouter& router, BackendCore& core) {
  auto changed = [](const CurrencyChange& change) { return ToMessage(change); };
  router.Add(wire::kGetCatalogItems, [&core](const ApiCall& call) {
    auto request = Read<m::GetCatalogItemsRequest>(call);
    return Answer(core.GetCatalogItems(call.ticket, request.CatalogVersion),
                  [](const std::vector<CatalogItem>& items) { return ToMessage(items); });
  });
  router.Add(wire::kGetUserInventory, [&core](const ApiCall& call) {
    return Answer(core.GetInventory(call.ticket), [](const InventoryResult& inventory) {
      return m::GetUserInventoryResult{ToMessages(inventory.items), inventory.balances};
    });
  });
  router.Add(wire::kAddUserVirtualCurrency, [&core, changed](const ApiCall& call) {
    auto request = Read<m::AddUserVirtualCurrencyRequest>(call);
    return Answer(core.AddVirtualCurrency(call.ticket, ToCurrencyRequest(request), {request.Receipt, request.Replay}),
                  changed);
  });
  router.Add(wire::kSubtractUserVirtualCurrency, [&core, changed](const ApiCall& call) {
    auto request = Read<m::SubtractUserVirtualCurrencyRequest>(call);
    return Answer(core.SubtractVirtualCurrency(call.ticket, ToCurrencyRequest(request)), changed);
  });
  router.Add(wire::kPurchaseItem, [&core](const ApiCall& call) {
    auto request = Read<m::PurchaseItemRequest>(call);
    return Answer(core.PurchaseItem(call.ticket, ToCore(request)),
                  [](const std::vector<ItemInstance>& items) {
                    return m::PurchaseItemResult{ToMessages(items)};
                  });
  });
}

}  // namespace dustup::services::backend::http
