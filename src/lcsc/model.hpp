#pragma once
// The LCSC shop's reply records and their mapping into the shared part record.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "part/part.hpp"

namespace lcsc {

struct Price {
  int Ladder = 0;
  double USD = 0;
};

struct Param {
  std::string NameEn;
  std::string ValueEn;
};

// One LCSC product: the payload of a detail reply and each element of a search page.
struct Part {
  std::string Code;           // "productCode"
  std::string Model;          // "productModel"
  std::string IntroEn;        // "productIntroEn"
  std::string NameEn;         // "productNameEn"
  std::string BrandEn;        // "brandNameEn"
  std::string Catalog;        // "catalogName"
  std::string ParentCatalog;  // "parentCatalogName"
  std::string Encap;          // "encapStandard"
  int Stock = 0;              // "stockNumber"
  int MinBuy = 0;             // "minBuyNumber"
  std::string PdfURL;         // "pdfUrl"
  std::vector<Price> Prices;  // "productPriceList"
  std::vector<Param> Params;  // "paramVOList"
  long long FetchedAt = 0;    // not in the reply: when it came, 0 when unknown
  bool Stale = false;         // an old cached copy standing in for an answer
};

// The envelope of every reply: "code", "msg" and the raw "result".
struct Envelope {
  int Code = 0;
  std::string Msg;
  std::string Result;  // exact bytes; "" when absent
};

// One page of a keyword search.
struct SearchPage {
  std::vector<Part> Products;
  int Total = 0;
  int Page = 0;
  int Size = 0;
};

base::Result<Envelope> decodeEnvelope(std::string_view body);
// A product from its JSON text.
base::Result<Part> decodeProduct(std::string_view text);
// A search payload; products that do not decode are left out.
base::Result<SearchPage> decodeSearch(std::string_view payload);

part::Part toPart(const Part& p);

}  // namespace lcsc
