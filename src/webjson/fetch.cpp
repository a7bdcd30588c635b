// Fetch: one libcurl easy handle per attempt, a semaphore slot for the whole call.
#include <curl/curl.h>

#include <algorithm>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "webjson/client.hpp"

namespace webjson {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/147.0.0.0 Safari/537.36";
constexpr int kAttempts = 3;
constexpr std::chrono::milliseconds kPauseStep{400};
// A vendor reply is a few kilobytes; anything near this is not a reply we can use.
constexpr size_t kMaxBody = 64u << 20;

// Holds one semaphore slot until the call returns, whichever way it returns.
class Slot {
 public:
  explicit Slot(std::counting_semaphore<kMaxConcurrent>& s) : s_(s) { s_.acquire(); }
  ~Slot() { s_.release(); }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

 private:
  std::counting_semaphore<kMaxConcurrent>& s_;
};

struct Handle {
  CURL* easy = curl_easy_init();
  curl_slist* headers = nullptr;
  ~Handle() {
    curl_slist_free_all(headers);
    if (easy) curl_easy_cleanup(easy);
  }
};

struct Sink {
  std::string body;
  bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t len = size * n;
  if (sink->body.size() + len > kMaxBody) {
    sink->tooLarge = true;
    return 0;  // makes libcurl fail the transfer
  }
  sink->body.append(data, len);
  return len;
}

std::string lowerFirst(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

// Only web addresses of the two web schemes are requests; anything else fails before any attempt.
base::Status checkURL(const std::string& url) {
  CURLU* u = curl_url();
  if (!u) return base::Fail("parse url: out of memory");
  CURLUcode rc = curl_url_set(u, CURLUPART_URL, url.c_str(), 0);
  std::string scheme;
  if (rc == CURLUE_OK) {
    char* s = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK && s) scheme = base::ToLower(s);
    curl_free(s);
  }
  curl_url_cleanup(u);
  if (rc != CURLUE_OK) return base::Fail(base::Sprintf("parse %q: %s", url, lowerFirst(curl_url_strerror(rc))));
  if (scheme != "http" && scheme != "https")
    return base::Fail(base::Sprintf("unsupported protocol scheme %q", scheme));
  return {};
}

bool validJSON(const std::string& text) { return nlohmann::json::accept(text); }

// What is wrong with a body that is not JSON, in words: empty, a web page (a login or a
// challenge page served in the reply's place), cut short, or where it stops being JSON.
std::string notJSON(const std::string& body) {
  std::string_view text = base::TrimSpace(body);
  if (text.empty()) return "it is empty";
  if (text.front() == '<') return "it is a web page, not JSON";
  try {
    nlohmann::json doc = nlohmann::json::parse(body);  // throws: the body failed the syntax test
  } catch (const nlohmann::json::parse_error& e) {
    if (e.byte >= body.size()) return base::Sprintf("it breaks off after %d bytes", body.size());
    return base::Sprintf("it is not JSON from byte %d on", e.byte);
  } catch (const nlohmann::json::exception&) {
  }
  return "it is not JSON";
}

thread_local bool interactive = false;
thread_local std::optional<std::chrono::steady_clock::time_point> deadline;

long long steadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What is left of the thread's time limit; the client's own limit when there is none.
std::chrono::milliseconds timeLeft(std::chrono::milliseconds own) {
  if (!deadline) return own;
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
  return std::min(own, left);
}

// Failures that say the vendor cannot be reached at all, rather than that one request went wrong.
bool unreachable(CURLcode rc) {
  return rc == CURLE_COULDNT_CONNECT || rc == CURLE_COULDNT_RESOLVE_HOST || rc == CURLE_COULDNT_RESOLVE_PROXY;
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when the byte there starts none.
size_t utf8Length(const std::string& s, size_t i) {
  auto at = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = at(i);
  if (c < 0x80) return 1;
  size_t n = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((at(i + k) & 0xC0) != 0x80) return 0;
  unsigned char c1 = at(i + 1);
  if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 > 0x9F) || (c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 > 0x8F))
    return 0;  // overlong, surrogate or beyond U+10FFFF
  return n;
}

// A stray byte that is not UTF-8 in one product's text must not cost the whole page: each such
// byte becomes U+FFFD, and everything else stays as sent.
void repairUTF8(std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    size_t n = utf8Length(s, i);
    if (n == 0) break;
    i += n;
  }
  if (i == s.size()) return;
  std::string out = s.substr(0, i);
  while (i < s.size()) {
    size_t n = utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(s, i, n);
      i += n;
    }
  }
  s = std::move(out);
}

}  // namespace

Interactive::Interactive() : outer_(interactive) { interactive = true; }
Interactive::~Interactive() { interactive = outer_; }
bool Interactive::Active() { return interactive; }

Deadline::Deadline(std::chrono::steady_clock::time_point until) : outer_(deadline) {
  deadline = outer_ ? std::min(*outer_, until) : until;
}
Deadline::~Deadline() { deadline = outer_; }
std::optional<std::chrono::steady_clock::time_point> Deadline::Current() { return deadline; }

base::Result<std::string> Client::fetch(std::string_view method, const std::string& url,
                                        const nlohmann::ordered_json* body) {
  if (offline_) return base::Fail("offline: only cached replies are used");
  if (steadyMillis() < refusedUntil_.load())
    return base::Fail(base::Sprintf("could not reach the vendor: it refused a connection moments ago, not asked again for %d s",
                                    static_cast<int>(kRefusedPause.count())));
  Slot slot(interactive ? userSem_ : sem_);

  std::string encoded;
  if (body) {
    try {
      encoded = body->dump();
    } catch (const nlohmann::json::type_error& e) {
      // The library names a byte index in its own words; the user can only act on the text.
      if (e.id == 316) return base::Fail("the search text holds a byte that is not UTF-8 — retype it");
      return base::Fail(base::Sprintf("the request could not be encoded (error %d)", e.id));
    } catch (const nlohmann::json::exception& e) {
      return base::Fail(base::Sprintf("the request could not be encoded (error %d)", e.id));
    }
  }
  if (auto ok = checkURL(url); !ok) return base::Fail(ok.error());

  std::string verb(method);
  for (char& c : verb) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  base::Error last("no attempt made");
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) {
      if (timeLeft(attempt * kPauseStep) < attempt * kPauseStep) break;
      std::this_thread::sleep_for(attempt * kPauseStep);
    }
    std::chrono::milliseconds limit = timeLeft(timeout_);
    if (limit.count() <= 0) {
      if (attempt == 0) last = base::Error(kOutOfTime);
      break;
    }

    Handle h;
    if (!h.easy) return base::Fail("http: cannot create a request");
    h.headers = curl_slist_append(h.headers, (std::string("User-Agent: ") + kUserAgent).c_str());
    h.headers = curl_slist_append(h.headers, "Accept: application/json");
    if (!referer_.empty()) h.headers = curl_slist_append(h.headers, ("Referer: " + referer_).c_str());
    if (body) {
      h.headers = curl_slist_append(h.headers, "Content-Type: application/json");
      h.headers = curl_slist_append(h.headers, "Expect:");
    }
    Sink sink;
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h.easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()));
    curl_easy_setopt(h.easy, CURLOPT_HTTPHEADER, h.headers);
    curl_easy_setopt(h.easy, CURLOPT_ACCEPT_ENCODING, "gzip");  // transparently decoded, like any browser
    curl_easy_setopt(h.easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h.easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h.easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h.easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h.easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(h.easy, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h.easy, CURLOPT_ERRORBUFFER, errbuf);
    if (body) {
      // A fresh copy of the encoded body for every attempt.
      curl_easy_setopt(h.easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(encoded.size()));
      curl_easy_setopt(h.easy, CURLOPT_COPYPOSTFIELDS, encoded.c_str());
    }
    if (verb == "POST" && !body) {
      curl_easy_setopt(h.easy, CURLOPT_POSTFIELDSIZE, 0L);
      curl_easy_setopt(h.easy, CURLOPT_COPYPOSTFIELDS, "");
    }
    if (verb != "POST" && (verb != "GET" || body)) curl_easy_setopt(h.easy, CURLOPT_CUSTOMREQUEST, verb.c_str());

    CURLcode rc = curl_easy_perform(h.easy);
    if (rc != CURLE_OK) {
      std::string why = sink.tooLarge ? "reply body larger than 64 MiB"
                                      : lowerFirst(errbuf[0] ? errbuf : curl_easy_strerror(rc));
      while (!why.empty() && base::IsSpace(why.back())) why.pop_back();
      last = base::Errorf("%s %q: %s", verb, url, why);
      if (unreachable(rc)) {
        refusedUntil_ = steadyMillis() + std::chrono::duration_cast<std::chrono::milliseconds>(kRefusedPause).count();
        break;
      }
      continue;
    }
    long status = 0;
    curl_easy_getinfo(h.easy, CURLINFO_RESPONSE_CODE, &status);
    repairUTF8(sink.body);
    bool json = validJSON(sink.body);
    // Rate limiting is the status, whatever the body: some refusals come dressed as JSON.
    if (json && (status == 403 || status == 429))
      return base::Fail(RateLimitError(static_cast<int>(status), static_cast<long long>(sink.body.size())));
    if (json) return std::move(sink.body);
    last = HTTPError(static_cast<int>(status), static_cast<long long>(sink.body.size()));
    if (status >= 400 && status <= 499) return base::Fail(last);
    // The service said it answered, and what came is no answer: say what it was.
    if (status >= 200 && status <= 299) last = UnreadableReply(base::Error::Wrapping(notJSON(sink.body), last));
  }
  return base::Fail(last);
}

}  // namespace webjson
