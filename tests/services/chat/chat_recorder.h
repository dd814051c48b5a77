/*
 * Turns a chat client's callbacks into strings, lists and counters that a test can wait on and
 * compare afterwards. Entries are appended in the order the calls arrive and nothing here clears
 * them. There is no lock, so the callbacks have to run on the thread that reads the fields.
 */
#pragma once

#include <string>
#include <vector>

#include "platform/chat/chat_listener.h"

namespace dustup::testing {

// What a chat client told its listener, in order.
class ChatRecorder final : public platform::ChatListener {
 public:
  void DebugReturn(platform::DebugLevel, const std::string& message) override { debug.push_back(message); }
  void OnChatStateChange(platform::ChatState state) override { states.push_back(state); }
  void OnConnected() override { ++connected; }
  void OnDisconnected() override { ++disconnected; }
  void OnGetMessages(const std::string&, const std::vector<std::string>& senders,
                     const std::vector<std::string>& messages) override {
    // The two lists are parallel, and messages must have at least as many entries as senders,
    // which bounds the loop.
    for (std::size_t i = 0; i < senders.size(); ++i) lines.push_back(senders[i] + ": " + messages[i]);
  }
  void OnPrivateMessage(const std::string& sender, const std::string& message, const std::string&) override {
    privates.push_back(sender + ": " + message);
  }
  void OnSubscribed(const std::vector<std::string>& channels, const std::vector<bool>&) override {
    // The per-channel results are dropped, so a refused channel would be listed like a granted
    // one.
    subscribed.insert(subscribed.end(), channels.begin(), channels.end());
  }
  void OnUnsubscribed(const std::vector<std::string>&) override {}
  void OnStatusUpdate(const std::string& user, int status, bool, const std::string&) override {
    statuses.push_back(user + "=" + std::to_string(status));
  }

  std::vector<std::string> debug, lines, privates, subscribed, statuses;
  std::vector<platform::ChatState> states;
  int connected = 0;
  int disconnected = 0;
};

}  // namespace dustup::testing
