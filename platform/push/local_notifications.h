#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace dustup::platform {

// The phone's local notifications, kept on the World's clock: each is shown once when its
// time comes, oldest first; clearing cancels every one still waiting. A time that is not
// a finite, non-negative number shows the notification at once rather than never.
class LocalNotifications {
 public:
  void Schedule(double now, double afterSeconds, std::string body);
  void Clear() { waiting_.clear(); }
  // The bodies due by `now`, each handed out only once.
  std::vector<std::string> TakeDue(double now);
  std::size_t Waiting() const { return waiting_.size(); }

 private:
  struct Scheduled {
    double due = 0;
    std::size_t order = 0;
    std::string body;
  };
  std::vector<Scheduled> waiting_;
  std::size_t scheduled_ = 0;
};

}  // namespace dustup::platform
