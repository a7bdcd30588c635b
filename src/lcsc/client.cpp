/*
 * Asks the shop for parts through the shared web client, strips the envelope in callRaw and hands
 * the payload to the decoders. A detail look-up tries a fresh cache entry, then the network, and
 * falls back to the cached entry if the request fails. A refresh reads neither copy but still
 * writes the cache, while a search leaves the cache alone.
 */
#include "lcsc/client.hpp"

#include <nlohmann/json.hpp>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "webjson/escape.hpp"

namespace lcsc {
namespace {

// An absent payload arrives as empty text and an explicit one as the literal null; both count as
// no answer.
bool isNull(std::string_view raw) {
  raw = base::TrimSpace(raw);
  return raw.empty() || raw == "null";
}

// A cached product is usable only when it decodes and names a part.
// A cached product carries its age; older than the freshness window it is stale.
base::Result<Part> decodeCached(const webjson::CacheEntry& e) {
  auto p = decodeProduct(e.Bytes);
  if (p && p->Code.empty()) return base::Fail("cached product has no code");
  if (p) {
    p->FetchedAt = e.Written;
    p->Stale = !e.Fresh;
  }
  return p;
}

}  // namespace

Client::Client(std::shared_ptr<webjson::Client> web, std::string baseURL, std::string basePath)
    : web_(std::move(web)), base_(std::move(baseURL) + basePath) {}

base::Result<std::string> Client::callRaw(std::string_view method, const std::string& url,
                                          const nlohmann::ordered_json* body) const {
  auto reply = body ? web_->Fetch(method, url, *body) : web_->Fetch(method, url);
  if (!reply) return base::Fail(reply.error());
  auto env = decodeEnvelope(*reply);
  if (!env) return base::Fail(webjson::UnreadableReply(env.error()));
  if (env->Code != 200) return base::Fail(base::Errorf("lcsc: %s (code %d)", env->Msg, env->Code));
  return std::move(env->Result);
}

base::Result<Part> Client::detail(const std::string& code, bool refresh) const {
  webjson::CacheEntry cached = web_->CacheGet(code);
  if (cached.OK && cached.Fresh && !refresh)
    if (auto p = decodeCached(cached)) return p;

  std::string url = base_ + "/product/detail?productCode=" + webjson::QueryEscape(code);
  auto failure = [&](const base::Error& err) {
    return base::Fail(webjson::CatalogFailure(err, catalogLabel, "the look-up of " + code));
  };
  auto raw = callRaw("GET", url, nullptr);
  if (!raw) {
    // The entry here is either old or a fresh one that did not decode. A refresh skips it, so its
    // caller sees the failure instead of old data.
    if (cached.OK && !refresh)
      if (auto p = decodeCached(cached)) return p;
    return failure(raw.error());
  }
  // An answer without a product is not a product: nothing to cache, nothing to return.
  if (isNull(*raw)) return base::Fail(base::NotFoundError(base::Sprintf("lcsc: no part with code %s", code)));
  auto p = decodeProduct(*raw);
  if (!p) return failure(webjson::UnreadableReply(p.error()));
  if (p->Code.empty()) return base::Fail(base::NotFoundError(base::Sprintf("lcsc: no part with code %s", code)));
  // Stored only once the payload has decoded and named a part, so a bad answer cannot replace an
  // older entry.
  web_->CachePut(code, *raw);
  p->FetchedAt = webjson::Now();
  return p;
}

base::Result<SearchPage> Client::Search(const std::string& keyword, int page, int size) const {
  if (page <= 0) page = 1;
  if (size <= 0) size = 25;
  nlohmann::ordered_json body;
  body["keyword"] = keyword;
  body["currentPage"] = page;
  body["pageSize"] = size;
  auto raw = callRaw("POST", base_ + "/product/query/list", &body);
  if (!raw) return base::Fail(webjson::CatalogFailure(raw.error(), catalogLabel, "the search"));
  // A null result goes on as empty text, which decodes to an empty page: success here, where
  // detail reports not found.
  auto result = decodeSearch(isNull(*raw) ? std::string_view() : std::string_view(*raw));
  if (!result) return base::Fail(webjson::CatalogFailure(webjson::UnreadableReply(result.error()), catalogLabel, "the search"));
  // decodeSearch leaves both at 0, so the values actually asked for are filled in.
  result->Page = page;
  result->Size = size;
  return result;
}

}  // namespace lcsc
