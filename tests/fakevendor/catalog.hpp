#pragma once
// A generated parts catalog for the fake vendor: a few thousand resistors, capacitors, inductors,
// LEDs and the ICs and connectors the fixture boards name, with realistic stock (some none, some
// little), price ladders, minimum buys, library classes and datasheet links. The same seed always
// gives the same catalog, so tests can name its parts.
#include <string>
#include <utility>
#include <vector>

namespace fakevendor {

struct CatalogPart {
  std::string Code, MPN, Brand, Package, Desc, Category, ParentCat, Datasheet;
  int Stock = 0;
  int MinBuy = 1;
  std::vector<std::pair<int, double>> Prices;  // ladder, US dollars
  std::vector<std::pair<std::string, std::string>> Params;
  std::string LibType = "expand";  // "base" or "expand", as the assembler names them
  bool Preferred = false;
  int AsmMin = 0, Loss = 0;
};

// The whole generated catalog, in a fixed order.
const std::vector<CatalogPart>& Catalog();

// One part in the shapes the two catalogs answer with.
std::string LCSCProduct(const CatalogPart& p);
std::string JLCPCBComponent(const CatalogPart& p);

}  // namespace fakevendor
