#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace dustup::services::backend {

// A PostgreSQL connection of its own that listens for the notifications the writers of
// one store send when they commit board changes. Other schemas in the same database
// send on the same channel; their notifications are told apart by their payload.
// Throws StoreError when the connection cannot be made or is lost.
class FeedListener {
 public:
  FeedListener(const std::string& url, const std::string& channel);
  ~FeedListener();
  FeedListener(const FeedListener&) = delete;
  FeedListener& operator=(const FeedListener&) = delete;

  // The socket to wait on; readable when something arrived.
  int Socket() const;
  // Reads what arrived: the number of notifications for this store.
  std::uint64_t Drain();

 private:
  struct Session;  // the connection and its receiver, kept out of this header

  std::unique_ptr<Session> session_;
};

}  // namespace dustup::services::backend
