/*
 * Turns the bytes at the front of a connection's buffer into one request or one refusal. Parse
 * looks for the blank line that ends the head, passes the head through request line, header lines
 * and framing, then waits for as many body bytes as Content-Length gave. Progress is kept as
 * offsets from the buffer's first byte, so the caller must keep passing the same bytes with new
 * ones appended. After Complete it drops consumed() bytes and calls Reset before parsing the next
 * request.
 */
#include "services/backend/http/http_request_parser.h"

#include <algorithm>
#include <cctype>

namespace dustup::services::backend::http {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// The size test comes first because std::equal is given no end for b and would otherwise read past
// a shorter one.
bool SameWithoutCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsTokenChar(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Control characters other than a tab never belong in a header value or a target.
bool HasControl(std::string_view text, bool tab_allowed) {
  return std::any_of(text.begin(), text.end(), [tab_allowed](char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') return !tab_allowed;
    return byte < 0x20 || byte == 0x7f;
  });
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Whether a comma-separated header value (as Connection's) holds this token.
bool ListHas(std::string_view list, std::string_view token) {
  // For "keep-alive, close" and the token "close", the first pass compares "keep-alive", drops 11
  // characters with the comma, and the second compares " close" once trimmed.
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    if (SameWithoutCase(Trim(list.substr(0, comma)), token)) return true;
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return false;
}

// A Content-Length value: digits only, and small enough to be a length at all.
bool ReadLength(std::string_view text, std::size_t* length) {
  // Eighteen digits reach at most 999999999999999999, which a 64-bit size_t holds, so the
  // multiplication below cannot wrap. Signs, inner spaces and lists such as "5, 5" fail the digit
  // test.
  if (text.empty() || text.size() > 18) return false;
  std::size_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  *length = value;
  return true;
}

}  // namespace

// The view points into this request's own headers, so it must not outlive them. An absent header
// and one with an empty value look the same to the caller.
std::string_view HttpRequest::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (SameWithoutCase(key, name)) return value;
  }
  return {};
}

// Clears the request and consumed() too, so both must be taken before this call.
void HttpRequestParser::Reset() {
  status_ = Status::NeedMore;
  request_ = HttpRequest{};
  refusal_ = HttpRefusal{};
  skipped_ = scanned_ = head_length_ = body_length_ = consumed_ = 0;
}

// The bool helpers drop the returned status and answer false; ParseHead then returns the status_
// set here.
HttpRequestParser::Status HttpRequestParser::Refuse(int status, std::string message) {
  refusal_ = {status, std::move(message)};
  status_ = Status::Refused;
  return status_;
}

HttpRequestParser::Status HttpRequestParser::Parse(std::string_view received) {
  // Complete and Refused are final: further bytes are not looked at until Reset.
  if (status_ != Status::NeedMore) return status_;
  // Once the head is parsed this block is skipped, so later calls only wait for the body and
  // headers are not added twice.
  if (head_length_ == 0) {
    while (skipped_ + 1 < received.size() && received.substr(skipped_, 2) == kLineEnd) skipped_ += 2;
    // Skipped empty lines have a bound of their own, or a client sending nothing else would never
    // be refused.
    if (skipped_ > limits_.max_header_bytes) return Refuse(400, "the request line is missing");
    // The four-byte end mark may be split between reads, so the search steps back three bytes:
    // with 100 scanned it resumes at 97. Starting no earlier than skipped_ keeps leading empty
    // lines from being taken for the end of the head.
    const std::size_t from = std::max(skipped_, scanned_ >= 3 ? scanned_ - 3 : 0);
    const std::size_t end = received.find(kHeadEnd, from);
    if (end == std::string_view::npos) {
      scanned_ = received.size();
      // Refuses a head that is already too long without waiting for its end, which bounds what is
      // buffered.
      if (received.size() - skipped_ > limits_.max_header_bytes) {
        return Refuse(431, "the request's headers are too large");
      }
      return status_;
    }
    // A head that arrives whole in one read misses the check above, so its full length, end mark
    // included, is measured here.
    if (end + kHeadEnd.size() - skipped_ > limits_.max_header_bytes) {
      return Refuse(431, "the request's headers are too large");
    }
    if (ParseHead(received.substr(skipped_, end - skipped_)) == Status::Refused) return status_;
    head_length_ = end + kHeadEnd.size();
  }
  // Without a body this compares 0 with 0 and the request completes in the same call.
  if (received.size() - head_length_ < body_length_) return status_;
  request_.body.assign(received.substr(head_length_, body_length_));
  // A 120-byte head with a 30-byte body consumes 150; bytes after that belong to the next
  // pipelined request.
  consumed_ = head_length_ + body_length_;
  status_ = Status::Complete;
  return status_;
}

HttpRequestParser::Status HttpRequestParser::ParseHead(std::string_view head) {
  std::size_t line_end = head.find(kLineEnd);
  // A head without headers has no line end; substr then takes all of it and the loop below does
  // not run.
  if (!ParseRequestLine(head.substr(0, line_end))) return status_;
  while (line_end != std::string_view::npos) {
    head.remove_prefix(line_end + kLineEnd.size());
    line_end = head.find(kLineEnd);
    if (!ParseHeaderLine(head.substr(0, line_end))) return status_;
  }
  return ReadFraming();
}

bool HttpRequestParser::ParseRequestLine(std::string_view line) {
  const std::size_t first = line.find(' ');
  // A missing first space is passed on as npos, since npos + 1 would wrap to 0 and search from the
  // start.
  const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
  if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
    Refuse(400, "the request line is not \"METHOD /path HTTP/1.1\"");
    return false;
  }
  const std::string_view method = line.substr(0, first);
  const std::string_view target = line.substr(first + 1, second - first - 1);
  const std::string_view version = line.substr(second + 1);
  if (!IsToken(method) || target.empty() || target.front() != '/' || HasControl(target, false)) {
    Refuse(400, "the request line is not \"METHOD /path HTTP/1.1\"");
    return false;
  }
  if (version == "HTTP/1.1" || version == "HTTP/1.0") {
    request_.minor_version = version.back() - '0';
  } else if (version.size() == 8 && version.substr(0, 5) == "HTTP/" && std::isdigit(static_cast<unsigned char>(version[5])) &&
             version[6] == '.' && std::isdigit(static_cast<unsigned char>(version[7]))) {
    // A well-formed version that is not served, such as HTTP/2.0, gets 505; anything else, even
    // lowercase "http/1.1", gets 400.
    Refuse(505, "only HTTP/1.0 and HTTP/1.1 are served");
    return false;
  } else {
    Refuse(400, "the request line is not \"METHOD /path HTTP/1.1\"");
    return false;
  }
  request_.method.assign(method);
  request_.target.assign(target);
  request_.path.assign(target.substr(0, target.find('?')));
  return true;
}

bool HttpRequestParser::ParseHeaderLine(std::string_view line) {
  // Only the first colon splits the line, so "Host: a:80" keeps "a:80" as its value.
  const std::size_t colon = line.find(':');
  // A line that starts with a space continues the previous one, a form no longer allowed;
  // a space before the colon is how requests are smuggled past other servers.
  if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) {
    Refuse(400, "a request header is malformed");
    return false;
  }
  const std::string_view value = Trim(line.substr(colon + 1));
  // Lines are split at CR LF pairs, so a lone CR or LF would still be inside the value; it is
  // caught here.
  if (HasControl(value, true)) {
    Refuse(400, "a request header is malformed");
    return false;
  }
  request_.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  return true;
}

HttpRequestParser::Status HttpRequestParser::ReadFraming() {
  bool has_length = false;
  for (const auto& [name, value] : request_.headers) {
    if (SameWithoutCase(name, "Transfer-Encoding")) {
      return Refuse(411, "send the request body with a Content-Length, not chunked");
    }
    if (!SameWithoutCase(name, "Content-Length")) continue;
    std::size_t length = 0;
    // Repeated lengths must agree, or the end of this request would be ambiguous. The flag is
    // needed because 0 is a real length: "0" followed by "5" must be refused.
    if (!ReadLength(value, &length) || (has_length && length != body_length_)) {
      return Refuse(400, "the Content-Length header is malformed");
    }
    has_length = true;
    body_length_ = length;
  }
  // Checked as soon as the head is read, before any wait for the body.
  if (body_length_ > limits_.max_body_bytes) return Refuse(413, "the request body is too large");
  const std::string_view connection = request_.Header("Connection");
  request_.keep_alive = request_.minor_version == 1 ? !ListHas(connection, "close")
                                                    : ListHas(connection, "keep-alive");
  request_.expects_continue = request_.minor_version == 1 &&
                              SameWithoutCase(request_.Header("Expect"), "100-continue");
  return status_;
}

}  // namespace dustup::services::backend::http
