#include <gtest/gtest.h>

#include <barrier>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/relay/relay_core.h"

namespace dustup::services::relay {
namespace {

using nlohmann::json;

// What one client was sent, from whichever thread sent it.
struct Inbox {
  std::mutex mutex;
  std::vector<std::string> texts;
  bool closed = false;

  std::vector<json> Parsed() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<json> out;
    for (const std::string& text : texts) out.push_back(json::parse(text));
    return out;
  }
  std::size_t Size() {
    std::lock_guard<std::mutex> lock(mutex);
    return texts.size();
  }
  // The first answer to a request at or after `from`; what other threads make the room
  // say may come in between.
  json AnswerSince(std::size_t from) {
    std::lock_guard<std::mutex> lock(mutex);
    for (std::size_t i = from; i < texts.size(); ++i) {
      json message = json::parse(texts[i]);
      const std::string type = message.value("type", "");
      if (type == "joined_room" || type == "error") return message;
    }
    return json();
  }
};

// Built step by step: GCC 12 at -O3 misreads a literal added to a temporary string.
std::string Named(const char* prefix, int n) {
  std::string name(prefix);
  name += std::to_string(n);
  return name;
}

struct Player {
  std::string user;
  int room = -1;  // index in the rooms below; -1 for a player of no duel room
  int seat = 0;   // 0 creates the room
  ConnectionId id = 0;
  int actor = 0;
  std::unique_ptr<Inbox> inbox = std::make_unique<Inbox>();
};

// The relay driven from several threads at once, as its network hosts drive it: every
// room's players sit on different threads, they all talk at once, while another thread
// opens and closes rooms of its own and a browser watches the lobby.
class ConcurrentRoomsTest : public ::testing::Test {
 protected:
  static constexpr int kThreads = 4;
  static constexpr int kDuels = 40;        // rooms of two
  static constexpr int kCrowds = 8;        // rooms of four, every seat on another thread
  static constexpr int kMessages = 150;    // each player's, inside its budget's burst
  static constexpr int kChurnRounds = 40;  // rooms the extra thread opens and closes

  ConcurrentRoomsTest()
      : core_(Options(), [](const std::string&, const std::string& token) { return token == "ok"; },
              std::make_shared<ManualTimeSource>()) {
    for (int room = 0; room < kDuels + kCrowds; ++room) {
      for (int seat = 0; seat < Seats(room); ++seat) {
        Player& player = players_.emplace_back();
        player.user = Named("p", room);
        player.user += Named("-", seat);
        player.room = room;
        player.seat = seat;
      }
    }
  }

  RelayOptions Options() {
    RelayOptions options;
    options.log = [this](const std::string&) {
      std::lock_guard<std::mutex> lock(log_mutex_);
      ++log_lines_;
    };
    return options;
  }

  static int Seats(int room) { return room < kDuels ? 2 : 4; }
  static std::string RoomName(int room) { return Named("room-", room); }
  // Each seat of a room on a thread of its own.
  static int ThreadOf(const Player& player) { return (player.room + player.seat) % kThreads; }

  void Connect(Player& player) {
    PeerLink link;
    Inbox* inbox = player.inbox.get();
    link.send = [inbox](const std::string& text) {
      std::lock_guard<std::mutex> lock(inbox->mutex);
      inbox->texts.push_back(text);
    };
    link.close = [inbox] {
      std::lock_guard<std::mutex> lock(inbox->mutex);
      inbox->closed = true;
    };
    player.id = core_.Open(std::move(link));
    Send(player, {{"type", "connect"}, {"game_version", "1.0"},
                  {"auth", {{"type", 0}, {"username", player.user}, {"token", "ok"}}}});
  }

  void Send(const Player& player, const json& message) { core_.Receive(player.id, message.dump()); }

  // The reply a request got at once: the core answers before Receive returns.
  json Request(Player& player, const json& message) {
    const std::size_t before = player.inbox->Size();
    Send(player, message);
    return player.inbox->AnswerSince(before);
  }

  void Sit(Player& player) {
    json reply = player.seat == 0
                     ? Request(player, {{"type", "create_room"}, {"name", RoomName(player.room)},
                                        {"max_players", Seats(player.room)}})
                     : Request(player, {{"type", "join_room"}, {"name", RoomName(player.room)}});
    ASSERT_EQ(reply.value("type", ""), "joined_room") << player.user << ": " << reply.dump();
    player.actor = reply["actor"];
  }

  static json Talk(const Player& player, int n) {
    json content = {player.user, n};
    if (n % 2 == 0) return {{"type", "rpc"}, {"method", "Say"}, {"args", content}, {"buffered", false}};
    return {{"type", "event"}, {"code", 7}, {"content", content}};
  }

  // Runs `each` for every player of this thread, in turn, one step at a time.
  void OnThread(int thread, const std::function<void(Player&)>& each) {
    for (Player& player : players_) {
      if (ThreadOf(player) == thread) each(player);
    }
  }

  // A thread of its own that keeps the structure busy while the rooms talk.
  void Churn(Player& churner) {
    for (int round = 0; round < kChurnRounds; ++round) {
      const std::string name = Named("churn-", round);
      json made = Request(churner, {{"type", "create_room"}, {"name", name}, {"max_players", 2},
                                    {"properties", {{"k", "v"}}}, {"lobby_keys", {"k"}}});
      ASSERT_EQ(made.value("type", ""), "joined_room") << made.dump();
      Send(churner, {{"type", "set_room"}, {"properties", {{"k", std::to_string(round)}}}});
      Send(churner, {{"type", "leave_room"}});
    }
  }

  // The lobby list as a browser that heard every change sees it: name → entry.
  static std::map<std::string, json> LobbyAsHeard(const std::vector<json>& messages) {
    std::map<std::string, json> rooms;
    for (const json& message : messages) {
      const std::string type = message.value("type", "");
      if (type != "lobby_rooms" && type != "joined_lobby" && type != "room_list") continue;
      for (const json& entry : message["rooms"]) {
        const std::string name = entry["name"];
        if (entry.value("removed", false)) {
          rooms.erase(name);
        } else if (entry.value("changed", false)) {
          json& listed = rooms[name];
          for (const auto& [key, value] : entry.items()) {
            if (key == "properties") {
              for (const auto& [k, v] : value.items()) listed["properties"][k] = v;
            } else if (key != "changed") {
              listed[key] = value;
            }
          }
        } else {
          rooms[name] = entry;
        }
      }
    }
    return rooms;
  }

  static std::map<std::string, int> Counts(const std::map<std::string, json>& rooms) {
    std::map<std::string, int> counts;
    for (const auto& [name, entry] : rooms) counts[name] = entry["player_count"];
    return counts;
  }

  RelayCore core_;
  std::deque<Player> players_;
  std::mutex log_mutex_;
  int log_lines_ = 0;
};

TEST_F(ConcurrentRoomsTest, EveryMessageArrivesOnceInItsSendersOrderAndTheRelayAddsUpAfterwards) {
  Player browser;
  browser.user = "browser";
  Connect(browser);
  Send(browser, {{"type", "join_lobby"}});
  Player churner;
  churner.user = "churner";
  Connect(churner);

  // Rooms whose seat 0 is odd lose that player at the end; even ones lose everybody.
  std::barrier sync(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      OnThread(t, [&](Player& p) { Connect(p); });
      OnThread(t, [&](Player& p) {
        if (p.seat == 0) Sit(p);
      });
      sync.arrive_and_wait();  // every room exists
      OnThread(t, [&](Player& p) {
        if (p.seat != 0) Sit(p);
      });
      sync.arrive_and_wait();  // every seat is taken: now everybody talks at once
      for (int n = 0; n < kMessages; ++n) {
        OnThread(t, [&](Player& p) { Send(p, Talk(p, n)); });
      }
      sync.arrive_and_wait();
      OnThread(t, [&](Player& p) {
        if (p.room % 2 == 0 || p.seat == 0) Send(p, {{"type", "leave_room"}});
      });
    });
  }
  std::thread churn([&] {
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    Churn(churner);
    sync.arrive_and_wait();
  });
  churn.join();
  for (std::thread& thread : threads) thread.join();

  // Every player heard each other player of its room exactly once per message, in that
  // sender's order, stamped with the sender's actor.
  std::map<std::string, const Player*> by_user;
  for (const Player& p : players_) by_user[p.user] = &p;
  std::map<const Player*, std::vector<std::string>> heard;  // the room's traffic, as texts
  for (const Player& receiver : players_) {
    EXPECT_FALSE(receiver.inbox->closed) << receiver.user;
    std::map<std::string, int> next;  // sender → the number expected next
    std::vector<json> messages = receiver.inbox->Parsed();
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const json& m = messages[i];
      const std::string type = m.value("type", "");
      ASSERT_NE(type, "error") << receiver.user << ": " << m.dump();
      if (type != "rpc" && type != "event" && type != "player_left" && type != "master_changed") continue;
      heard[&receiver].push_back(receiver.inbox->texts[i]);
      if (type != "rpc" && type != "event") continue;
      const json& content = type == "rpc" ? m["args"] : m["content"];
      const std::string from = content[0];
      ASSERT_EQ(by_user.count(from), 1u);
      const Player& sender = *by_user[from];
      EXPECT_EQ(sender.room, receiver.room) << receiver.user << " heard another room";
      EXPECT_NE(&sender, &receiver);
      EXPECT_EQ(m["sender"], sender.actor);
      EXPECT_EQ(content[1], next[from]++) << receiver.user << " from " << from;
    }
    for (const Player& sender : players_) {
      if (sender.room != receiver.room || &sender == &receiver) continue;
      EXPECT_EQ(next[sender.user], kMessages) << receiver.user << " from " << sender.user;
    }
    EXPECT_EQ(next.size(), static_cast<std::size_t>(Seats(receiver.room) - 1)) << receiver.user;
  }

  // Any two players of a room heard what they both heard in the same order.
  for (const auto& [a, a_heard] : heard) {
    for (const auto& [b, b_heard] : heard) {
      if (a == b || a->room != b->room) continue;
      std::set<std::string> in_a(a_heard.begin(), a_heard.end()), in_b(b_heard.begin(), b_heard.end());
      std::vector<std::string> common_a, common_b;
      for (const std::string& text : a_heard) {
        if (in_b.count(text) > 0) common_a.push_back(text);
      }
      for (const std::string& text : b_heard) {
        if (in_a.count(text) > 0) common_b.push_back(text);
      }
      EXPECT_EQ(common_a, common_b) << a->user << " and " << b->user;
      // Two of four hear the other two's messages: the order of those is what is compared.
      if (Seats(a->room) == 4) {
        EXPECT_GE(common_a.size(), static_cast<std::size_t>(2 * kMessages));
      }
    }
  }

  // The rooms that kept players, and nobody lost: the relay's counts and the lobby agree.
  std::map<std::string, int> expected;
  for (int room = 1; room < kDuels + kCrowds; room += 2) expected[RoomName(room)] = Seats(room) - 1;
  EXPECT_EQ(core_.RoomCount(), expected.size());
  EXPECT_EQ(core_.PlayersOnline(), players_.size() + 2);
  EXPECT_EQ(Counts(LobbyAsHeard(browser.inbox->Parsed())), expected) << "the browser's list, change by change";
  Player late;
  late.user = "late-browser";
  Connect(late);
  Send(late, {{"type", "join_lobby"}});
  EXPECT_EQ(Counts(LobbyAsHeard(late.inbox->Parsed())), expected) << "the list a newcomer gets";
  for (const Player& p : players_) {
    if (p.room % 2 == 0 || p.seat == 0) continue;
    // The earliest player left in the room is its master now, for every player there.
    std::vector<json> messages = p.inbox->Parsed();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().value("type", ""), "master_changed") << p.user;
  }
}

}  // namespace
}  // namespace dustup::services::relay

namespace dustup::services::relay {
namespace {

// Players banned while their rooms talk, from a thread of their own: each goes at once,
// its opponent hears an unbroken prefix of what it said and then that it left, and no
// other room notices.
TEST_F(ConcurrentRoomsTest, PlayersBannedWhileTheirRoomsTalkLeaveCleanly) {
  std::barrier sync(kThreads + 1);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      OnThread(t, [&](Player& p) { Connect(p); });
      OnThread(t, [&](Player& p) {
        if (p.seat == 0) Sit(p);
      });
      sync.arrive_and_wait();
      OnThread(t, [&](Player& p) {
        if (p.seat != 0) Sit(p);
      });
      sync.arrive_and_wait();
      for (int n = 0; n < kMessages; ++n) {
        OnThread(t, [&](Player& p) { Send(p, Talk(p, n)); });
      }
    });
  }
  auto banned = [](const Player& p) { return p.room < kDuels && p.room % 3 == 0 && p.seat == 1; };
  std::thread bans([&] {
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    for (const Player& p : players_) {
      if (banned(p)) core_.SetBanned(p.user, true);
    }
  });
  bans.join();
  for (std::thread& thread : threads) thread.join();

  std::size_t gone = 0;
  for (const Player& p : players_) {
    EXPECT_EQ(p.inbox->closed, banned(p)) << p.user;
    std::vector<json> messages = p.inbox->Parsed();
    std::map<std::string, int> next;
    bool left = false;
    for (const json& m : messages) {
      const std::string type = m.value("type", "");
      if (type == "player_left") left = true;
      if (type != "rpc" && type != "event") continue;
      EXPECT_FALSE(left) << p.user << " heard a player who had left";
      const json& content = type == "rpc" ? m["args"] : m["content"];
      EXPECT_EQ(content[1], next[content[0].get<std::string>()]++) << p.user;
    }
    if (banned(p)) {
      ++gone;
      EXPECT_EQ(messages.back().value("code", 0), static_cast<int>(ErrorCode::AccountBanned)) << p.user;
      continue;
    }
    const bool lost_opponent = p.room < kDuels && p.room % 3 == 0;
    EXPECT_EQ(left, lost_opponent) << p.user;
    if (!lost_opponent) {
      for (const auto& [from, count] : next) EXPECT_EQ(count, kMessages) << p.user << " from " << from;
    }
  }
  EXPECT_GT(gone, 0u);
  EXPECT_EQ(core_.RoomCount(), static_cast<std::size_t>(kDuels + kCrowds));
  EXPECT_EQ(core_.PlayersOnline(), players_.size() - gone);
}

}  // namespace
}  // namespace dustup::services::relay
