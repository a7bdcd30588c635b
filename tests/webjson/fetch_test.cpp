// The web client against the fake vendor over real loopback sockets.
#include <gmock/gmock.h>

#include <future>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/format.hpp"
#include "fakevendor/harness.hpp"
#include "support/printers.hpp"
#include "webjson/client.hpp"

namespace {

using fakevendor::Fault;
using namespace std::chrono_literals;

// Each test scripts the vendor's replies with AddFault, calls Fetch, then reads the server's count
// or request log to see what really went over the wire. The count is what tells a retried failure
// from one returned at once.
class FetchTest : public fakevendor::VendorTest {
 protected:
  std::string url(const std::string& path = "/ftps/wm/product/detail?productCode=C1525") const { return server.URL() + path; }
  std::shared_ptr<webjson::Client> web = webjson::New("lcsc", "https://www.lcsc.com/");
};

TEST_F(FetchTest, JSONReplyIsSuccessWhateverTheStatus) {
  // The body decides here, not the status: valid JSON under a 500 is handed back as it came, after
  // a single request, so a caller must look inside the reply for the vendor's own error code.
  server.AddFault(Fault::Reply(500, R"({"code":500,"msg":"boom"})", "application/json"));
  auto r = web->Fetch("POST", url("/ftps/wm/product/query/list"), nlohmann::ordered_json{{"keyword", "x"}});
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(*r, R"({"code":500,"msg":"boom"})");
  EXPECT_EQ(server.Count(), 1);
}

TEST_F(FetchTest, RateLimitedReplyFailsAtOnceAndIsRecognisedThroughWrapping) {
  server.AddFault(Fault::Reply(429, fakevendor::kHTMLBody));
  auto r = web->Fetch("GET", url());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(),
            base::Sprintf("server replied 429 with %d bytes of non-json", fakevendor::kHTMLBody.size()));
  EXPECT_EQ(server.Count(), 1);
  EXPECT_TRUE(webjson::RateLimited(r.error()));
  base::Error wrapped = base::Wrapf(base::Wrapf(r.error(), "lookup: %w"), "assembly: %w");
  EXPECT_TRUE(webjson::RateLimited(wrapped));
  // The same wording in a plain error does not count. Recognition rests on what the error carries,
  // which Wrapf with %w keeps, and not on the message text.
  EXPECT_FALSE(webjson::RateLimited(base::Errorf("server replied 429 with 3 bytes of non-json")));
}

TEST_F(FetchTest, ForbiddenIsRateLimitingButOtherClientErrorsAreNot) {
  // On ties each fault to its path, so the two replies cannot be mixed up.
  server.AddFault(Fault::Reply(403, "").On("/a"));
  server.AddFault(Fault::Reply(404, "not found").On("/b"));
  auto forbidden = web->Fetch("GET", url("/a"));
  auto missing = web->Fetch("GET", url("/b"));
  ASSERT_FALSE(forbidden);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(webjson::RateLimited(forbidden.error()));
  EXPECT_FALSE(webjson::RateLimited(missing.error()));
  EXPECT_EQ(missing.error().Message(), "server replied 404 with 9 bytes of non-json");
  EXPECT_EQ(server.Count(), 2);  // neither was retried
}

// 403, 404 and 410 say the service will not serve the path asked, whatever the body.
TEST_F(FetchTest, RefusalsAreTheStatusesThatDeclineThePath) {
  struct Case {
    int status;
    std::string body;
    std::string type;
    // The status Refused should report, or nullopt when the error is not a refusal of the path.
    std::optional<int> refused;
  };
  // 403 counts both as a refusal and as rate limiting. 429 is left out because it speaks of the
  // pace of requests, not of the path, and 400 because it faults the request itself.
  const Case cases[] = {
      {403, fakevendor::kHTMLBody, "text/html", 403},
      {403, R"({"code":403})", "application/json", 403},
      {404, "404 page not found", "text/plain", 404},
      {410, "", "text/plain", 410},
      {400, "bad request", "text/plain", std::nullopt},
      {429, fakevendor::kHTMLBody, "text/html", std::nullopt},
  };
  for (const Case& c : cases) {
    // Without this the fault of the row before would still be in force beside the new one.
    server.ClearFaults();
    server.AddFault(Fault::Reply(c.status, c.body, c.type));
    auto r = web->Fetch("GET", url());
    ASSERT_FALSE(r) << c.status;
    EXPECT_EQ(webjson::Refused(r.error()), c.refused) << c.status << " " << c.type;
    EXPECT_EQ(webjson::Refused(base::Wrapf(r.error(), "look-up: %w")), c.refused) << "seen through wrapping";
  }
}

TEST_F(FetchTest, ServerErrorWithoutJSONIsTriedThreeTimesWithGrowingPauses) {
  server.AddFault(Fault::Reply(502, ""));
  auto r = web->Fetch("GET", url());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().Message(), "server replied 502 with 0 bytes of non-json");
  EXPECT_FALSE(webjson::RateLimited(r.error()));
  auto log = server.Requests();
  // This must be an ASSERT, since the lines below index up to log[2].
  ASSERT_EQ(log.size(), 3u);
  // Only lower bounds are checked: a slow machine can lengthen the pauses but not shorten them.
  // The second pause is at least twice the first one's bound.
  EXPECT_GE(log[1].At - log[0].At, 400ms);
  EXPECT_GE(log[2].At - log[1].At, 800ms);
}

// A reply whose status says it was served but whose body is not JSON says what it was instead.
// (Each is asked three times, as any reply that is not JSON.)
TEST_F(FetchTest, ServedRepliesThatAreNotJSONSayWhatTheyAre) {
  struct Case {
    const char* name;
    std::string body;
    const char* want;
  };
  // Byte positions count from 1: the document {"code":200} fills bytes 1 to 12, the space is byte
  // 13, and the "a" of "and" is byte 14, the first that does not belong.
  const Case cases[] = {
      {"empty", "", "it is empty"},
      {"a web page in the reply's place", fakevendor::kHTMLBody, "it is a web page, not JSON"},
      {"cut short", fakevendor::kMalformedBody, "it breaks off after 36 bytes"},
      {"text after the document", R"({"code":200} and more)", "it is not JSON from byte 14 on"},
  };
  for (const auto& c : cases) {
    server.ClearFaults();
    server.AddFault(Fault::Reply(200, c.body, "application/json"));
    auto r = web->Fetch("GET", url());
    ASSERT_FALSE(r) << c.name;
    const base::Error* what = webjson::Unreadable(r.error());
    ASSERT_NE(what, nullptr) << c.name << ": " << r.error().Message();
    EXPECT_EQ(what->Message(), c.want) << c.name;
    EXPECT_FALSE(webjson::RateLimited(r.error())) << c.name;
  }
  server.ClearFaults();
  // The same web page as in the table, but under a 502: Unreadable is kept for replies whose
  // status claims success, so it gives null here.
  server.AddFault(Fault::Reply(502, fakevendor::kHTMLBody));
  auto failed = web->Fetch("GET", url());
  ASSERT_FALSE(failed);
  EXPECT_EQ(webjson::Unreadable(failed.error()), nullptr) << "a failed server is not a reply";
}

TEST_F(FetchTest, TransientFailureThenJSONSucceeds) {
  // The fault answers the first two requests and the third gets the server's normal reply, which
  // just fits the three attempts a fetch has.
  server.AddFault(Fault::Reply(503, "<html>busy</html>").Only(2));
  auto r = web->Fetch("GET", url("/ftps/wm/product/detail?productCode=C1"));
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(server.Count(), 3);
}

TEST_F(FetchTest, SeventhConcurrentFetchWaitsForAFreeSlot) {
  // Held requests stay open until Release, so the slots they use stay taken for as long as the
  // test needs.
  server.AddFault(Fault::Held());
  std::vector<std::future<base::Result<std::string>>> calls;
  for (int i = 0; i < 7; ++i)
    calls.push_back(std::async(std::launch::async, [&] { return web->Fetch("GET", url()); }));
  // Waits up to ten seconds for six requests to arrive, and goes on as soon as they have.
  for (int i = 0; i < 1000 && server.InFlight() < 6; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.InFlight(), 6);
  std::this_thread::sleep_for(300ms);  // room for a seventh request to arrive if nothing held it back
  EXPECT_EQ(server.Count(), 6);
  // Faults are cleared before the release. The seventh request arrives only once a slot is free,
  // and would be held in its turn if the fault were still there.
  server.ClearFaults();
  server.Release();
  for (auto& c : calls) EXPECT_TRUE(c.get());
  EXPECT_EQ(server.Count(), 7);
  // Seven requests were served in all, yet no more than six at the same time.
  EXPECT_EQ(server.MaxInFlight(), 6);
}

TEST_F(FetchTest, SendsBrowserHeadersAndTheBodyInKeyOrder) {
  // ordered_json writes keys in the order they were added. Plain nlohmann::json would sort them
  // and put currentPage first.
  nlohmann::ordered_json body;
  body["keyword"] = "10k";
  body["currentPage"] = 1;
  body["pageSize"] = 25;
  ASSERT_TRUE(web->Fetch("POST", url("/ftps/wm/product/query/list"), body));
  auto bare = webjson::New("easyeda", "");
  ASSERT_TRUE(bare->Fetch("GET", url("/api/products/C1525/components")));

  auto log = server.Requests();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].Method, "POST");
  EXPECT_EQ(log[0].Body, R"({"keyword":"10k","currentPage":1,"pageSize":25})");
  EXPECT_EQ(log[0].Headers["User-Agent"],
            "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
            "Chrome/147.0.0.0 Safari/537.36");
  EXPECT_EQ(log[0].Headers["Accept"], "application/json");
  EXPECT_EQ(log[0].Headers["Referer"], "https://www.lcsc.com/");
  EXPECT_EQ(log[0].Headers["Content-Type"], "application/json");
  EXPECT_EQ(log[1].Method, "GET");
  // count shows that the header was not sent at all, which comparing its value could not.
  EXPECT_EQ(log[1].Headers.count("Referer"), 0u);
  EXPECT_EQ(log[1].Headers.count("Content-Type"), 0u);
}

TEST_F(FetchTest, AttemptsThatTimeOutAreRetriedThenTheTransportErrorIsReturned) {
  // The limit applies to each attempt and not to the whole call: a held server still sees three
  // requests.
  web->SetTimeout(300ms);
  server.AddFault(Fault::Held());
  auto r = web->Fetch("GET", url());
  ASSERT_FALSE(r);
  EXPECT_THAT(r.error().Message(), testing::HasSubstr("timed out"));
  // No reply came, so the error carries no HTTP part. That is how a transport failure differs from
  // a bad status.
  EXPECT_FALSE(r.error().HTTP.has_value());
  EXPECT_EQ(server.Count(), 3);
}

TEST_F(FetchTest, RequestsThatCannotBeMadeFailBeforeAnyAttempt) {
  struct Case {
    const char* name;
    std::string url;
    std::optional<nlohmann::ordered_json> body;
    const char* want;
  };
  // The first URL lacks the bracket that closes its IPv6 address. The third row uses the live
  // server's URL, so only the body can stop it; the bytes ff and fe never occur in UTF-8.
  std::vector<Case> cases = {
      {"not a url", "http://[::1", std::nullopt, "parse"},
      {"not a web scheme", "file:///etc/passwd", std::nullopt, "unsupported protocol scheme \"file\""},
      // A stray byte typed into a search: told in words the user can act on, not the library's.
      {"body not encodable", url(), nlohmann::ordered_json{{"keyword", "\xff\xfe"}},
       "the search text holds a byte that is not UTF-8 — retype it"},
  };
  for (const auto& c : cases) {
    auto r = c.body ? web->Fetch("POST", c.url, *c.body) : web->Fetch("POST", c.url);
    ASSERT_FALSE(r) << c.name;
    EXPECT_THAT(r.error().Message(), testing::HasSubstr(c.want)) << c.name;
  }
  // Checked once after the loop, as no row may reach the server.
  EXPECT_EQ(server.Count(), 0);
}

TEST_F(FetchTest, UnreachableServerIsATransportError) {
  // Read while the server is up. After Stop nothing listens at that address, so the connection
  // itself fails.
  std::string dead = url();
  server.Stop();
  auto r = web->Fetch("GET", dead);
  ASSERT_FALSE(r);
  // The method and the quoted URL lead the message, so a user can see which request failed.
  EXPECT_THAT(r.error().Message(), testing::StartsWith("GET \"" + dead + "\": "));
  EXPECT_FALSE(webjson::RateLimited(r.error()));
  // A vendor that refused a moment ago is not asked again: the next request fails at once.
  auto again = web->Fetch("GET", dead);
  ASSERT_FALSE(again);
  EXPECT_THAT(again.error().Message(), testing::HasSubstr("could not reach the vendor"));
}

}  // namespace

namespace {

// A refusal dressed as JSON is still rate limiting: it fails at once and pauses the look-ups.
TEST_F(FetchTest, JSONBodiedRefusalsAreRateLimiting) {
  // For these two statuses the status wins over the body, unlike the 500 with JSON that Fetch
  // returns as a success.
  for (int status : {403, 429}) {
    server.ClearFaults();
    server.AddFault(Fault::Reply(status, R"({"code":429,"message":"too many requests"})", "application/json"));
    // The count runs on across ClearFaults, so each pass measures from its own start. The second
    // pass also shows that the client still sends after a refusal; holding back is left to its
    // caller.
    int before = server.Count();
    auto r = web->Fetch("GET", url());
    ASSERT_FALSE(r) << status;
    EXPECT_EQ(r.error().Message(), base::Sprintf("server replied %d: rate limited", status));
    EXPECT_TRUE(webjson::RateLimited(r.error()));
    EXPECT_EQ(server.Count(), before + 1);
  }
}

// One stray byte that is not UTF-8 in a product's text must not cost the whole page.
TEST_F(FetchTest, StrayBytesAreReplacedAndTheReplyKept) {
  // The bad byte sits in a literal of its own because raw strings do not read escapes. It comes
  // back as U+FFFD, three bytes in UTF-8, so the reply is two bytes longer than what was sent.
  std::string body = std::string(R"({"code":200,"result":{"productModel":"BAD)") + "\xff" + R"(NAME","x":"ok"}})";
  server.AddFault(Fault::Reply(200, body, "application/json"));
  auto r = web->Fetch("GET", url());
  ASSERT_TRUE(r) << r.error().Message();
  EXPECT_EQ(*r, R"({"code":200,"result":{"productModel":"BAD)" "\xEF\xBF\xBD" R"(NAME","x":"ok"}})");
}

// With the six shared slots taken by background look-ups, a request the user waits on starts.
TEST_F(FetchTest, InteractiveRequestsDoNotQueueBehindBackgroundOnes) {
  // Only the product detail path is held. The search path answers at once, so any delay to the
  // user's request comes from the client.
  server.AddFault(Fault::Held().On("/ftps/wm/product/detail"));
  std::vector<std::future<bool>> background;
  // One more than the cap, so a background request is already queued when the user's request
  // starts.
  for (int i = 0; i < webjson::kMaxConcurrent + 1; ++i)
    background.push_back(std::async(std::launch::async, [this] { return static_cast<bool>(web->Fetch("GET", url())); }));
  for (int i = 0; i < 500 && server.InFlight() < webjson::kMaxConcurrent; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server.InFlight(), webjson::kMaxConcurrent);
  auto user = std::async(std::launch::async, [this] {
    // The mark lasts as long as this object, so it must be made before Fetch and in the same
    // scope.
    webjson::Interactive scope;
    return static_cast<bool>(web->Fetch("POST", url("/ftps/wm/product/query/list"), nlohmann::ordered_json{{"keyword", "x"}}));
  });
  // The background requests are still held at this point. A user request queued behind them would
  // run into the ten-second limit instead of becoming ready.
  EXPECT_EQ(user.wait_for(10s), std::future_status::ready);
  server.ClearFaults();
  server.Release();
  for (auto& f : background) EXPECT_TRUE(f.get());
  EXPECT_TRUE(user.get());
  // By now user.get() has returned, so the lambda has ended and its scope object is destroyed.
  EXPECT_FALSE(webjson::Interactive::Active());
}

}  // namespace
