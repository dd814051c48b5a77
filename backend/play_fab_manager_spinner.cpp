/*
 * Keeps the prize spinner's waiting time in step with an expiring inventory item on the backend.
 * Buying that item and reading it back from the inventory end the same way: its expiration is set
 * against the server's clock, and the seconds between them go to SetSpinnerRemainingTime, which
 * stores them and hands them to the spinner on screen. The purchase path also schedules a push
 * notification for the same delay. Requests are answered later, so the work continues in success
 * and failure handlers, and a failed inventory or clock request leaves the stored time as it was.
 */
#include "backend/play_fab_manager.h"

#include "backend/currency_codes.h"
#include "common/scene_objects.h"
#include "menu/ui_manager.h"
#include "progression/spinner_manager.h"
#include "social/push_notification_manager.h"

namespace dustup {

using scene_objects::Show;

namespace {

const std::string kSideItems = "SideItems";
const std::string kSpinnerItem = "spin_availability";
const std::string kSpinsAvailable = "Spins are available!!";
const std::string kSpinsAvailableArabic = "لفات مجانية اسبحت متوفرة";

// The fraction is dropped toward zero and the sign is kept: 90.9 s apart gives 90, and a `later`
// that lies 5 s before `earlier` gives -5.
std::int64_t SecondsBetween(platform::BackendTime later, platform::BackendTime earlier) {
  return std::chrono::duration_cast<std::chrono::seconds>(later - earlier).count();
}

}  // namespace

// --- The spinner's availability item ---

void PlayFabManager::PurchaseSideItem(const std::string& _itemID) {
  static_cast<void>(_itemID);
  platform::PurchaseItemRequest request;
  request.CatalogVersion = kSideItems;
  request.ItemId = kSpinnerItem;
  request.Price = 0;
  request.VirtualCurrency = std::string(currency_codes::kSilver);
  Send(&platform::BackendClient::PurchaseItem, request,
       &PlayFabManager::PurchaseSideItemSuccess, &PlayFabManager::PurchaseSideItemFailed);
}

void PlayFabManager::PurchaseSideItemSuccess(const platform::PurchaseItemResult& _result) {
  world().log().Log("PurchaseSideItemSuccess");
  for (const auto& item : _result.Items) {
    if (!item.Expiration) {
      world().log().Log("PurchaseSideItemSuccess: " + item.ItemId + " has no expiration; the spinner is not locked");
      continue;
    }
    // The lambda takes its own copy of the time, since the clock's answer may arrive after
    // `_result` is gone.
    const platform::BackendTime expiration = *item.Expiration;
    WithServerTime([this, expiration](platform::BackendTime now) {
      const double t = static_cast<double>(std::llabs(SecondsBetween(expiration, now)));
      if (PushNotificationManager* push = PushNotificationManager::Instance()) {
        push->ScheduleNotification(static_cast<float>(t),
                                   world().IsArabic() ? world().Shape(kSpinsAvailableArabic) : kSpinsAvailable);
      }
      SetSpinnerRemainingTime(t);
    });
  }
}

void PlayFabManager::PurchaseSideItemFailed(const platform::BackendError& _error) {
  LogFailure("PurchaseSideItemFailed: ", _error);
  HideSemiFullLoading();
}

void PlayFabManager::GetSpinnerSideItem() {
  Send(&platform::BackendClient::GetUserInventory, {},
       &PlayFabManager::GetSpinnerSideItemSuccess, &PlayFabManager::GetSpinnerSideItemFailed);
}

void PlayFabManager::GetSpinnerSideItemSuccess(const platform::GetUserInventoryResult& _result) {
  world().log().Log("GetSpinnerSideItemSuccess");
  std::optional<platform::ItemInstance> spinnerItem;
  // Both the catalog and the id must match. The loop has no early exit, so of several matching
  // items the last one counts.
  for (const auto& item : _result.Inventory) {
    if (item.CatalogVersion == kSideItems && item.ItemId == kSpinnerItem) spinnerItem = item;
  }
  RestoreSpinnerLock(spinnerItem);
}

void PlayFabManager::GetSpinnerSideItemFailed(const platform::BackendError& _error) {
  LogFailure("GetSpinnerSideItemFailed: ", _error);
}

// A missing item or a missing expiration frees the spinner at once with 0; the server's clock is
// asked only when there is a time to compare it with.
void PlayFabManager::RestoreSpinnerLock(const std::optional<platform::ItemInstance>& item) {
  if (!item) {
    SetSpinnerRemainingTime(0.0);
    return;
  }
  if (!item->Expiration) {
    // The backend drops the item when it expires; one that never expires would lock the
    // spinner for good, so it is taken as no lock.
    world().log().Log("Spin Remaining Time: the spinner item has no expiration; the spinner is free");
    SetSpinnerRemainingTime(0.0);
    return;
  }
  const platform::BackendTime expiration = *item->Expiration;
  WithServerTime([this, expiration](platform::BackendTime now) {
    const std::int64_t remaining = SecondsBetween(expiration, now);
    world().log().Log("Spin Remaining Time: " + std::to_string(remaining));
    SetSpinnerRemainingTime(static_cast<double>(std::llabs(remaining)));
  });
}

// The value is kept in Spinner as well as passed on, so it is not lost while no SpinnerManager
// exists.
void PlayFabManager::SetSpinnerRemainingTime(double seconds) {
  Spinner.RemainingTime = seconds;
  if (SpinnerManager* spinner = SpinnerManager::instance()) spinner->SetRemainingTime(seconds);
}

// Without a client, or when the request fails, `then` is not called at all, so a caller must not
// put work there that has to happen in every case.
void PlayFabManager::WithServerTime(std::function<void(platform::BackendTime)> then) {
  platform::BackendClient* client = Client();
  if (!client) return;
  engine::Ref<PlayFabManager> self = RefTo<PlayFabManager>();
  client->GetTime(
      {},
      [self, then = std::move(then)](const platform::GetTimeResult& result) {
        // The component may be destroyed while the request is under way. This check is what lets
        // the callers' lambdas capture a plain `this`.
        if (self.get()) then(result.Time);
      },
      [self](const platform::BackendError& error) {
        if (PlayFabManager* live = self.get()) live->LogFailure("GetPlayfabTimeFailed: ", error);
      });
}

}  // namespace dustup
