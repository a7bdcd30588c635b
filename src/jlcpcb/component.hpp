#pragma once
// The JLCPCB parts library's reply records and their mapping into the shared part record.
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "part/part.hpp"

namespace jlcpcb {

struct wirePrice {
  int StartNumber = 0;
  double ProductPrice = 0;
};

struct wireAttr {
  std::string Name;   // "attribute_name_en"
  std::string Value;  // "attribute_value_name"
};

struct component {
  std::string Code;           // "componentCode"
  std::string ModelEn;        // "componentModelEn"
  std::string BrandEn;        // "componentBrandEn"
  std::string SpecEn;         // "componentSpecificationEn"
  std::string Describe;       // "describe"
  std::string DataManualURL;  // "dataManualUrl"
  int StockCount = 0;         // "stockCount"
  std::string FirstSort;      // "firstSortName"
  std::string SecondSort;     // "secondSortName"
  int MinPurchase = 0;        // "minPurchaseNum"
  std::string LibraryType;    // "componentLibraryType"
  bool Preferred = false;     // "preferredComponentFlag"
  int LeastPatch = 0;         // "leastPatchNumber"
  int Loss = 0;               // "lossNumber"
  std::vector<wirePrice> Prices;     // "componentPrices"
  std::vector<wirePrice> BuyPrices;  // "buyComponentPrices"
  std::vector<wireAttr> Attributes;  // "attributes"
};

struct envelope {
  int Code = 0;
  std::string Message;
  std::string Data;  // exact bytes; "" when absent
};

// A decoded page of the component list, each component beside its exact JSON text.
struct list {
  std::vector<component> Components;
  std::vector<std::string> Raw;
  int Total = 0;
};

base::Result<envelope> decodeEnvelope(std::string_view body);
base::Result<component> decodeComponent(std::string_view text);
// The list payload; elements that do not decode are dropped from both lists alike.
base::Result<list> decodeList(std::string_view data);
// A cached component: usable only when it decodes and carries a code.
base::Result<part::Part> decodeCached(std::string_view bytes);

part::LibKind lib(const component& c);
part::Part toPart(const component& c);

}  // namespace jlcpcb
