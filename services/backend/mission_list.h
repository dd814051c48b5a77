#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "services/backend/backend_options.h"

namespace dustup::services::backend {

// The missions the title offers and the gold each pays, read from the mission list of
// the title's content folder (the same list the phone shows).
class MissionList {
 public:
  // A missing or unreadable list is logged and leaves no mission to pay.
  void Load(const std::filesystem::path& content_dir, const LogSink& log);
  void Set(std::map<std::string, std::int64_t> rewards) { rewards_ = std::move(rewards); }

  std::optional<std::int64_t> RewardOf(const std::string& name) const;
  bool Empty() const { return rewards_.empty(); }

 private:
  std::map<std::string, std::int64_t> rewards_;
};

}  // namespace dustup::services::backend
