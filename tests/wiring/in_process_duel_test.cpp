/*
 * Plays duels between several phones on one in-process relay, with real backend logins and a clock
 * the tests move by hand. A request returns at once and says only whether the client took it; its
 * outcome reaches the phone's recorder when Step() runs a frame, so the tests go request, Step(),
 * check. The recorder is emptied once a phone is online, which is why exact lists of notifications
 * can be compared. ASSERT guards whatever a later line indexes or depends on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/wiring/phone.h"

namespace dustup::platform::testing {
namespace {

using InProcessDuelTest = RelayHarness;

// The road of one random match as the relay carries it, on two phones.
TEST_F(InProcessDuelTest, TwoPhonesMeetInARandomRoomAndPlayThroughIt) {
  // Both references stay good while more phones are added, because the harness keeps each phone in
  // its own heap allocation.
  Phone& first = OnlinePhone("phone-first");
  Phone& second = OnlinePhone("phone-second");

  // Nobody waits yet: the first phone's random join fails and it creates the room.
  ASSERT_TRUE(first.realtime().JoinRandomRoom({{"n", "n"}}, 2));
  // The join was accepted as a request, so its failure shows only after this frame, as a
  // notification.
  Step();
  ASSERT_EQ(first.recorder.failures, std::vector<RealtimeErrorCode>{RealtimeErrorCode::NoRandomMatchFound});
  RoomOptions options;
  options.MaxPlayers = 2;
  options.CustomRoomProperties = {{"n", "n"}};
  options.CustomRoomPropertiesForLobby = {"n", "n"};
  ASSERT_TRUE(first.realtime().CreateRoom("", options));
  Step();
  EXPECT_EQ(first.recorder.seen, (std::vector<std::string>{"JoinRandomFailed", "CreatedRoom", "JoinedRoom"}));
  EXPECT_TRUE(first.realtime().IsMasterClient());
  EXPECT_EQ(first.realtime().PlayerCount(), 1);
  // The second phone still sits in the lobby, so it learns of the new room from the room list
  // without asking.
  ASSERT_EQ(second.recorder.rooms.size(), 1u);
  EXPECT_EQ(second.recorder.rooms[0].CustomProperties, (RealtimeClient::Properties{{"n", "n"}}));
  EXPECT_EQ(second.recorder.rooms[0].Name, first.realtime().RoomName());

  ASSERT_TRUE(second.realtime().JoinRandomRoom({{"n", "n"}}, 2));
  Step();
  EXPECT_TRUE(second.recorder.Saw("JoinedRoom"));
  EXPECT_TRUE(first.recorder.Saw("PlayerEntered"));
  for (Phone* phone : {&first, &second}) EXPECT_EQ(phone->realtime().PlayerCount(), 2);
  EXPECT_FALSE(second.realtime().IsMasterClient());
  EXPECT_EQ(second.realtime().RoomCustomProperties(), (RealtimeClient::Properties{{"n", "n"}}));

  // The master closes and hides the room, then both send their attributes once.
  ASSERT_TRUE(first.realtime().SetRoomOpen(false));
  ASSERT_TRUE(first.realtime().SetRoomVisible(false));
  // Mixed strings, integers and a float in one array, to show that types and order survive the
  // relay. The fraction sits at index 6, which is checked separately below as a float.
  json attributes = {"PF1", "Rider", "char_male", "gun_colt", 3, 1, 0.45f, 500, 7,
                     "hat_1", "head_1", "shirt_1", "pants_1", "boots_1", 250, 30, "Male"};
  ASSERT_TRUE(first.realtime().RPC(0, "RecieveAtts", attributes, RpcTarget::Others));
  // The clock moves only in Step(), so this reads the same instant at which the call above was
  // sent. The receiver must report that instant and not the later frame in which the call arrived.
  const double sent_at = first.realtime().Time();
  ASSERT_TRUE(second.realtime().RPC(0, "RecieveAtts", attributes, RpcTarget::Others));
  Step();
  EXPECT_FALSE(second.realtime().RoomIsOpen());
  EXPECT_FALSE(second.realtime().RoomIsVisible());
  ASSERT_EQ(second.recorder.calls.size(), 1u);
  const auto& [call, info] = second.recorder.calls[0];
  EXPECT_EQ(call.Method, "RecieveAtts");
  EXPECT_EQ(call.Args, attributes);
  EXPECT_FLOAT_EQ(call.Args[6].get<float>(), 0.45f);
  EXPECT_EQ(info.senderId, first.realtime().LocalActorNumber());
  EXPECT_DOUBLE_EQ(info.SentServerTime, sent_at);
  // Both sent one call and both hold exactly one: RpcTarget::Others does not echo a call to its
  // sender.
  EXPECT_EQ(first.recorder.calls.size(), 1u);

  // The master loads the game scene for the room; both phones are told to load it.
  EXPECT_FALSE(second.realtime().LoadLevel(1));
  // The phone that is not master was refused just above. The exact list {1} on both phones below
  // also shows that its attempt left no second load behind.
  ASSERT_TRUE(first.realtime().LoadLevel(1));
  Step();
  for (Phone* phone : {&first, &second}) EXPECT_EQ(phone->recorder.scenes, std::vector<int>{1});

  // Scene loaded: event 11 to the other phone, then each creates its avatar.
  ASSERT_TRUE(second.realtime().RaiseEvent(11, json::array({1})));
  // The creator gets its object back at once, with view id and owner already set. The other phone
  // hears of it a frame later and must see the same ids.
  auto avatar = second.realtime().Instantiate("NetworkCharacters/NetworkPlayer_FemaleCharacter",
                                              {0.0f, 0.0f, 5.0f}, engine::math::Euler(0.0f, 180.0f, 0.0f),
                                              0, json::array());
  ASSERT_TRUE(avatar.has_value());
  EXPECT_EQ(avatar->OwnerActorNumber, second.realtime().LocalActorNumber());
  Step();
  ASSERT_EQ(first.recorder.events.size(), 1u);
  EXPECT_EQ(first.recorder.events[0].code, 11);
  EXPECT_EQ(first.recorder.events[0].content, json::array({1}));
  EXPECT_EQ(first.recorder.events[0].sender, second.realtime().LocalActorNumber());
  // The event's sender does not hear its own event.
  EXPECT_TRUE(second.recorder.events.empty());
  ASSERT_EQ(first.recorder.objects.size(), 1u);
  EXPECT_EQ(first.recorder.objects[0].ViewId, avatar->ViewId);
  EXPECT_EQ(first.recorder.objects[0].OwnerActorNumber, avatar->OwnerActorNumber);
  EXPECT_EQ(first.recorder.objects[0].Resource, "NetworkCharacters/NetworkPlayer_FemaleCharacter");
  EXPECT_NEAR(first.recorder.objects[0].Position.z, 5.0f, 1e-6f);
  // Rotations are compared by the angle between them, with a tolerance, rather than component by
  // component.
  EXPECT_NEAR(engine::math::Angle(first.recorder.objects[0].Rotation, avatar->Rotation), 0.0f, 0.01f);

  // The round counters: written by the master, heard by both.
  ASSERT_TRUE(first.realtime().SetRoomCustomProperties({{"P1", "2"}, {"P2", "1"}}));
  // Unlike a call to Others, a property change comes back to its writer too. Both keys were set in
  // one request, so each phone gets one notification holding the pair, not two.
  Step();
  for (Phone* phone : {&first, &second}) {
    ASSERT_EQ(phone->recorder.property_changes.size(), 1u);
    EXPECT_EQ(phone->recorder.property_changes[0], (RealtimeClient::Properties{{"P1", "2"}, {"P2", "1"}}));
    EXPECT_EQ(phone->realtime().RoomCustomProperties().at("P1"), "2");
  }

  // One leaves: the other hears it and is master now.
  ASSERT_TRUE(first.realtime().LeaveRoom());
  Step();
  EXPECT_FALSE(first.realtime().InRoom());
  EXPECT_TRUE(second.recorder.Saw("PlayerLeft"));
  EXPECT_TRUE(second.recorder.Saw("MasterSwitched"));
  EXPECT_TRUE(second.realtime().IsMasterClient());
  EXPECT_EQ(second.realtime().PlayerCount(), 1);
}

TEST_F(InProcessDuelTest, NotificationsWaitForTheWorldsNextFrame) {
  // Starts from NewPhone rather than OnlinePhone, because the connection itself is what is
  // observed here.
  Phone& phone = NewPhone("phone-a");
  phone.client->SetAuthValues(Credentials("phone-a"));
  ASSERT_TRUE(phone.client->ConnectUsingSettings(kVersion));
  EXPECT_FALSE(phone.client->ConnectUsingSettings(kVersion)) << "a second connect while connecting";
  // The relay has answered already, but nothing is applied before the World's frame.
  EXPECT_TRUE(phone.recorder.seen.empty());
  EXPECT_FALSE(phone.client->IsConnected());
  // The answer is already queued in the World's inbox; only the Tick inside Step() hands it to the
  // client and its listeners.
  EXPECT_FALSE(phone.world.inbox().Empty());
  Step();
  EXPECT_EQ(phone.recorder.seen, std::vector<std::string>{"ConnectedToMaster"});

  RoomOptions options;
  ASSERT_TRUE(phone.client->CreateRoom("saloon", options));
  EXPECT_FALSE(phone.client->JoinRoom("saloon")) << "one room request at a time";
  // A pending room request makes the client not ready although it is still connected. Readiness
  // returns with the frame that completes the request.
  EXPECT_FALSE(phone.client->IsConnectedAndReady());
  EXPECT_FALSE(phone.client->InRoom());
  Step();
  EXPECT_TRUE(phone.client->InRoom());
  EXPECT_TRUE(phone.client->IsConnectedAndReady());
}

// Each refused phone must get one Disconnected with the right cause and never a ConnectedToMaster
// first. A wrong token and a wrong version must stay distinguishable by that cause.
TEST_F(InProcessDuelTest, ARefusedConnectionEndsInADisconnectWithItsCause) {
  std::string alice_id;
  AuthenticationValues alice = Credentials("phone-alice", &alice_id);
  AuthenticationValues bob = Credentials("phone-bob");
  AuthenticationValues borrowed = alice;
  // The backend really issued this token, but to the other player. It has to fail because it does
  // not belong to the username sent with it.
  borrowed.Parameters["token"] = bob.Parameters["token"];
  AuthenticationValues forged = alice;
  // Starts with the right player id, but the rest is written by hand instead of issued by the
  // backend.
  forged.Parameters["token"] = alice_id + ".4102444800.deadbeef";
  struct Case {
    const char* what;
    AuthenticationValues auth;
    const char* version;
    DisconnectCause cause;
  };
  const Case cases[] = {
      {"another player's token", borrowed, kVersion, DisconnectCause::AuthenticationFailed},
      {"a forged token", forged, kVersion, DisconnectCause::AuthenticationFailed},
      {"another game version", alice, "0.9", DisconnectCause::GameVersionMismatch},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The device name only labels the phone here; who it claims to be comes from the case's
    // authentication values.
    Phone& phone = NewPhone(std::string("phone-") + c.what);
    phone.client->SetAuthValues(c.auth);
    ASSERT_TRUE(phone.client->ConnectUsingSettings(c.version));
    Step();
    EXPECT_EQ(phone.recorder.seen, std::vector<std::string>{"Disconnected"});
    EXPECT_EQ(phone.recorder.cause, c.cause);
    EXPECT_FALSE(phone.client->IsConnected());
    EXPECT_FALSE(phone.client->JoinLobby());
  }
  // The refused phones still exist in the harness, so this count shows that the relay kept no
  // player for them.
  EXPECT_EQ(relay_->PlayersOnline(), 0u);
  // The right key still opens the door afterwards.
  Phone& phone = NewPhone("phone-alice-again");
  phone.client->SetAuthValues(alice);
  ASSERT_TRUE(phone.client->ConnectUsingSettings(kVersion));
  Step();
  EXPECT_TRUE(phone.client->IsConnected());
}

TEST_F(InProcessDuelTest, ALaterPhoneHearsTheBufferedCallsInOrderAndNotThePlainOnes) {
  Phone& host = OnlinePhone("phone-host");
  Phone& guest = OnlinePhone("phone-guest");
  RoomOptions options;
  // Two seats for the duel and a third for the phone that joins later.
  options.MaxPlayers = 3;
  ASSERT_TRUE(host.realtime().CreateRoom("saloon", options));
  Step();
  ASSERT_TRUE(guest.realtime().JoinRoom("saloon"));
  Step();
  for (const char* method : {"OpponentIsReady", "OpponentWeaponDraw"}) {
    ASSERT_TRUE(host.realtime().RPC(0, method, json::array(), RpcTarget::OthersBuffered));
  }
  // The plain call sits between buffered ones on purpose: the guest must hear all four in order,
  // while the late phone must hear the other three with their order unchanged.
  ASSERT_TRUE(host.realtime().RPC(0, "RecieveEmoji", json::array({2}), RpcTarget::Others));
  ASSERT_TRUE(host.realtime().RPC(0, "OpponentFailedShot", json::array(), RpcTarget::OthersBuffered));
  Step();
  EXPECT_EQ(guest.recorder.Methods(), (std::vector<std::string>{"OpponentIsReady", "OpponentWeaponDraw",
                                                                "RecieveEmoji", "OpponentFailedShot"}));
  Phone& late = OnlinePhone("phone-late");
  ASSERT_TRUE(late.realtime().JoinRoom("saloon"));
  Step();
  EXPECT_EQ(late.recorder.Methods(),
            (std::vector<std::string>{"OpponentIsReady", "OpponentWeaponDraw", "OpponentFailedShot"}));
  // Delivered after the room was joined, so the handlers find the room state in place.
  EXPECT_EQ(late.recorder.seen.front(), "JoinedRoom");
}

TEST_F(InProcessDuelTest, AnOversizedCallIsRefusedAndTheDuelGoesOn) {
  Phone& host = OnlinePhone("phone-host");
  Phone& guest = OnlinePhone("phone-guest");
  ASSERT_TRUE(host.realtime().CreateRoom("saloon", RoomOptions{}));
  Step();
  ASSERT_TRUE(guest.realtime().JoinRoom("saloon"));
  Step();
  // The client accepts the 20000-character call; the refusal comes back as a failure notification
  // in the next frame.
  ASSERT_TRUE(guest.realtime().RPC(0, "RecieveAtts", json::array({std::string(20000, 'x')}), RpcTarget::OthersBuffered));
  ASSERT_TRUE(guest.realtime().RPC(0, "OpponentIsReady", json::array(), RpcTarget::OthersBuffered));
  Step();
  EXPECT_EQ(guest.recorder.failures, std::vector<RealtimeErrorCode>{RealtimeErrorCode::MessageTooLarge});
  EXPECT_TRUE(guest.recorder.Saw("OperationFailed:"));
  // The small call sent right after the refused one still arrives, and the sender keeps its place
  // in the room.
  EXPECT_EQ(host.recorder.Methods(), std::vector<std::string>{"OpponentIsReady"});
  EXPECT_TRUE(guest.realtime().InRoom());
  EXPECT_EQ(host.realtime().PlayerCount(), 2);
}

TEST_F(InProcessDuelTest, EveryPhoneOfARoomReadsTheSameMillisecondClock) {
  Phone& host = OnlinePhone("phone-host");
  Phone& guest = OnlinePhone("phone-guest");
  ASSERT_TRUE(host.realtime().CreateRoom("saloon", RoomOptions{}));
  Step();
  ASSERT_TRUE(guest.realtime().JoinRoom("saloon"));
  Step();
  const double before = host.realtime().Time();
  EXPECT_GT(before, 0.0);
  EXPECT_EQ(before, guest.realtime().Time());
  // Time is in seconds but moves in whole milliseconds, so a thousand times its value is an
  // integer.
  EXPECT_DOUBLE_EQ(before * 1000.0, std::round(before * 1000.0));
  // The six steps so far moved the clock 6 * 16667 = 100002 microseconds, 2 past a whole
  // millisecond counted from its start, so 400 more stays within the same one. A seventh step
  // before this would leave 669, and the 400 would then cross over.
  clock_->Advance(std::chrono::microseconds(400));
  EXPECT_EQ(host.realtime().Time(), before) << "less than a millisecond does not show";
  // 400 + 600 microseconds complete one millisecond, so the reading rises by exactly 0.001.
  clock_->Advance(std::chrono::microseconds(600));
  EXPECT_DOUBLE_EQ(host.realtime().Time(), before + 0.001);
  EXPECT_EQ(host.realtime().Time(), guest.realtime().Time());
}

TEST_F(InProcessDuelTest, LeavingComesBackToTheMasterAndDisconnectingTellsTheOthers) {
  Phone& host = OnlinePhone("phone-host");
  Phone& guest = OnlinePhone("phone-guest");
  ASSERT_TRUE(host.realtime().CreateRoom("saloon", RoomOptions{}));
  Step();
  guest.recorder = Recorder();  // it heard the new room in the lobby
  ASSERT_TRUE(guest.realtime().JoinRoom("saloon"));
  Step();
  ASSERT_TRUE(guest.realtime().LeaveRoom());
  Step();
  // One frame brings both the leaving and the return to the master. The lobby is not rejoined by
  // itself, hence the JoinLobby below.
  EXPECT_EQ(guest.recorder.seen, (std::vector<std::string>{"JoinedRoom", "LeftRoom", "ConnectedToMaster"}));
  ASSERT_TRUE(guest.realtime().JoinLobby());
  Step();
  ASSERT_EQ(guest.recorder.rooms.size(), 1u);
  // The room outlives the guest's departure and is listed with the host alone in it.
  EXPECT_EQ(guest.recorder.rooms[0].PlayerCount, 1);
  ASSERT_TRUE(guest.realtime().JoinRoom("saloon"));
  Step();
  host.recorder = Recorder();
  host.realtime().Disconnect();
  // Disconnecting takes effect locally at once; only the notification waits for the frame.
  EXPECT_FALSE(host.realtime().InRoom());
  Step();
  // A disconnect from inside a room reports Disconnected alone, without a LeftRoom before it.
  EXPECT_EQ(host.recorder.seen, std::vector<std::string>{"Disconnected"});
  EXPECT_EQ(host.recorder.cause, DisconnectCause::ClientDisconnect);
  EXPECT_TRUE(guest.recorder.Saw("PlayerLeft"));
  EXPECT_TRUE(guest.realtime().IsMasterClient());
}

}  // namespace
}  // namespace dustup::platform::testing
