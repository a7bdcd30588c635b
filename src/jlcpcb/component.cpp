/*
 * Turns the parts library's JSON replies into typed records and those into the shared part record.
 * A reply is unwrapped in steps: the envelope gives up its "data" as raw text, the list decoder
 * splits that into components, and the mapping fills a part from each. Every decoded component
 * keeps its original text beside it, because the client caches that text and later decodes it
 * again through the same field reader, so fresh and cached parts come out alike. The functions
 * share no state.
 */
#include "jlcpcb/component.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "webjson/decode.hpp"

namespace jlcpcb {
namespace {

using json = nlohmann::json;

// Appends the price only when both fields decoded, so a half-read step never reaches the list; the
// status goes back to the caller either way.
base::Status pricesInto(const json& e, std::vector<wirePrice>& out) {
  wirePrice p;
  auto st = webjson::Fields(e).Get("startNumber", p.StartNumber).Get("productPrice", p.ProductPrice).Status();
  if (st) out.push_back(p);
  return st;
}

base::Result<component> componentFrom(const json& doc) {
  component c;
  webjson::Fields f(doc);
  f.Get("componentCode", c.Code)
      .Get("componentModelEn", c.ModelEn)
      .Get("componentBrandEn", c.BrandEn)
      .Get("componentSpecificationEn", c.SpecEn)
      .Get("describe", c.Describe)
      .Get("dataManualUrl", c.DataManualURL)
      .Get("stockCount", c.StockCount)
      .Get("firstSortName", c.FirstSort)
      .Get("secondSortName", c.SecondSort)
      .Get("minPurchaseNum", c.MinPurchase)
      .Get("componentLibraryType", c.LibraryType)
      .Get("preferredComponentFlag", c.Preferred)
      .Get("leastPatchNumber", c.LeastPatch)
      .Get("lossNumber", c.Loss)
      .List("componentPrices", [&](const json& e) { return pricesInto(e, c.Prices); })
      .List("buyComponentPrices", [&](const json& e) { return pricesInto(e, c.BuyPrices); })
      .List("attributes", [&](const json& e) {
        wireAttr a;
        auto st = webjson::Fields(e).Get("attribute_name_en", a.Name).Get("attribute_value_name", a.Value).Status();
        if (st) c.Attributes.push_back(a);
        return st;
      });
  if (!f.ok()) return base::Fail(f.error());
  return c;
}

}  // namespace

base::Result<envelope> decodeEnvelope(std::string_view body) {
  auto doc = webjson::Parse(body);
  if (!doc) return base::Fail(doc.error());
  envelope env;
  webjson::Fields f(*doc);
  f.Get("code", env.Code).Get("message", env.Message);
  if (!f.ok()) return base::Fail(f.error());
  // Without a code nothing says whether the request was served: not this service's answer.
  if (f.Any("code").is_null()) return base::Fail("it has no \"code\"");
  // Cut from the body's own text, not written out again from the parsed document, so the bytes
  // stay exact down to the cached component.
  auto raw = webjson::RawMember(body, "data");
  if (!raw) return base::Fail(raw.error());
  env.Data = std::move(*raw);
  return env;
}

base::Result<component> decodeComponent(std::string_view text) {
  auto doc = webjson::Parse(text);
  if (!doc) return base::Fail(doc.error());
  if (!doc->is_object()) return base::Fail("json: a component is an object");
  return componentFrom(*doc);
}

base::Result<list> decodeList(std::string_view data) {
  list out;
  std::string_view trimmed = base::TrimSpace(data);
  // No data is an empty page, not an error: a code search then ends as "not found", which also
  // keeps an old cached record from standing in.
  if (trimmed.empty() || trimmed == "null") return out;
  auto doc = webjson::Parse(data);
  if (!doc) return base::Fail(doc.error());
  webjson::Fields payload(*doc);
  const json& info = payload.Any("componentPageInfo");
  webjson::Fields page(info);
  page.Get("total", out.Total);
  const json& elems = page.Any("list");
  if (!payload.ok()) return base::Fail(base::Wrapf(payload.error(), "\"data\": %w"));
  if (!page.ok()) return base::Fail(base::Wrapf(page.error(), "\"componentPageInfo\": %w"));
  if (elems.is_null()) return out;
  if (!elems.is_array()) return base::Fail("\"list\" is not a list");

  auto info_raw = webjson::RawMember(data, "componentPageInfo");
  if (!info_raw) return base::Fail(info_raw.error());
  auto list_raw = webjson::RawMember(*info_raw, "list");
  if (!list_raw) return base::Fail(list_raw.error());
  auto raws = webjson::RawElements(*list_raw);
  if (!raws) return base::Fail(raws.error());
  // Parsed elements and raw texts are paired by index below, so unequal counts would file one
  // part's text under another's code.
  if (raws->size() != elems.size()) return base::Fail("the elements of \"list\" do not line up");

  for (size_t i = 0; i < elems.size(); ++i) {
    // An element that is no object or does not decode is skipped without failing the page. Total
    // keeps the server's figure, so it can exceed the components returned.
    if (!elems[i].is_object()) continue;
    auto c = componentFrom(elems[i]);
    if (!c) continue;
    out.Components.push_back(std::move(*c));
    out.Raw.push_back(std::move((*raws)[i]));
  }
  return out;
}

base::Result<part::Part> decodeCached(std::string_view bytes) {
  auto c = decodeComponent(bytes);
  if (!c) return base::Fail(c.error());
  // A failure here makes the client ask the service, even when the cache entry is fresh.
  if (c->Code.empty()) return base::Fail("cached component has no code");
  return toPart(*c);
}

part::LibKind lib(const component& c) {
  // The flag outranks the library type: a flagged part of type "base" is Preferred, not Basic.
  if (c.Preferred) return part::Preferred;
  std::string t = base::ToLower(base::TrimSpace(c.LibraryType));
  if (t == "base") return part::Basic;
  if (t == "expand" || t == "extend" || t == "extended") return part::Extended;
  return part::Unknown;
}

part::Part toPart(const component& c) {
  part::Part p;
  p.Source = "jlcpcb";
  p.Code = c.Code;
  p.MPN = c.ModelEn;
  p.Brand = c.BrandEn;
  p.Package = c.SpecEn;
  p.Desc = c.Describe;
  p.Datasheet = c.DataManualURL;
  p.Stock = c.StockCount;
  p.Category = std::string(base::TrimSpace(c.FirstSort));
  p.ParentCat = std::string(base::TrimSpace(c.SecondSort));
  p.MinBuy = c.MinPurchase;
  p.Lib = lib(c);
  p.AsmMin = c.LeastPatch;
  p.Loss = c.Loss;
  // The fallback is chosen before zero prices are dropped: a non-empty first list with no positive
  // price leaves the part without prices.
  const auto& prices = c.Prices.empty() ? c.BuyPrices : c.Prices;
  for (const wirePrice& w : prices)
    if (w.ProductPrice > 0) p.Prices.push_back(part::Price{w.StartNumber, w.ProductPrice});
  // Puts the steps in rising quantity, so 100, 1, 10 becomes 1, 10, 100; steps with equal quantity
  // keep the reply's order.
  std::stable_sort(p.Prices.begin(), p.Prices.end(),
                   [](const part::Price& a, const part::Price& b) { return a.Ladder < b.Ladder; });
  for (const wireAttr& a : c.Attributes)
    if (!a.Name.empty() && !a.Value.empty()) p.Params.push_back(part::Param{a.Name, a.Value});
  return p;
}

}  // namespace jlcpcb
