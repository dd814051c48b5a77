/*
 * Moves bytes between one non-blocking socket, plain or TLS, and the connection's input and output
 * buffers. Handshake, reads and writes all report Progress, Blocked or Closed, so the event loop
 * need not know which kind of socket it holds.
 */
#include "services/backend/http/http_connection.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace dustup::services::backend::http {

HttpConnection::HttpConnection(std::uint64_t id, int fd, ssl_ctx_st* tls, HttpLimits limits,
                               HttpClock::time_point now)
    : parser(limits),
      accepted_at(now),
      last_activity(now),
      last_write(now),
      id_(id),
      fd_(fd),
      tls_context_(tls),
      handshaken_(tls == nullptr) {
  if (tls == nullptr) return;
  tls_ = SSL_new(tls);
  // On failure `tls_` stays null, `usable()` turns false and the loop closes the connection
  // instead of speaking plain text to a TLS client.
  if (tls_ != nullptr && SSL_set_fd(tls_, fd) != 1) {
    SSL_free(tls_);
    tls_ = nullptr;
  }
  if (tls_ != nullptr) SSL_set_accept_state(tls_);
}

HttpConnection::~HttpConnection() {
  // SSL_set_fd leaves the descriptor with its caller, so it still has to be closed separately.
  if (tls_ != nullptr) SSL_free(tls_);
  if (fd_ >= 0) ::close(fd_);
}

HttpConnection::Io HttpConnection::TlsFailure(int result) {
  // Must directly follow the failed call on the same thread, because SSL_get_error also looks at
  // that thread's error queue.
  switch (SSL_get_error(tls_, result)) {
    case SSL_ERROR_WANT_READ:
    case SSL_ERROR_WANT_WRITE:
      return Io::Blocked;
    default:
      // The reason stays in this thread's queue otherwise and is blamed on the next call.
      ERR_clear_error();
      return Io::Closed;
  }
}

HttpConnection::Io HttpConnection::Handshake() {
  if (handshaken_) return Io::Progress;
  if (tls_ == nullptr) return Io::Closed;
  const int result = SSL_do_handshake(tls_);
  if (result == 1) {
    handshaken_ = true;
    return Io::Progress;
  }
  return TlsFailure(result);
}

HttpConnection::Io HttpConnection::ReadSome(char* into, std::size_t room, std::size_t* got) {
  *got = 0;
  if (tls_ != nullptr) {
    const int result = SSL_read(tls_, into, static_cast<int>(room));
    if (result > 0) {
      *got = static_cast<std::size_t>(result);
      return Io::Progress;
    }
    return TlsFailure(result);
  }
  for (;;) {
    const ssize_t result = ::recv(fd_, into, room, 0);
    if (result > 0) {
      *got = static_cast<std::size_t>(result);
      return Io::Progress;
    }
    // Zero means the client's FIN, which holds only because the callers never ask for zero bytes.
    if (result == 0) return Io::Closed;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? Io::Blocked : Io::Closed;
  }
}

HttpConnection::Io HttpConnection::ReadInto(std::string& scratch, std::size_t cap) {
  while (input.size() < cap) {
    std::size_t got = 0;
    // With a cap of 100 and 90 bytes held, at most 10 are read. Progress from this method means
    // the cap was reached and the socket may hold more.
    const std::size_t room = std::min(scratch.size(), cap - input.size());
    const Io io = ReadSome(scratch.data(), room, &got);
    if (io != Io::Progress) return io;
    input.append(scratch.data(), got);
  }
  return Io::Progress;
}

HttpConnection::Io HttpConnection::Discard(std::string& scratch) {
  for (;;) {
    std::size_t got = 0;
    const Io io = ReadSome(scratch.data(), scratch.size(), &got);
    if (io != Io::Progress) return io;
  }
}

HttpConnection::Io HttpConnection::Flush() {
  while (HasOutput()) {
    // A blocked write resumes where it stopped: with 60 of 100 bytes sent, the next one starts at
    // byte 60.
    const char* from = output.data() + output_sent;
    const std::size_t left = PendingOutput();
    std::size_t wrote = 0;
    if (tls_ != nullptr) {
      // SSL_write takes an int length, so one call is kept to 1 GiB.
      const int result = SSL_write(tls_, from, static_cast<int>(std::min<std::size_t>(left, 1 << 30)));
      if (result <= 0) return TlsFailure(result);
      wrote = static_cast<std::size_t>(result);
    } else {
      const ssize_t result = ::send(fd_, from, left, MSG_NOSIGNAL);
      if (result < 0) {
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? Io::Blocked : Io::Closed;
      }
      wrote = static_cast<std::size_t>(result);
    }
    output_sent += wrote;
  }
  output.clear();
  output_sent = 0;
  return Io::Progress;
}

void HttpConnection::ShutdownWrite() {
  // SSL_shutdown is an error before the handshake is done. Its result is ignored because the FIN
  // follows anyway.
  if (tls_ != nullptr && handshaken_) {
    SSL_shutdown(tls_);
    ERR_clear_error();
  }
  ::shutdown(fd_, SHUT_WR);
}

}  // namespace dustup::services::backend::http
