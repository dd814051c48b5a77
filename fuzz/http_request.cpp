// The HTTP front end's request parser on whatever a client may send: the input's first
// byte is the size of the pieces it arrives in, the rest is the bytes. Reading the bytes
// whole and reading them piece by piece must end the same way; a request taken must lie
// within the bytes and the bounds; a refusal must carry a status the server answers with.
// Requests are read one after another from the same bytes, as from a pipelining client.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "services/backend/http/http_request_parser.h"

namespace {

using dustup::fuzz::Require;
using dustup::services::backend::http::HttpLimits;
using dustup::services::backend::http::HttpRequestParser;
using Status = HttpRequestParser::Status;

constexpr HttpLimits kLimits{512, 256};

bool KnownRefusal(int status) {
  for (int known : {400, 411, 413, 431, 505}) {
    if (status == known) return true;
  }
  return false;
}

Status Trickle(HttpRequestParser& parser, std::string_view bytes, std::size_t piece) {
  Status status = Status::NeedMore;
  for (std::size_t end = piece; status == Status::NeedMore && end < bytes.size(); end += piece) {
    status = parser.Parse(bytes.substr(0, end));
  }
  return status == Status::NeedMore ? parser.Parse(bytes) : status;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t piece = data[0] == 0 ? 1 : data[0];
  std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  for (int request = 0; request < 16 && !bytes.empty(); ++request) {
    HttpRequestParser whole(kLimits);
    HttpRequestParser pieces(kLimits);
    const Status status = whole.Parse(bytes);
    Require(Trickle(pieces, bytes, piece) == status, "the bytes in pieces end otherwise than whole");
    if (status == Status::Refused) {
      Require(KnownRefusal(whole.refusal().status), "a refusal without a status the server answers with");
      Require(whole.refusal().status == pieces.refusal().status, "the bytes in pieces are refused otherwise");
      return 0;
    }
    if (status == Status::NeedMore) return 0;
    Require(whole.consumed() > 0 && whole.consumed() <= bytes.size(), "a request taken outside the bytes");
    Require(whole.consumed() == pieces.consumed(), "the bytes in pieces take another length");
    Require(whole.request().body.size() <= kLimits.max_body_bytes, "a body over the bound was taken");
    Require(whole.request().body == pieces.request().body, "the bytes in pieces read another body");
    Require(!whole.request().path.empty() && whole.request().path.front() == '/', "a path that is not a path");
    Require(whole.request().minor_version == 0 || whole.request().minor_version == 1, "an unknown version taken");
    bytes.remove_prefix(whole.consumed());
  }
  return 0;
}
