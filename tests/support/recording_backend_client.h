#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend_client/backend_client.h"
#include "platform/engine/inbox.h"

namespace dustup::testing {

// A backend client in front of another: it writes down every request in order ("name
// detail", e.g. "GetCatalogItems Hats") and can answer chosen requests with an error
// instead of passing them on. Errors arrive through the inbox, as real ones do.
class RecordingBackendClient final : public platform::BackendClient {
 public:
  RecordingBackendClient(std::shared_ptr<platform::BackendClient> inner, engine::Inbox& inbox)
      : inner_(std::move(inner)), inbox_(inbox) {}

  std::vector<std::string> requests;
  // Every currency addition as the phone sent it, proofs and all.
  std::vector<platform::AddUserVirtualCurrencyRequest> additions;

  // The next request whose record starts with `prefix` fails with `code` (once per call).
  void FailNext(const std::string& prefix, platform::BackendErrorCode code) { failures_.push_back({prefix, code}); }
  // Every request whose record starts with `prefix` fails from now on.
  void FailAlways(const std::string& prefix, platform::BackendErrorCode code) { always_[prefix] = code; }

  // Matches the whole record, unlike the failure prefixes: after "GetCatalogItems Hats",
  // Count("GetCatalogItems") is 0 and Count("GetCatalogItems Hats") is 1.
  std::size_t Count(const std::string& record) const {
    std::size_t n = 0;
    for (const auto& r : requests) n += r == record ? 1 : 0;
    return n;
  }
  // The position of the first request equal to `record`, or -1.
  int IndexOf(const std::string& record) const {
    for (std::size_t i = 0; i < requests.size(); ++i) {
      if (requests[i] == record) return static_cast<int>(i);
    }
    // -1 is below any real position, so a test that compares two positions to prove an order
    // should also check that the earlier request was made at all.
    return -1;
  }

  const std::string& TitleId() const override { return inner_->TitleId(); }
  void SetTitleId(std::string title_id) override { inner_->SetTitleId(std::move(title_id)); }
  // The login state is the inner client's. A login failed by the test does not reach that client,
  // so it cannot change this answer.
  bool IsLoggedIn() const override { return inner_->IsLoggedIn(); }

  void LoginWithDeviceId(const platform::LoginWithDeviceIdRequest& r, ResultHandler<platform::LoginResult> ok,
                         ErrorHandler err) override {
    Forward("LoginWithDeviceId", "", r, ok, err, &BackendClient::LoginWithDeviceId);
  }
  void GetRealtimeAuthenticationToken(const platform::GetRealtimeAuthenticationTokenRequest& r,
                                      ResultHandler<platform::GetRealtimeAuthenticationTokenResult> ok,
                                      ErrorHandler err) override {
    Forward("GetRealtimeAuthenticationToken", "", r, ok, err, &BackendClient::GetRealtimeAuthenticationToken);
  }
  void GetAccountInfo(const platform::GetAccountInfoRequest& r, ResultHandler<platform::GetAccountInfoResult> ok,
                      ErrorHandler err) override {
    Forward("GetAccountInfo", r.PlayFabId.empty() ? "name:" + r.TitleDisplayName : "id", r, ok, err,
            &BackendClient::GetAccountInfo);
  }
  void UpdateUserTitleDisplayName(const platform::UpdateUserTitleDisplayNameRequest& r,
                                  ResultHandler<platform::UpdateUserTitleDisplayNameResult> ok,
                                  ErrorHandler err) override {
    Forward("UpdateUserTitleDisplayName", r.DisplayName, r, ok, err, &BackendClient::UpdateUserTitleDisplayName);
  }
  void GetPlayerCombinedInfo(const platform::GetPlayerCombinedInfoRequest& r,
                             ResultHandler<platform::GetPlayerCombinedInfoResult> ok, ErrorHandler err) override {
    Forward("GetPlayerCombinedInfo", r.PlayFabId, r, ok, err, &BackendClient::GetPlayerCombinedInfo);
  }
  void GetCatalogItems(const platform::GetCatalogItemsRequest& r, ResultHandler<platform::GetCatalogItemsResult> ok,
                       ErrorHandler err) override {
    Forward("GetCatalogItems", r.CatalogVersion, r, ok, err, &BackendClient::GetCatalogItems);
  }
  void GetUserInventory(const platform::GetUserInventoryRequest& r, ResultHandler<platform::GetUserInventoryResult> ok,
                        ErrorHandler err) override {
    Forward("GetUserInventory", "", r, ok, err, &BackendClient::GetUserInventory);
  }
  void AddUserVirtualCurrency(const platform::AddUserVirtualCurrencyRequest& r,
                              ResultHandler<platform::ModifyUserVirtualCurrencyResult> ok, ErrorHandler err) override {
    additions.push_back(r);
    Forward("AddUserVirtualCurrency", r.VirtualCurrency + " " + std::to_string(r.Amount), r, ok, err,
            &BackendClient::AddUserVirtualCurrency);
  }
  void SubtractUserVirtualCurrency(const platform::SubtractUserVirtualCurrencyRequest& r,
                                   ResultHandler<platform::ModifyUserVirtualCurrencyResult> ok,
                                   ErrorHandler err) override {
    Forward("SubtractUserVirtualCurrency", r.VirtualCurrency + " " + std::to_string(r.Amount), r, ok, err,
            &BackendClient::SubtractUserVirtualCurrency);
  }
  void PurchaseItem(const platform::PurchaseItemRequest& r, ResultHandler<platform::PurchaseItemResult> ok,
                    ErrorHandler err) override {
    Forward("PurchaseItem", r.CatalogVersion + " " + r.ItemId, r, ok, err, &BackendClient::PurchaseItem);
  }
  void GetUserData(const platform::GetUserDataRequest& r, ResultHandler<platform::GetUserDataResult> ok,
                   ErrorHandler err) override {
    Forward("GetUserData", Join(r.Keys), r, ok, err, &BackendClient::GetUserData);
  }
  void UpdateUserData(const platform::UpdateUserDataRequest& r, ResultHandler<platform::UpdateUserDataResult> ok,
                      ErrorHandler err) override {
    std::vector<std::string> keys;
    for (const auto& [key, value] : r.Data) keys.push_back(key);
    Forward("UpdateUserData", Join(keys), r, ok, err, &BackendClient::UpdateUserData);
  }
  void GetTitleData(const platform::GetTitleDataRequest& r, ResultHandler<platform::GetTitleDataResult> ok,
                    ErrorHandler err) override {
    Forward("GetTitleData", r.Keys.size() > 3 ? std::to_string(r.Keys.size()) + " keys" : Join(r.Keys), r, ok, err,
            &BackendClient::GetTitleData);
  }
  void GetTitleNews(const platform::GetTitleNewsRequest& r, ResultHandler<platform::GetTitleNewsResult> ok,
                    ErrorHandler err) override {
    Forward("GetTitleNews", std::to_string(r.Count), r, ok, err, &BackendClient::GetTitleNews);
  }
  void GetPlayerStatistics(const platform::GetPlayerStatisticsRequest& r,
                           ResultHandler<platform::GetPlayerStatisticsResult> ok, ErrorHandler err) override {
    Forward("GetPlayerStatistics", Join(r.StatisticNames), r, ok, err, &BackendClient::GetPlayerStatistics);
  }
  void UpdatePlayerStatistics(const platform::UpdatePlayerStatisticsRequest& r,
                              ResultHandler<platform::UpdatePlayerStatisticsResult> ok, ErrorHandler err) override {
    std::string detail;
    for (const auto& s : r.Statistics) detail += (detail.empty() ? "" : ",") + s.StatisticName + "=" + std::to_string(s.Value);
    Forward("UpdatePlayerStatistics", detail, r, ok, err, &BackendClient::UpdatePlayerStatistics);
  }
  void GetLeaderboard(const platform::GetLeaderboardRequest& r, ResultHandler<platform::GetLeaderboardResult> ok,
                      ErrorHandler err) override {
    Forward("GetLeaderboard", r.StatisticName, r, ok, err, &BackendClient::GetLeaderboard);
  }
  void GetLeaderboardAroundPlayer(const platform::GetLeaderboardAroundPlayerRequest& r,
                                  ResultHandler<platform::GetLeaderboardAroundPlayerResult> ok,
                                  ErrorHandler err) override {
    Forward("GetLeaderboardAroundPlayer", r.StatisticName, r, ok, err, &BackendClient::GetLeaderboardAroundPlayer);
  }
  void GetFriendsList(const platform::GetFriendsListRequest& r, ResultHandler<platform::GetFriendsListResult> ok,
                      ErrorHandler err) override {
    Forward("GetFriendsList", "", r, ok, err, &BackendClient::GetFriendsList);
  }
  void AddFriend(const platform::AddFriendRequest& r, ResultHandler<platform::AddFriendResult> ok,
                 ErrorHandler err) override {
    Forward("AddFriend", r.FriendPlayFabId, r, ok, err, &BackendClient::AddFriend);
  }
  void RemoveFriend(const platform::RemoveFriendRequest& r, ResultHandler<platform::RemoveFriendResult> ok,
                    ErrorHandler err) override {
    Forward("RemoveFriend", r.FriendPlayFabId, r, ok, err, &BackendClient::RemoveFriend);
  }
  void ExecuteServerFunction(const platform::ExecuteServerFunctionRequest& r,
                             ResultHandler<platform::ExecuteServerFunctionResult> ok, ErrorHandler err) override {
    Forward("ExecuteServerFunction", r.FunctionName, r, ok, err, &BackendClient::ExecuteServerFunction);
  }
  void AndroidDevicePushNotificationRegistration(
      const platform::AndroidDevicePushNotificationRegistrationRequest& r,
      ResultHandler<platform::AndroidDevicePushNotificationRegistrationResult> ok, ErrorHandler err) override {
    Forward("AndroidDevicePushNotificationRegistration", "", r, ok, err,
            &BackendClient::AndroidDevicePushNotificationRegistration);
  }
  void GetTime(const platform::GetTimeRequest& r, ResultHandler<platform::GetTimeResult> ok, ErrorHandler err) override {
    Forward("GetTime", "", r, ok, err, &BackendClient::GetTime);
  }

 private:
  // One armed single-use failure, waiting in failures_ until a record starts with its prefix.
  struct Failure {
    std::string prefix;
    platform::BackendErrorCode code;
  };

  // Joins with commas and no spaces; an empty list gives an empty string, which Forward turns into
  // a record of the bare name.
  static std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
    return out;
  }

  // Finds the error for a record, or nothing when it should go through. Standing failures are
  // looked at first, so while one matches, a single-use failure for the same record is not used
  // up. Among standing ones the map's order decides: with both "GetUser" and "GetUserData" armed,
  // the shorter prefix wins. An empty prefix matches any record.
  std::optional<platform::BackendErrorCode> TakeFailure(const std::string& record) {
    for (const auto& [prefix, code] : always_) {
      if (record.rfind(prefix, 0) == 0) return code;
    }
    for (auto it = failures_.begin(); it != failures_.end(); ++it) {
      if (record.rfind(it->prefix, 0) == 0) {
        // The code is copied out first because erase invalidates the iterator.
        const auto code = it->code;
        failures_.erase(it);
        return code;
      }
    }
    return std::nullopt;
  }

  // Request and Result are deduced from the arguments and the member pointer, so a method paired
  // with the wrong handler type does not compile. The call through the pointer is still virtual
  // and reaches the inner client's own override.
  template <class Request, class Result>
  void Forward(const char* name, const std::string& detail, const Request& request, ResultHandler<Result> ok,
               ErrorHandler err,
               void (platform::BackendClient::*method)(const Request&, ResultHandler<Result>, ErrorHandler)) {
    // Without a detail there is no trailing space, so a plain "GetTime" compares equal in Count
    // and IndexOf.
    const std::string record = detail.empty() ? std::string(name) : std::string(name) + " " + detail;
    requests.push_back(record);
    // Tests whether the optional holds a code, not the code's value, so an enumerator equal to
    // zero would still count as a failure.
    if (auto code = TakeFailure(record)) {
      platform::BackendError error{*code, "failed by the test"};
      // Handler and error are captured by value because the posted call runs after this function
      // has returned.
      inbox_.Post([err, error] { err(error); });
      return;
    }
    (inner_.get()->*method)(request, std::move(ok), std::move(err));
  }

  // Shared ownership keeps the inner client alive for ProfilePhone, which also reaches it through
  // a raw pointer to read past the recorder.
  std::shared_ptr<platform::BackendClient> inner_;
  engine::Inbox& inbox_;
  // Scanned from the oldest on. Arming the same prefix twice fails two matching requests, in the
  // order the codes were given.
  std::vector<Failure> failures_;
  // Holds one code per prefix; arming a prefix again replaces its code.
  std::map<std::string, platform::BackendErrorCode> always_;
};

}  // namespace dustup::testing
