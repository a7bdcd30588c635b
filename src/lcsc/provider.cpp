/*
 * Adapts the LCSC client to the common catalog interface: each call is forwarded to the client,
 * errors pass through unchanged, and products are converted with toPart.
 */
#include "lcsc/provider.hpp"

namespace lcsc {
namespace {

base::Result<part::Part> mapped(base::Result<Part> p) {
  if (!p) return base::Fail(p.error());
  return toPart(*p);
}

}  // namespace

base::Result<part::Part> provider::Detail(const std::string& code) { return mapped(c_.Detail(code)); }

base::Result<part::Part> provider::Refresh(const std::string& code) { return mapped(c_.Refresh(code)); }

base::Result<part::Result> provider::Search(const part::Query& q) {
  part::Query n = q.Norm();  // BasicOnly is not something the shop can filter by
  auto page = c_.Search(n.Keyword, n.Page, n.Size);
  if (!page) return base::Fail(page.error());
  part::Result r;
  r.Items.reserve(page->Products.size());
  for (const Part& p : page->Products) r.Items.push_back(toPart(p));
  r.Total = page->Total;
  // Page and size come from the client's answer, after its own clamping. Dropped stays 0 because
  // nothing is filtered out here.
  r.Page = page->Page;
  r.PageSize = page->Size;
  return r;
}

std::shared_ptr<part::Provider> NewProvider(Client c) { return std::make_shared<provider>(std::move(c)); }

}  // namespace lcsc
