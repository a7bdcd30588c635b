#include "jlcpcb/client.hpp"

#include <nlohmann/json.hpp>

#include "base/format.hpp"
#include "base/strings.hpp"

namespace jlcpcb {

namespace {
constexpr const char* kListPath = "/shoppingCart/smtGood/selectSmtComponentList";
// A code search can match longer codes that contain it; the wanted one is among the first few.
constexpr int kLookupPage = 20;
}  // namespace

Client::Client(std::shared_ptr<webjson::Client> web, std::string baseURL, std::string basePath)
    : web_(std::move(web)), base_(std::move(baseURL) + basePath) {}

std::shared_ptr<Client> New(std::shared_ptr<webjson::Client> web, std::string baseURL, std::string basePath) {
  return std::make_shared<Client>(std::move(web), std::move(baseURL), std::move(basePath));
}

base::Result<std::string> Client::call(const std::string& path, const nlohmann::ordered_json& body) const {
  auto reply = web_->Fetch("POST", base_ + path, body);
  if (!reply) return base::Fail(reply.error());
  auto env = decodeEnvelope(*reply);
  if (!env) return base::Fail(webjson::UnreadableReply(env.error()));
  if (env->Code != 200) {
    std::string msg = env->Message.empty() ? "request rejected" : env->Message;
    return base::Fail(base::Errorf("jlcpcb: %s (code %d)", msg, env->Code));
  }
  return std::move(env->Data);
}

base::Result<Client::match> Client::lookup(const std::string& code) const {
  nlohmann::ordered_json body;
  body["currentPage"] = 1;
  body["pageSize"] = kLookupPage;
  body["keyword"] = code;
  auto data = call(kListPath, body);
  if (!data) return base::Fail(data.error());
  auto l = decodeList(*data);
  if (!l) return base::Fail(webjson::UnreadableReply(l.error()));
  std::string want = base::ToLower(base::TrimSpace(code));
  for (size_t i = 0; i < l->Components.size(); ++i)
    if (base::ToLower(base::TrimSpace(l->Components[i].Code)) == want)
      return match{std::move(l->Components[i]), std::move(l->Raw[i])};
  return base::Fail(base::NotFoundError(base::Sprintf("jlcpcb: no part with code %s", code)));
}

namespace {

// A cached record carries its age; older than the freshness window it is stale.
base::Result<part::Part> fromCache(const webjson::CacheEntry& e) {
  auto p = decodeCached(e.Bytes);
  if (p) {
    p->FetchedAt = e.Written;
    p->Stale = !e.Fresh;
  }
  return p;
}

}  // namespace

base::Result<part::Part> Client::detail(const std::string& code, bool refresh) const {
  webjson::CacheEntry cached = web_->CacheGet(code);
  if (cached.OK && cached.Fresh && !refresh)
    if (auto p = fromCache(cached)) return p;
  auto m = lookup(code);
  if (!m) {
    // An old record stands in only while the assembler cannot be asked; when it answers that it
    // has dropped the part, that answer stands.
    if (cached.OK && !refresh && !base::IsNotFound(m.error()))
      if (auto p = fromCache(cached)) return p;
    return base::Fail(webjson::CatalogFailure(m.error(), Label(), "the look-up of " + code));
  }
  web_->CachePut(code, m->raw);
  part::Part p = toPart(m->c);
  p.FetchedAt = webjson::Now();
  return p;
}

base::Result<part::Result> Client::Search(const part::Query& q) {
  part::Query n = q.Norm();
  nlohmann::ordered_json body;
  body["currentPage"] = n.Page;
  body["pageSize"] = n.Size;
  body["keyword"] = n.Keyword;
  if (n.BasicOnly) body["componentLibraryType"] = "base";
  auto data = call(kListPath, body);
  if (!data) return base::Fail(webjson::CatalogFailure(data.error(), Label(), "the search"));
  auto l = decodeList(*data);
  if (!l) return base::Fail(webjson::CatalogFailure(webjson::UnreadableReply(l.error()), Label(), "the search"));
  part::Result r;
  r.Items.reserve(l->Components.size());
  for (const component& c : l->Components) {
    // The library filter is the server's to honour: each part's own class is checked too, so
    // one that ignores the filter cannot slip Extended parts into a Basic-only list.
    if (n.BasicOnly && lib(c) != part::Basic) {
      ++r.Dropped;
      continue;
    }
    r.Items.push_back(toPart(c));
  }
  r.Total = l->Total;
  r.Page = n.Page;
  r.PageSize = n.Size;
  return r;
}

}  // namespace jlcpcb
