#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/world.h"
#include "platform/realtime/realtime_client.h"
#include "platform/realtime/relay_realtime_client.h"
#include "services/backend/backend_core.h"
#include "services/relay/relay_core.h"
#include "wiring/in_process_relay_transport.h"
#include "wiring/match_reports.h"
#include "wiring/relay_admission.h"

namespace dustup::platform::testing {

using nlohmann::json;
using wiring::MakeInProcessRealtimeClient;

// A listener that writes down every notification, in order, with what it carried.
class Recorder : public RealtimeListener {
 public:
  // One name per notification, in arrival order across all kinds. The lists below hold the
  // contents, each in its own order.
  std::vector<std::string> seen;
  // The latest room list only: every update replaces it, while the other lists grow.
  std::vector<RoomInfo> rooms;
  std::vector<std::pair<RemoteCall, MessageInfo>> calls;
  struct Event {
    int code;
    json content;
    int sender;
  };
  std::vector<Event> events;
  std::vector<NetworkObject> objects;
  std::vector<std::map<std::string, std::string>> property_changes;
  // Codes from failed creates, joins, random joins and other operations share this list; seen
  // tells which kind each was.
  std::vector<RealtimeErrorCode> failures;
  std::vector<int> scenes;
  DisconnectCause cause = DisconnectCause::None;

  // Matches the whole entry, not a prefix, so a failed operation is found only as
  // "OperationFailed:" followed by its exact name.
  bool Saw(const std::string& what) const {
    return std::find(seen.begin(), seen.end(), what) != seen.end();
  }
  std::vector<std::string> Methods() const {
    std::vector<std::string> out;
    for (const auto& call : calls) out.push_back(call.first.Method);
    return out;
  }

  void OnConnectedToMaster() override { seen.push_back("ConnectedToMaster"); }
  void OnJoinedLobby() override { seen.push_back("JoinedLobby"); }
  void OnRoomListUpdate(const std::vector<RoomInfo>& list) override {
    seen.push_back("RoomListUpdate");
    rooms = list;
  }
  void OnCreatedRoom() override { seen.push_back("CreatedRoom"); }
  void OnJoinedRoom() override { seen.push_back("JoinedRoom"); }
  void OnLeftRoom() override { seen.push_back("LeftRoom"); }
  void OnCreateRoomFailed(RealtimeErrorCode code, const std::string&) override {
    seen.push_back("CreateRoomFailed");
    failures.push_back(code);
  }
  void OnJoinRoomFailed(RealtimeErrorCode code, const std::string&) override {
    seen.push_back("JoinRoomFailed");
    failures.push_back(code);
  }
  void OnJoinRandomFailed(RealtimeErrorCode code, const std::string&) override {
    seen.push_back("JoinRandomFailed");
    failures.push_back(code);
  }
  void OnOperationFailed(const std::string& op, RealtimeErrorCode code, const std::string&) override {
    seen.push_back("OperationFailed:" + op);
    failures.push_back(code);
  }
  void OnPlayerEnteredRoom(const RealtimePlayer&) override { seen.push_back("PlayerEntered"); }
  void OnPlayerLeftRoom(const RealtimePlayer&) override { seen.push_back("PlayerLeft"); }
  void OnRoomPropertiesUpdate(const std::map<std::string, std::string>& changed) override {
    seen.push_back("PropertiesUpdate");
    property_changes.push_back(changed);
  }
  void OnMasterClientSwitched(const RealtimePlayer&) override { seen.push_back("MasterSwitched"); }
  void OnRemoteCall(const RemoteCall& call, const MessageInfo& info) override {
    seen.push_back("RemoteCall");
    calls.emplace_back(call, info);
  }
  void OnEvent(std::uint8_t code, const json& content, int sender) override {
    seen.push_back("Event");
    events.push_back({code, content, sender});
  }
  void OnNetworkObjectCreated(const NetworkObject& object, const MessageInfo&) override {
    seen.push_back("NetworkObjectCreated");
    objects.push_back(object);
  }
  void OnLoadScene(int scene) override {
    seen.push_back("LoadScene");
    scenes.push_back(scene);
  }
  void OnDisconnected(DisconnectCause why) override {
    seen.push_back("Disconnected");
    cause = why;
  }
};

// One phone: a World, its realtime client on the shared in-process relay, a recorder.
struct Phone {
  Phone(services::relay::RelayCore& relay, const std::string& device)
      : world(Options(device)), client(MakeInProcessRealtimeClient(relay, world)) {
    world.SetService<RealtimeClient>(client);
    client->AddListener(&recorder);
  }
  // The World also holds the client as a service, so the client can outlive the recorder, which is
  // destroyed first as the later member. Without this removal it would keep a pointer to a dead
  // listener.
  ~Phone() { client->RemoveListener(&recorder); }

  // Static, because the constructor calls it to build the World before any member exists.
  static engine::WorldOptions Options(const std::string& device) {
    engine::WorldOptions options;
    options.deviceId = device;
    return options;
  }
  RealtimeClient& realtime() { return *client; }

  // Must stay declared before the client: members are initialised in this order, and the client is
  // made from the finished World.
  engine::World world;
  std::shared_ptr<RelayRealtimeClient> client;
  Recorder recorder;
  // The backend's player id, filled in by OnlinePhone; it stays empty for a phone made with
  // NewPhone alone.
  std::string user_id;
};

// Several phones on one relay core, stepped together on a virtual clock: each step is one
// 1/60 s frame of every World and the same time on the relay's clock.
class RelayHarness : public ::testing::Test {
 protected:
  static constexpr float kFrame = 1.0f / 60.0f;

  void SetUp() override {
    services::backend::BackendOptions options;
    options.log = [](const std::string&) {};
    auto opened = services::backend::BackendCore::Open(options);
    ASSERT_TRUE(opened.ok());
    backend_ = std::move(opened).value();
    services::relay::RelayOptions relay_options = wiring::RelayOptionsFor(*backend_);
    // Set after the options are derived from the backend, so that the relay expects the same
    // version the phones connect with.
    relay_options.game_version = kVersion;
    // The relay shares the harness's clock, so its time stands still between steps.
    relay_ = std::make_unique<services::relay::RelayCore>(
        relay_options, wiring::RealtimeTokenVerifier(*backend_), clock_);
    wiring::ForwardBans(*backend_, *relay_);
  }
  void TearDown() override {
    // Phones go while the relay they were built on still exists. Forwarding then stops before the
    // relay and, after it, the backend are destroyed as members.
    phones_.clear();
    wiring::StopForwardingBans(*backend_);
  }

  // The authentication values the backend login would set for this device; `sealed` keeps
  // the session key issued with the token, for a transport that seals.
  AuthenticationValues Credentials(const std::string& device, std::string* user_id = nullptr, bool sealed = false) {
    auto login = backend_->LoginWithDevice({device, true});
    EXPECT_TRUE(login.ok());
    auto token = backend_->GetRealtimeToken(login->session_ticket, "dustup-realtime");
    EXPECT_TRUE(token.ok());
    if (user_id != nullptr) *user_id = login->player_id;
    return {0, {{"username", login->player_id}, {"token", token->token}}, sealed ? token->session_key : std::string()};
  }

  Phone& NewPhone(const std::string& device) {
    // Held by pointer so that growing the vector never moves a Phone: tests keep references to it,
    // and its client keeps the recorder's address.
    phones_.push_back(std::make_unique<Phone>(*relay_, device));
    return *phones_.back();
  }

  // A phone that logged in with the backend and is connected to the relay, in the lobby.
  Phone& OnlinePhone(const std::string& device) {
    Phone& phone = NewPhone(device);
    phone.client->SetAuthValues(Credentials(device, &phone.user_id));
    EXPECT_TRUE(phone.client->ConnectUsingSettings(kVersion));
    // Connecting and entering the lobby each need a frame of their own, so every call of
    // OnlinePhone also moves all earlier phones and the clock on by two frames.
    Step();
    EXPECT_TRUE(phone.client->IsConnectedAndReady());
    EXPECT_TRUE(phone.client->JoinLobby());
    Step();
    EXPECT_TRUE(phone.client->InLobby());
    // Assigns over the recorder in place, so the client's registered listener stays valid while
    // the login's notifications are dropped.
    phone.recorder = Recorder();
    return phone;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      // 1/60 s rounded up to whole microseconds. The clock moves before the Worlds tick, so
      // whatever a phone does during its frame already sees the new time.
      clock_->Advance(std::chrono::microseconds(16667));
      for (auto& phone : phones_) phone->world.Tick(kFrame);
    }
  }

  static constexpr const char* kVersion = "1.0";
  // Created with the fixture itself, so it is ready when SetUp hands it to the relay.
  std::shared_ptr<services::relay::ManualTimeSource> clock_ =
      std::make_shared<services::relay::ManualTimeSource>();
  // Declared before the relay so that it is destroyed after it; the relay's token verifier is made
  // from this backend.
  std::unique_ptr<services::backend::BackendCore> backend_;
  std::unique_ptr<services::relay::RelayCore> relay_;
  std::vector<std::unique_ptr<Phone>> phones_;
};

}  // namespace dustup::platform::testing
