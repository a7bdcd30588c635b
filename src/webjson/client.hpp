#pragma once
// The one HTTP layer under the vendor clients: JSON requests dressed like a desktop browser, at most
// six at once per vendor, transient failures retried, and a small disk cache of raw JSON documents.
// A Client is shared by every task that talks to its vendor; all operations are thread-safe.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>

// Only the name of the JSON type: this header reaches most of the program, and the whole JSON
// library costs every file that includes it more to compile than the file itself.
#include <nlohmann/json_fwd.hpp>

#include "base/error.hpp"

namespace webjson {

inline constexpr int kMaxConcurrent = 6;
// Slots kept for requests the user is waiting on (see Interactive), beside the shared six.
inline constexpr int kInteractiveSlots = 2;
inline constexpr std::chrono::seconds kDefaultTimeout{15};
inline constexpr std::chrono::hours kDefaultTTL{24};
// After a vendor refused a connection, it is not asked again for this long: a host that is down
// stays down for longer than a look-up takes, and every request would wait its turn to learn it.
inline constexpr std::chrono::seconds kRefusedPause{10};

// What the disk cache holds for a key. OK: the entry exists and was read; Fresh: it is also
// younger than the client's freshness window.
struct CacheEntry {
  std::string Bytes;
  bool Fresh = false;
  bool OK = false;
  long long Written = 0;  // when the entry was stored, in seconds since the epoch
};

// Seconds since the epoch now, the clock the cache's `Written` is read against.
long long Now();

class Client {
 public:
  // `source` names the cache folder; an empty `referer` sends no Referer header.
  Client(std::string source, std::string referer);
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  // Set up before the client is shared.
  void SetCacheTTL(std::chrono::seconds ttl) { ttl_ = ttl; }
  void SetTimeout(std::chrono::milliseconds limit) { timeout_ = limit; }
  // Every Fetch fails at once, so callers answer from the cache or not at all.
  void SetOffline(bool offline) { offline_ = offline; }

  // The reply body, which is always syntactically valid JSON, whatever the HTTP status was.
  base::Result<std::string> Fetch(std::string_view method, const std::string& url) { return fetch(method, url, nullptr); }
  // The same with a JSON request body.
  base::Result<std::string> Fetch(std::string_view method, const std::string& url, const nlohmann::ordered_json& body) {
    return fetch(method, url, &body);
  }

  CacheEntry CacheGet(std::string_view key) const;
  void CachePut(std::string_view key, std::string_view bytes) const;

  const std::string& CacheDir() const { return cacheDir_; }
  const std::string& Referer() const { return referer_; }

 private:
  base::Result<std::string> fetch(std::string_view method, const std::string& url, const nlohmann::ordered_json* body);

  std::counting_semaphore<kMaxConcurrent> sem_{kMaxConcurrent};
  std::counting_semaphore<kMaxConcurrent> userSem_{kInteractiveSlots};
  std::string cacheDir_;
  std::string referer_;
  std::chrono::seconds ttl_ = kDefaultTTL;
  std::chrono::milliseconds timeout_ = kDefaultTimeout;
  bool offline_ = false;
  // Until when (steady clock, in milliseconds) a refused connection keeps the vendor unasked.
  std::atomic<long long> refusedUntil_{0};
};

std::shared_ptr<Client> New(std::string source, std::string referer);

// While one lives, the requests its thread makes are ones the user waits on (a search): they take
// the slots kept for them instead of queueing behind background look-ups that fill the shared six.
class Interactive {
 public:
  Interactive();
  ~Interactive();
  Interactive(const Interactive&) = delete;
  Interactive& operator=(const Interactive&) = delete;
  static bool Active();

 private:
  bool outer_;
};

// While one lives, the requests its thread makes end by `until`: no attempt starts after it and
// none runs past it, so a command with a time limit keeps it however the vendor behaves.
class Deadline {
 public:
  explicit Deadline(std::chrono::steady_clock::time_point until);
  ~Deadline();
  Deadline(const Deadline&) = delete;
  Deadline& operator=(const Deadline&) = delete;
  // The limit of the calling thread's requests, if any.
  static std::optional<std::chrono::steady_clock::time_point> Current();

 private:
  std::optional<std::chrono::steady_clock::time_point> outer_;
};

// The message of a request not made because its thread's time limit had passed.
inline constexpr const char* kOutOfTime = "not asked: the time limit was reached";

// The file name a cache key is stored under: every character other than an ASCII letter, digit,
// "-" or "_" becomes "_", so no key can name a path outside the cache folder.
std::string CacheFileName(std::string_view key);

// An error for a reply that was not JSON, carrying its status and body length.
base::Error HTTPError(int status, long long bytes);
// A refusal with status 403 or 429, whatever its body.
base::Error RateLimitError(int status, long long bytes);
// True when `err`, or any error it wraps, is a non-JSON reply with status 403 or 429.
bool RateLimited(const base::Error& err);
// A reply that came but could not be read; `what` says what was wrong with it.
base::Error UnreadableReply(const base::Error& what);
// The unreadable reply `err` is or wraps (its message says what was wrong), or null.
const base::Error* Unreadable(const base::Error& err);
// The status of a refusal when `err`, or any error it wraps, is one: 403, 404 or 410, the
// vendor declining to serve the path asked (moved, retired, or no longer open to this client).
std::optional<int> Refused(const base::Error& err);
// A catalog's failure of `request` ("the search") in words the user can act on: a refusal names
// its status, that the interface may have changed and where the address is set; an unreadable
// reply is said to be one, with what was wrong with it. Any other failure keeps its words. The
// failure given stays the cause, so RateLimited and base::IsNotFound still see through.
base::Error CatalogFailure(const base::Error& err, std::string_view catalog, std::string_view request);

}  // namespace webjson
