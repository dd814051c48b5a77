#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "bot/bots_tally.h"
#include "platform/realtime/relay_transport.h"

namespace dustup::app {

// A phone's way to the relay with a stopwatch: the time from a request the relay answers
// (admission, the lobby, a room) to its answer, and the ways the link closed, told to
// the fleet's tally. The messages pass through unchanged.
class TimedRelayTransport final : public platform::RelayTransport {
 public:
  TimedRelayTransport(std::unique_ptr<platform::RelayTransport> inner, bot::BotsTally& tally)
      : inner_(std::move(inner)), tally_(tally) {}
  ~TimedRelayTransport() override { inner_->Close(); }

  void Open(Handlers handlers) override;
  void Send(const nlohmann::json& message) override;
  void Close() override { inner_->Close(); }
  std::int64_t ServerMillis() const override { return inner_->ServerMillis(); }

  // The answer the relay gives to a request of `type`; empty when it gives none.
  static std::string AnswerTo(const std::string& type);

 private:
  struct Asked {
    std::string request;
    std::string answer;
    std::chrono::steady_clock::time_point at;
  };
  void Heard(const nlohmann::json& message);

  std::unique_ptr<platform::RelayTransport> inner_;
  bot::BotsTally& tally_;
  std::mutex mutex_;
  // The relay answers one phone's requests in the order they were sent.
  std::deque<Asked> asked_;
};

}  // namespace dustup::app
