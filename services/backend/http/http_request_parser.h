#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dustup::services::backend::http {

// One HTTP/1.x request as it came off a connection.
struct HttpRequest {
  std::string method;
  std::string target;  // as sent, query included
  std::string path;    // the target without its query
  int minor_version = 1;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // Whether the client wants the connection kept after the answer: HTTP/1.1 unless it said
  // "Connection: close", HTTP/1.0 only when it said "Connection: keep-alive".
  bool keep_alive = true;
  // "Expect: 100-continue": the client waits for a go-ahead before it sends the body.
  bool expects_continue = false;
  // The client's address, as the connection knows it (not a part of the request's text).
  std::string peer;

  // The first header of this name (names compare without case); empty when absent.
  std::string_view Header(std::string_view name) const;
};

struct HttpLimits {
  std::size_t max_header_bytes = 16 * 1024;  // request line and headers together
  std::size_t max_body_bytes = 64 * 1024;
};

// Why a request is refused: the status to answer with before the connection is closed.
struct HttpRefusal {
  int status = 400;
  std::string message;
};

// Reads one request at a time from the front of what a connection has received so far.
// It is called again with the same bytes and more after each read, and remembers how far
// it got, so a request that arrives a byte at a time costs no more than one that arrives
// whole. Only what the game's client sends is taken: a Content-Length body (or none);
// a chunked body is refused with 411 so the client knows to send its length.
class HttpRequestParser {
 public:
  enum class Status { NeedMore, Complete, Refused };

  explicit HttpRequestParser(HttpLimits limits) : limits_(limits) {}

  // `received` starts at this request's first byte and holds everything read since.
  Status Parse(std::string_view received);
  // After Complete: the request, and how many bytes of `received` it took.
  HttpRequest& request() { return request_; }
  std::size_t consumed() const { return consumed_; }
  // After Refused.
  const HttpRefusal& refusal() const { return refusal_; }
  // Whether the head is read and the body is still to come (for "100 Continue").
  bool AwaitingBody() const { return head_length_ != 0 && status_ == Status::NeedMore; }
  // Forgets this request; the next Parse starts a new one.
  void Reset();

 private:
  Status Refuse(int status, std::string message);
  Status ParseHead(std::string_view head);
  bool ParseRequestLine(std::string_view line);
  bool ParseHeaderLine(std::string_view line);
  Status ReadFraming();

  HttpLimits limits_;
  Status status_ = Status::NeedMore;
  HttpRequest request_;
  HttpRefusal refusal_;
  std::size_t skipped_ = 0;      // empty lines before the request line, which are allowed
  std::size_t scanned_ = 0;      // bytes already searched for the end of the head
  std::size_t head_length_ = 0;  // 0 until the head is parsed
  std::size_t body_length_ = 0;
  std::size_t consumed_ = 0;
};

}  // namespace dustup::services::backend::http
