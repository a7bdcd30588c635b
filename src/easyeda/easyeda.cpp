/*
 * Turns a part code into a footprint by way of the disk cache and the component service.
 * Client::Fetch looks in the cache first, then asks the service and unwraps the reply with
 * decodeEnvelope. Cached and fetched payloads alike go through parse, which hands each shape
 * string to parsePad and keeps the pads. The cache holds the raw payload, not decoded lands, so
 * what is read back is parsed anew each time.
 */
#include "easyeda/easyeda.hpp"

#include <cmath>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "webjson/decode.hpp"
#include "webjson/escape.hpp"

namespace easyeda {
namespace {

using json = nlohmann::json;

constexpr const char* kVersion = "6.4.19.5";

struct envelope {
  bool Success = false;
  std::string Message;
  std::string Result;  // exact bytes; "" when absent
};

// The result member is cut from the body as raw text instead of being written out again from the
// parsed tree, so parse and the cache see the service's exact bytes. A body that is valid JSON but
// no object leaves Result empty.
base::Result<envelope> decodeEnvelope(std::string_view body) {
  auto doc = webjson::Parse(body);
  if (!doc) return base::Fail(doc.error());
  envelope env;
  int code = 0;
  webjson::Fields f(*doc);
  f.Get("success", env.Success).Get("code", code).Get("message", env.Message);
  if (!f.ok()) return base::Fail(f.error());
  if (doc->is_object()) {
    auto raw = webjson::RawMember(body, "result");
    if (!raw) return base::Fail(raw.error());
    env.Result = std::move(*raw);
  }
  return env;
}

// An absent result and a JSON null both count as no result.
bool emptyRaw(std::string_view raw) {
  raw = base::TrimSpace(raw);
  return raw.empty() || raw == "null";
}

bool sameFold(std::string_view a, std::string_view b) { return base::ToLower(a) == base::ToLower(b); }

}  // namespace

// Turning NaN and infinity into 0 lets parsePad's checks handle them: such a width is refused, and
// such a hole field reads as no hole.
double num(std::string_view text) {
  double v = kicad::num(text);
  return std::isfinite(v) ? v : 0;
}

Pad parsePad(std::string_view text, double originX, double originY) {
  Pad out;
  if (!text.starts_with("PAD~")) return out;
  std::vector<std::string> f = base::Split(text, '~');
  // Field 9, the hole, is the last one every pad must have. The rotation in field 11 is optional,
  // and without it the size stays as given.
  if (f.size() < 10) return out;
  double w = num(f[4]) * kUnitMM, h = num(f[5]) * kUnitMM;
  if (!(w > 0) || !(h > 0)) return out;
  if (f.size() >= 12) {
    // The land gets no angle, so a turn is expressed by swapping width and height. The sign is
    // dropped and half turns fold away: 270 becomes 90 and swaps, 180 becomes 0 and does not.
    // Exactly 45 or 135 keeps the size as given.
    double r = std::fmod(std::fabs(num(f[11])), 180.0);
    if (r > 45 && r < 135) std::swap(w, h);
  }
  kicad::Land& l = out.Land;
  l.Name = std::string(base::TrimSpace(f[8]));
  // Pad and origin are both in service units, so the origin comes off before scaling: 4010 with an
  // origin of 4000 gives 10 units, or 2.54 mm.
  l.X = (num(f[2]) - originX) * kUnitMM;
  l.Y = (num(f[3]) - originY) * kUnitMM;
  l.W = w;
  l.H = h;
  l.Round = sameFold(f[1], "ELLIPSE") || sameFold(f[1], "OVAL");
  l.Hole = num(f[9]) > 0;
  l.First = l.Name == "1" || l.Name == "A1";
  out.IsPad = true;
  return out;
}

base::Result<Footprint> parse(std::string_view code, std::string_view payload) {
  auto doc = webjson::Parse(payload);
  if (!doc) return base::Fail(base::Wrapf(doc.error(), "easyeda: decode package: %w"));

  double ox = 0, oy = 0;
  std::vector<std::string> shapes;
  json cpara;
  webjson::Fields result(*doc);
  webjson::Fields detail(result.Any("packageDetail"));
  webjson::Fields data(detail.Any("dataStr"));
  webjson::Fields head(data.Any("head"));
  head.Get("x", ox).Get("y", oy);
  data.List("shape", [&](const json& s) -> base::Status {
    if (!s.is_string()) return base::Fail("json: a shape is a string");
    shapes.push_back(s.get<std::string>());
    return {};
  });
  const json& para = head.Any("c_para");
  // The reads above run without stopping at a problem; each level's error is collected here,
  // before any value is used.
  for (const webjson::Fields* f : {&result, &detail, &data, &head})
    if (!f->ok()) return base::Fail(base::Wrapf(f->error(), "easyeda: decode package: %w"));
  // A missing or null "c_para" is accepted and leaves Package empty.
  if (!para.is_null() && !para.is_object())
    return base::Fail("easyeda: decode package: json: \"c_para\" is not an object");

  if (shapes.empty()) return base::Fail(base::NotFoundError(base::Sprintf("easyeda: %s has no footprint", code)));
  Footprint fp;
  fp.Code = std::string(code);
  if (para.is_object())
    if (auto it = para.find("package"); it != para.end() && it->is_string()) fp.Package = it->get<std::string>();
  // Shapes that are not usable pads come back with IsPad false and are dropped without an error.
  for (const std::string& s : shapes)
    if (Pad p = parsePad(s, ox, oy); p.IsPad) fp.Lands.push_back(std::move(p.Land));
  // Keeps the promise that a returned Footprint has at least one land.
  if (fp.Lands.empty()) return base::Fail(base::NotFoundError(base::Sprintf("easyeda: %s has no pads", code)));
  return fp;
}

Client::Client(std::shared_ptr<webjson::Client> web, std::string baseURL)
    : web_(std::move(web)), base_(std::move(baseURL)) {}

namespace {

// Footprints rarely change, so their cache stays fresh for a month.
std::shared_ptr<webjson::Client> newWeb(std::string referer, bool offline) {
  auto web = webjson::New("easyeda", std::move(referer));
  web->SetCacheTTL(kCacheTTL);
  web->SetOffline(offline);
  return web;
}

}  // namespace

std::shared_ptr<Client> New(std::string baseURL, std::string referer) {
  return std::make_shared<Client>(newWeb(std::move(referer), false), std::move(baseURL));
}

std::shared_ptr<Client> New(const config::Config& cfg) {
  return std::make_shared<Client>(newWeb(DefaultReferer, cfg.Offline),
                                  cfg.EasyEDAURL.empty() ? DefaultBaseURL : cfg.EasyEDAURL);
}

base::Result<Footprint> Client::Fetch(const std::string& rawCode) const {
  std::string code(base::TrimSpace(rawCode));
  if (code.empty()) return base::Fail("easyeda: no part code");

  webjson::CacheEntry cached = web_->CacheGet(code);
  // A fresh entry that no longer parses is not an error; control falls through to the request.
  if (cached.OK && cached.Fresh)
    if (auto fp = parse(code, cached.Bytes)) return fp;

  // The code is outside input: escaped, it can only ever be one path segment.
  std::string url = base_ + "/api/products/" + webjson::PathEscape(code) + "/components?version=" + kVersion;
  auto reply = web_->Fetch("GET", url);
  if (!reply) {
    // When the request fails, an entry of any age is better than nothing, provided it still
    // parses.
    if (cached.OK)
      if (auto fp = parse(code, cached.Bytes)) return fp;
    return base::Fail(reply.error());
  }
  auto env = decodeEnvelope(*reply);
  if (!env) return base::Fail(base::Wrapf(env.error(), "easyeda: decode: %w"));
  if (env->Success && !emptyRaw(env->Result)) {
    auto fp = parse(code, env->Result);
    // Stored only after parsing succeeded, so a bad payload cannot replace a good entry.
    if (fp) web_->CachePut(code, env->Result);
    return fp;
  }
  std::string msg = env->Message.empty() ? "no data for " + code : env->Message;
  // An answer without a result is the service saying it has nothing for the code.
  if (emptyRaw(env->Result)) return base::Fail(base::NotFoundError("easyeda: " + msg));
  // Reached when the service reports failure yet sends a result; this is an ordinary error, not a
  // NotFoundError.
  return base::Fail(base::Errorf("easyeda: %s", msg));
}

}  // namespace easyeda
