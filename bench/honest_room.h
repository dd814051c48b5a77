#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/hostile_links.h"

// Two honest players in a room of their own, pinging each other through the relay while
// an attack runs elsewhere: A sends an event stamped with this process's clock, B answers
// with the same stamp, so B sees the one-way time and A the round trip.
namespace dustup::bench {

struct Percentiles {
  double p50 = -1;  // -1: no sample
  double p99 = -1;
};

inline Percentiles PercentilesOf(std::vector<double> samples) {
  Percentiles result;
  if (samples.empty()) return result;
  std::sort(samples.begin(), samples.end());
  auto at = [&](double q) {
    const auto index = static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
  };
  result.p50 = at(0.50);
  result.p99 = at(0.99);
  return result;
}

class HonestRoom {
 public:
  // The relay's budget is 50 messages a second per connection; 30 pings keep well inside.
  static constexpr std::chrono::milliseconds kPingPeriod{33};
  static constexpr int kPingCode = 1;
  static constexpr int kAnswerCode = 2;
  // A short attack still leaves some sixty samples (two seconds) for the percentiles.
  static constexpr int kMinimumPings = 60;

  HonestRoom(std::uint16_t port, const std::vector<Account>& players, int first_address)
      : a_(PlayerAddress(first_address), port), b_(PlayerAddress(first_address + 1), port) {
    if (players.size() < 2) return;
    const auto started = Clock::now();
    const auto deadline = started + std::chrono::seconds(12);
    const std::string room = "honest-" + std::to_string(first_address);
    bool ready = a_.Admit(players[0], deadline) && b_.Admit(players[1], deadline);
    a_.Send(json{{"type", wire::kCreateRoom}, {"name", room}, {"max_players", 2}, {"visible", false}}.dump());
    ready = ready && a_.WaitFor(wire::kJoinedRoom, deadline);
    b_.Send(json{{"type", wire::kJoinRoom}, {"name", room}}.dump());
    ready = ready && b_.WaitFor(wire::kJoinedRoom, deadline) && a_.WaitFor(wire::kPlayerEntered, deadline);
    join_ms_ = MillisecondsSince(started);
    if (!ready) return;
    ready_ = true;
    answerer_ = std::thread([this] { Answer(); });
    pinger_ = std::thread([this] { Ping(); });
  }
  ~HonestRoom() { Stop(); }
  HonestRoom(const HonestRoom&) = delete;
  HonestRoom& operator=(const HonestRoom&) = delete;

  bool ready() const { return ready_; }
  double join_ms() const { return join_ms_; }

  struct Figures {
    Percentiles one_way_ms;
    Percentiles round_trip_ms;
    int pings = 0;
    int answered = 0;
    bool connected = false;  // both links up and a last ping answered after the attack
  };

  // Stops pinging, then checks the room still works: one more ping must come back.
  Figures Stop() {
    if (!ready_ || stopped_) return figures_;
    stopped_ = true;
    auto deadline = Clock::now() + std::chrono::seconds(3);
    while (pings_ < kMinimumPings && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    final_ping_ = true;
    deadline = Clock::now() + std::chrono::seconds(3);
    while (!final_answered_ && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop_ = true;
    pinger_.join();
    answerer_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    figures_.one_way_ms = PercentilesOf(one_way_);
    figures_.round_trip_ms = PercentilesOf(round_trip_);
    figures_.pings = pings_;
    figures_.answered = static_cast<int>(round_trip_.size());
    figures_.connected = final_answered_ && a_.connected() && b_.connected();
    return figures_;
  }

 private:
  static std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
  }
  static std::optional<std::int64_t> Stamp(const std::string& text, int code) {
    json message = json::parse(text, nullptr, false);
    if (!message.is_object() || message.value("type", "") != wire::kEvent || message.value("code", -1) != code) {
      return std::nullopt;
    }
    const json& content = message["content"];
    if (!content.is_object() || !content.contains("t") || !content["t"].is_number_integer()) return std::nullopt;
    return content["t"].get<std::int64_t>();
  }

  void Ping() {
    auto next = Clock::now();
    bool final_sent = false;
    while (!stop_) {
      if (Clock::now() >= next && !final_sent) {
        final_sent = final_ping_;
        final_stamp_ = final_sent ? Now() : 0;
        a_.Send(json{{"type", wire::kEvent}, {"code", kPingCode}, {"content", {{"t", final_sent ? final_stamp_.load() : Now()}}}}.dump());
        a_.Flush();
        ++pings_;
        next += kPingPeriod;
      }
      a_.Pump(1, [this](const std::string& text) {
        auto stamp = Stamp(text, kAnswerCode);
        if (!stamp) return;
        std::lock_guard<std::mutex> lock(mutex_);
        round_trip_.push_back(static_cast<double>(Now() - *stamp) / 1e6);
        if (*stamp == final_stamp_) final_answered_ = true;
      });
    }
  }

  void Answer() {
    while (!stop_) {
      b_.Pump(1, [this](const std::string& text) {
        auto stamp = Stamp(text, kPingCode);
        if (!stamp) return;
        {
          std::lock_guard<std::mutex> lock(mutex_);
          one_way_.push_back(static_cast<double>(Now() - *stamp) / 1e6);
        }
        b_.Send(json{{"type", wire::kEvent}, {"code", kAnswerCode}, {"content", {{"t", *stamp}}}}.dump());
        b_.Flush();
      });
    }
  }

  Link a_;
  Link b_;
  bool ready_ = false;
  bool stopped_ = false;
  double join_ms_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> final_ping_{false};
  std::atomic<std::int64_t> final_stamp_{0};
  std::atomic<bool> final_answered_{false};
  std::mutex mutex_;
  std::vector<double> one_way_;
  std::vector<double> round_trip_;
  std::atomic<int> pings_{0};
  Figures figures_;
  std::thread answerer_;
  std::thread pinger_;
};

}  // namespace dustup::bench
