/*
 * Decodes the shop's replies in two stages and maps the outcome into the shared part record.
 * decodeEnvelope runs first and keeps the payload as text, which then goes to decodeProduct or
 * decodeSearch; both build their products with productFrom. toPart comes last and establishes what
 * the shared record promises about its prices and parameters.
 */
#include "lcsc/model.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "webjson/decode.hpp"

namespace lcsc {
namespace {

using json = nlohmann::json;

// The reads are chained and checked once at the end through f.ok(), so a failure discards the
// whole product. List entries are appended only when their own fields decoded, and their status is
// handed back to List.
base::Result<Part> productFrom(const json& doc) {
  Part p;
  webjson::Fields f(doc);
  f.Get("productCode", p.Code)
      .Get("productModel", p.Model)
      .Get("productIntroEn", p.IntroEn)
      .Get("productNameEn", p.NameEn)
      .Get("brandNameEn", p.BrandEn)
      .Get("catalogName", p.Catalog)
      .Get("parentCatalogName", p.ParentCatalog)
      .Get("encapStandard", p.Encap)
      .Get("stockNumber", p.Stock)
      .Get("minBuyNumber", p.MinBuy)
      .Get("pdfUrl", p.PdfURL)
      .List("productPriceList",
            [&](const json& e) {
              Price pr;
              auto st = webjson::Fields(e).Get("ladder", pr.Ladder).Get("usdPrice", pr.USD).Status();
              if (st) p.Prices.push_back(pr);
              return st;
            })
      .List("paramVOList", [&](const json& e) {
        Param pa;
        auto st = webjson::Fields(e).Get("paramNameEn", pa.NameEn).Get("paramValueEn", pa.ValueEn).Status();
        if (st) p.Params.push_back(pa);
        return st;
      });
  if (!f.ok()) return base::Fail(f.error());
  return p;
}

std::string trimmed(std::string_view s) { return std::string(base::TrimSpace(s)); }

}  // namespace

base::Result<Envelope> decodeEnvelope(std::string_view body) {
  auto doc = webjson::Parse(body);
  if (!doc) return base::Fail(doc.error());
  Envelope env;
  webjson::Fields f(*doc);
  f.Get("code", env.Code).Get("msg", env.Msg);
  if (!f.ok()) return base::Fail(f.error());
  // Without a code nothing says whether the request was served: not this service's answer.
  if (f.Any("code").is_null()) return base::Fail("it has no \"code\"");
  // Taken from the body text rather than from the parsed document, so the payload keeps its exact
  // bytes and can be cached and decoded again later.
  auto raw = webjson::RawMember(body, "result");
  if (!raw) return base::Fail(raw.error());
  env.Result = std::move(*raw);
  return env;
}

base::Result<Part> decodeProduct(std::string_view text) {
  auto doc = webjson::Parse(text);
  if (!doc) return base::Fail(doc.error());
  return productFrom(*doc);
}

base::Result<SearchPage> decodeSearch(std::string_view payload) {
  SearchPage page;
  // No payload means no hits: an empty page with a total of 0, not a parse error.
  if (base::TrimSpace(payload).empty()) return page;
  auto doc = webjson::Parse(payload);
  if (!doc) return base::Fail(doc.error());
  webjson::Fields f(*doc);
  // Total is the shop's own figure and is not lowered for products left out below, so it can
  // exceed what the page holds. A null element is dropped even if productFrom accepts it.
  f.Get("totalRow", page.Total).List("dataList", [&](const json& e) {
    // One product the shop garbled costs that product only.
    if (auto p = productFrom(e); p && !e.is_null()) page.Products.push_back(std::move(*p));
    return base::Status{};
  });
  if (!f.ok()) return base::Fail(f.error());
  return page;
}

part::Part toPart(const Part& p) {
  part::Part out;
  out.Source = "lcsc";
  out.Code = p.Code;
  out.MPN = p.Model;
  out.Brand = p.BrandEn;
  out.Package = trimmed(p.Encap);
  out.Desc = p.IntroEn.empty() ? p.NameEn : p.IntroEn;
  out.Datasheet = p.PdfURL;
  out.Category = trimmed(p.Catalog);
  out.ParentCat = trimmed(p.ParentCatalog);
  out.Stock = p.Stock;
  out.MinBuy = p.MinBuy;
  out.FetchedAt = p.FetchedAt;
  out.Stale = p.Stale;
  // Entries priced at zero or below are dropped, as UnitPrice would otherwise report them as the
  // lowest price.
  for (const Price& pr : p.Prices)
    if (pr.USD > 0) out.Prices.push_back(part::Price{pr.Ladder, pr.USD});
  // PriceAt stops at the first ladder above the quantity, so the order matters: ladders 100, 1, 10
  // become 1, 10, 100. Equal ladders keep the shop's order.
  std::stable_sort(out.Prices.begin(), out.Prices.end(),
                   [](const part::Price& a, const part::Price& b) { return a.Ladder < b.Ladder; });
  for (const Param& pa : p.Params)
    if (!pa.NameEn.empty() && !pa.ValueEn.empty()) out.Params.push_back(part::Param{pa.NameEn, pa.ValueEn});
  return out;
}

}  // namespace lcsc
