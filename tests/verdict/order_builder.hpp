#pragma once
// Small orders for the verdict tests: line items, parts and assembler records owned in one place,
// with the lines pointing at them.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "verdict/line.hpp"

namespace verdicttest {

// A part with the given breaks (ladder, unit price), minimum buy and stock.
inline part::Part partWith(std::vector<part::Price> breaks, int minBuy = 0, int stock = 1000000,
                           std::string desc = "") {
  part::Part p;
  p.Code = "C1";
  p.Prices = std::move(breaks);
  p.MinBuy = minBuy;
  p.Stock = stock;
  p.Desc = std::move(desc);
  return p;
}

// The assembler's answers: it has the part with this stock, or it has no such part.
inline verdict::AsmRecord listed(int stock, part::LibKind lib = part::Unknown) { return {true, stock, lib, ""}; }
inline verdict::AsmRecord unlisted() { return {false, 0, part::Unknown, ""}; }

class Order {
 public:
  // A line item `ref` with `qty` per board and, when given, its part; returns its line.
  verdict::Line& add(const std::string& ref, int qty, std::optional<part::Part> p = std::nullopt,
                     bool excluded = false) {
    kicad::Item& it = items_.emplace_back();
    it.Designators = {ref};
    it.Bases = {ref};
    it.Value = "10k";
    it.Quantity = qty;
    verdict::Line l;
    l.Item = &it;
    l.Excluded = excluded;
    if (p) {
      it.LCSC = p->Code;
      l.Assigned = &parts_.emplace_back(std::move(*p));
    }
    lines.push_back(l);
    return lines.back();
  }
  // Gives the line the assembler's answer.
  void answer(verdict::Line& l, verdict::AsmRecord rec) { l.AsmRec = &recs_.emplace_back(std::move(rec)); }
  kicad::Item& item(size_t i) { return items_[i]; }

  verdict::Lines lines;

 private:
  std::deque<kicad::Item> items_;
  std::deque<part::Part> parts_;
  std::deque<verdict::AsmRecord> recs_;
};

}  // namespace verdicttest
