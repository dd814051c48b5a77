/*
 * Feeds byte strings straight to HttpRequestParser, with no socket, and checks its verdict and the
 * request it read. Parse takes everything gathered so far on each call, not just the new bytes,
 * and returns NeedMore, Complete or Refused. After Complete, consumed() says how many bytes the
 * request took; the caller drops those and calls Reset before parsing the next one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "services/backend/http/http_request_parser.h"

namespace dustup::services::backend::http {
namespace {

using Status = HttpRequestParser::Status;

// The first number bounds the head and the second the body, both small so that short inputs can
// cross them: a Content-Length of 65 gives 413, and 280 bytes of unfinished head give 431.
constexpr HttpLimits kLimits{256, 64};

struct Case {
  const char* what;
  std::string bytes;
  Status status;
  int refusal = 0;  // the status a refused request is answered with
};

TEST(HttpRequestParser, TakesWhatTheGameSendsAndRefusesTheRestWithTheRightStatus) {
  // The head is 335 bytes long, so its first 280 hold no blank line. Cut there, it checks that the
  // bound applies before the head has ended.
  const std::string big_header = "POST /v1/time HTTP/1.1\r\nX-Pad: " + std::string(300, 'a') + "\r\n\r\n";
  const std::vector<Case> cases{
      {"a request as the phone sends it",
       "POST /v1/login HTTP/1.1\r\nHost: 127.0.0.1:7770\r\nContent-Type: application/json\r\n"
       "Content-Length: 2\r\n\r\n{}",
       Status::Complete},
      {"no body at all", "GET /health HTTP/1.1\r\n\r\n", Status::Complete},
      {"empty lines before the request line", "\r\n\r\nGET /health HTTP/1.0\r\n\r\n", Status::Complete},
      {"half a head", "POST /v1/login HTTP/1.1\r\nHost: x\r\n", Status::NeedMore},
      {"half a body", "POST /v1/login HTTP/1.1\r\nContent-Length: 10\r\n\r\n{}", Status::NeedMore},
      {"a line without a version", "GET /health\r\n\r\n", Status::Refused, 400},
      {"a target that is not a path", "GET health HTTP/1.1\r\n\r\n", Status::Refused, 400},
      {"two spaces in the line", "GET  /health HTTP/1.1\r\n\r\n", Status::Refused, 400},
      {"not HTTP at all", "\x16\x03\x01\x02junk\r\n\r\n", Status::Refused, 400},
      {"another HTTP version", "GET /health HTTP/2.0\r\n\r\n", Status::Refused, 505},
      {"a header without a colon", "GET /health HTTP/1.1\r\nHost x\r\n\r\n", Status::Refused, 400},
      {"a space before the colon", "GET /health HTTP/1.1\r\nContent-Length : 0\r\n\r\n", Status::Refused, 400},
      {"a folded header line", "GET /health HTTP/1.1\r\nX-A: 1\r\n  2\r\n\r\n", Status::Refused, 400},
      {"a bare line feed in a header", "GET /health HTTP/1.1\r\nX-A: 1\nX-B: 2\r\n\r\n", Status::Refused, 400},
      {"a length that is not a number", "POST /v1/time HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", Status::Refused, 400},
      {"two lengths that disagree",
       "POST /v1/time HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", Status::Refused, 400},
      {"a chunked body", "POST /v1/time HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", Status::Refused, 411},
      {"a body over the bound", "POST /v1/time HTTP/1.1\r\nContent-Length: 65\r\n\r\n", Status::Refused, 413},
      {"headers over the bound", big_header, Status::Refused, 431},
      {"headers over the bound, not yet ended", big_header.substr(0, 280), Status::Refused, 431},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HttpRequestParser whole(kLimits);
    ASSERT_EQ(whole.Parse(c.bytes), c.status);
    // refusal() is looked at only after Refused, as the other two verdicts have no status to
    // compare.
    if (c.status == Status::Refused) {
      EXPECT_EQ(whole.refusal().status, c.refusal);
    }
    // The same bytes a few at a time end the same way.
    HttpRequestParser trickled(kLimits);
    Status status = Status::NeedMore;
    // Each call passes a longer prefix, ending at 1, 4, 7 and so on, and the loop stops at the
    // first verdict other than NeedMore. A bad request may thus be refused before all its bytes
    // are in.
    for (std::size_t end = 1; end <= c.bytes.size() && status == Status::NeedMore; end += 3) {
      status = trickled.Parse(std::string_view(c.bytes).substr(0, end));
    }
    // Steps of three can miss the end: with 24 bytes the last prefix is 22 long. This call
    // supplies the whole input, and is skipped once a verdict has been reached.
    if (status == Status::NeedMore) status = trickled.Parse(c.bytes);
    EXPECT_EQ(status, c.status);
  }
}

TEST(HttpRequestParser, ReadsTheRequestAndLeavesTheNextOneAfterIt) {
  const std::string first =
      "POST /v1/login?x=1 HTTP/1.1\r\nauthorization: Bearer T\r\nContent-Length: 3\r\n\r\nabc";
  const std::string pipelined = first + "GET /health HTTP/1.1\r\n\r\n";
  HttpRequestParser parser(kLimits);
  ASSERT_EQ(parser.Parse(pipelined), Status::Complete);
  // The count stops at the end of the first body, so the GET behind it is neither read nor
  // swallowed.
  EXPECT_EQ(parser.consumed(), first.size());
  const HttpRequest& request = parser.request();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/v1/login");
  // The target keeps the query that the path leaves out.
  EXPECT_EQ(request.target, "/v1/login?x=1");
  EXPECT_EQ(request.body, "abc");
  // The header was sent in lower case, so the lookup must ignore case.
  EXPECT_EQ(request.Header("Authorization"), "Bearer T");
  EXPECT_TRUE(request.keep_alive);

  // The first request is checked before this point because Reset readies the same parser for
  // another one.
  parser.Reset();
  ASSERT_EQ(parser.Parse(std::string_view(pipelined).substr(first.size())), Status::Complete);
  EXPECT_EQ(parser.request().path, "/health");
}

TEST(HttpRequestParser, KeepsTheConnectionAsTheVersionAndTheConnectionHeaderSay) {
  struct Keep {
    const char* head;
    bool keep_alive;
  };
  // HTTP/1.1 stays open unless told to close, and HTTP/1.0 closes unless asked to stay. "TE,
  // Close" checks that the header is read as a list and without regard to case.
  for (const Keep& k : {Keep{"GET / HTTP/1.1\r\n\r\n", true},
                        Keep{"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
                        Keep{"GET / HTTP/1.1\r\nConnection: TE, Close\r\n\r\n", false},
                        Keep{"GET / HTTP/1.0\r\n\r\n", false},
                        Keep{"GET / HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", true}}) {
    SCOPED_TRACE(k.head);
    HttpRequestParser parser(kLimits);
    ASSERT_EQ(parser.Parse(k.head), Status::Complete);
    EXPECT_EQ(parser.request().keep_alive, k.keep_alive);
  }
}

TEST(HttpRequestParser, SaysWhenTheHeadIsReadAndTheClientWaitsToSendTheBody) {
  HttpRequestParser parser(kLimits);
  const std::string head = "POST /v1/time HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n";
  ASSERT_EQ(parser.Parse(head), Status::NeedMore);
  // The head is complete although Parse said NeedMore, so a server can already look at the request
  // and tell the client to go on with its body.
  EXPECT_TRUE(parser.AwaitingBody());
  EXPECT_TRUE(parser.request().expects_continue);
  // The head is passed again along with the body, because Parse expects the input from its
  // beginning.
  ASSERT_EQ(parser.Parse(head + "{}"), Status::Complete);
  EXPECT_EQ(parser.request().body, "{}");
}

}  // namespace
}  // namespace dustup::services::backend::http
