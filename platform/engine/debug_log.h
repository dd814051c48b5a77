#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dustup::engine {

// The engine's debug log: plain text lines, no levels. A World keeps every line so that
// tests can read them; an optional sink sees each line as it is written (the executable
// prints them with --verbose). Nothing secret is ever written here.
class DebugLog {
 public:
  using Sink = std::function<void(const std::string&)>;

  void Log(std::string line);
  void SetSink(Sink sink) { sink_ = std::move(sink); }
  // Keeping every line costs memory in long bot runs; they can turn it off.
  void SetKeepLines(bool keep) { keep_ = keep; }

  const std::vector<std::string>& Lines() const { return lines_; }
  bool Contains(const std::string& line) const;
  std::size_t Count(const std::string& line) const;
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
  Sink sink_;
  bool keep_ = true;
};

}  // namespace dustup::engine
