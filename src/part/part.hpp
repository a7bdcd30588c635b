#pragma once
// The one record every catalog, view and check speaks in, and the contract each catalog source fulfils.
#include <string>
#include <vector>

#include "base/error.hpp"

namespace part {

enum LibKind : int { Unknown = 0, Basic = 1, Preferred = 2, Extended = 3 };
std::string String(LibKind k);
inline bool Known(LibKind k) { return k != Unknown; }

struct Price {
  int Ladder = 0;   // smallest quantity at which the break applies
  double USD = 0;   // unit price
  bool operator==(const Price&) const = default;
};

struct Param {
  std::string Name;
  std::string Value;
  bool operator==(const Param&) const = default;
};

struct Part {
  std::string Source;  // "lcsc" or "jlcpcb"
  std::string Code;    // LCSC "C" number
  std::string MPN;
  std::string Brand;
  std::string Package;
  std::string Desc;
  std::string Datasheet;
  std::string Category;
  std::string ParentCat;
  int Stock = 0;
  int MinBuy = 0;
  std::vector<Price> Prices;  // positive prices only, ascending by Ladder
  std::vector<Param> Params;  // both texts non-empty, catalog order
  LibKind Lib = Unknown;
  int AsmMin = 0;
  int Loss = 0;
  // When the vendor gave this record (seconds since the epoch, 0 when unknown), and whether it is
  // an old cached copy standing in because the vendor could not be asked.
  long long FetchedAt = 0;
  bool Stale = false;

  std::string Description() const;
  bool InStock() const { return Stock > 0; }
  double UnitPrice() const;
  // The lowest break price, as PriceText writes it; "—" without price breaks.
  std::string PriceLabel() const;
  double PriceAt(long long qty) const;
  int BuyQty(int need) const { return need > MinBuy ? need : MinBuy; }
  std::string Specs() const;

  bool operator==(const Part&) const = default;
};

// A unit price as every view writes it: "$0.0012", "$1.5".
std::string PriceText(double usd);

struct Query {
  std::string Keyword;
  int Page = 0;
  int Size = 0;
  bool BasicOnly = false;
  Query Norm() const;
};

struct Result {
  std::vector<Part> Items;
  int Total = 0;
  int Page = 0;
  int PageSize = 0;
  // Parts the catalog sent that the query rules out (a Basic-only search answered with parts of
  // other classes), left out of Items.
  int Dropped = 0;
};

struct Caps {
  bool BasicFilter = false;
  bool Library = false;
  bool Assembly = false;
};

struct ReadyState {
  bool OK = true;
  std::string Message;
};

// A catalog source. Implementations are shared by concurrent tasks and must be thread-safe.
class Provider {
 public:
  virtual ~Provider() = default;
  virtual part::Caps Caps() const = 0;
  virtual base::Result<Part> Detail(const std::string& code) = 0;
  virtual std::string ID() const = 0;
  virtual std::string Label() const = 0;
  virtual ReadyState Ready() const = 0;
  virtual base::Result<Part> Refresh(const std::string& code) = 0;
  virtual base::Result<part::Result> Search(const Query& q) = 0;
};

}  // namespace part
