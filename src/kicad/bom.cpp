#include "kicad/bom.hpp"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <tuple>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/dnp.hpp"
#include "kicad/kicad.hpp"
#include "kicad/pcb.hpp"

namespace kicad {

namespace {
const std::vector<std::string_view> kDesignatorCols = {"designator", "designators", "refdes",
                                                       "reference",  "references",  "ref"};
const std::vector<std::string_view> kValueCols = {"value", "comment", "val"};
const std::vector<std::string_view> kFootprintCols = {"footprint", "package", "pattern"};
const std::vector<std::string_view> kQuantityCols = {"quantity", "qty", "count"};
const std::vector<std::string_view> kDNPCols = {"dnp", "donotpopulate"};
const std::vector<std::string_view> kCodeCols = {"lcscpart#",   "lcscpart", "lcsc",
                                                 "jlcpcbpart#", "jlcpart",  "supplierpart"};
}  // namespace

base::Result<std::vector<Item>> ImportBOM(std::string_view path) {
  auto expanded = base::ExpandPath(path);
  if (!expanded) return expanded.error();
  auto text = base::ReadFile(*expanded);
  if (!text) return text.error();
  auto records = parseCSV(*text);
  if (!records) return base::Wrapf(records.error(), "%s: %w", base::BaseName(*expanded));
  return bomItems(std::move(*records));
}

base::Result<std::vector<Item>> bomItems(std::vector<CSVRow> records) {
  CSVTable t = splitHeader(std::move(records));
  if (!t.hasHeader || t.headerLast) return base::Fail("empty BOM");

  int desCol = matchCol(t.header, kDesignatorCols);
  int valCol = matchCol(t.header, kValueCols);
  if (desCol < 0 && valCol < 0) return base::Fail("could not detect BOM columns (need Designator/Value)");
  int fpCol = matchCol(t.header, kFootprintCols);
  int qtyCol = matchCol(t.header, kQuantityCols);
  int codeCol = matchCol(t.header, kCodeCols);
  int dnpCol = matchCol(t.header, kDNPCols);

  std::vector<Item> items;
  for (const CSVRow& row : t.rows) {
    Item it;
    it.Value = cell(row, valCol);
    it.Footprint = cell(row, fpCol);
    it.LCSC = cell(row, codeCol);
    it.Quantity = atoi(cell(row, qtyCol));
    it.DNPReason = dnpCol >= 0 ? dnpField(t.header[dnpCol], cell(row, dnpCol)) : std::string();
    if (it.DNPReason.empty()) it.DNPReason = dnpValue(it.Value);
    it.DNP = !it.DNPReason.empty();
    if (auto des = cell(row, desCol); !des.empty()) {
      it.Designators = splitDesignators(des);
      it.Bases = collapsePanel(it.Designators);
    }
    if (it.Quantity == 0) it.Quantity = static_cast<int>(it.Designators.size());
    if (it.Designators.empty() && it.Value.empty()) continue;
    items.push_back(std::move(it));
  }
  if (items.empty()) return base::Fail("no rows in BOM");
  return items;
}

bool IsBOMFile(std::string_view path) {
  std::string ext = base::ToLower(base::Extension(path));
  return ext == ".csv" || ext == ".tsv";
}

std::vector<std::string> splitDesignators(std::string_view text) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    size_t j = text.find_first_of(" \t,;", i);
    if (j == std::string_view::npos) j = text.size();
    if (auto piece = trimCell(text.substr(i, j - i)); !piece.empty()) out.emplace_back(piece);
    i = j + 1;
  }
  return out;
}

namespace {
// The designator without a trailing underscore and digits; never empty ("_3" stays itself).
std::string_view panelBase(std::string_view ref) {
  size_t end = ref.size();
  while (end > 0 && ref[end - 1] >= '0' && ref[end - 1] <= '9') --end;
  if (end < ref.size() && end > 1 && ref[end - 1] == '_') return ref.substr(0, end - 1);
  return ref;
}
}  // namespace

std::vector<std::string> collapsePanel(const std::vector<std::string>& designators) {
  std::vector<std::string> bases;
  for (const auto& d : designators) {
    std::string b(panelBase(d));
    if (std::find(bases.begin(), bases.end(), b) == bases.end()) bases.push_back(std::move(b));
  }
  std::sort(bases.begin(), bases.end());
  return bases;
}

const std::string& Item::ID() const {
  if (!Bases.empty()) return Bases.front();
  if (!Designators.empty()) return Designators.front();
  return Value;
}

std::vector<std::string> uniqueSorted(std::vector<std::string> list) {
  std::sort(list.begin(), list.end());
  list.erase(std::unique(list.begin(), list.end()), list.end());
  return list;
}

namespace {
// Line items made from a board's components in designator order come in this order already.
void sortByID(std::vector<Item>& items) {
  auto less = [](const Item& a, const Item& b) { return refLess(a.ID(), b.ID()); };
  if (!std::is_sorted(items.begin(), items.end(), less)) std::stable_sort(items.begin(), items.end(), less);
}
}  // namespace

namespace {

// What parts of one line item share besides their part code: exactly equal text (10k and 10K,
// or two spellings of a footprint, stay apart), flags, and the designator prefix, so RT1 never
// joins R1.
using partKey = std::tuple<std::string_view, std::string_view, bool, bool, bool, bool, std::string_view>;

partKey partKeyOf(const Item& it) {
  std::string_view prefix = it.Designators.empty() ? std::string_view{} : refPrefix(it.Designators.front());
  return {it.Value, it.Footprint, it.DNP, it.ExcludeBOM, it.BoardOnly, it.NothingToPlace.empty(), prefix};
}

partKey partKeyOf(const Component& c) {
  return {c.Value, c.Footprint, c.DNP, c.ExcludeBOM, c.BoardOnly, c.NothingToPlace.empty(), refPrefix(c.Ref)};
}

// A part as the grouping sees it: what it shares with the others of its line item, and its code.
struct partOf {
  partKey key;
  std::string_view code;
};

// The line item each part joins, numbered as the lines' first parts come. Two parts with different
// codes are different parts whatever else they share; a part without a code joins the first code
// its group names.
std::vector<size_t> joinLines(const std::vector<partOf>& parts, size_t& lines) {
  std::map<partKey, std::string_view> firstCode;
  for (const partOf& part : parts)
    if (!part.code.empty()) firstCode.try_emplace(part.key, part.code);
  std::map<std::pair<partKey, std::string_view>, size_t> index;
  std::vector<size_t> lineOf;
  lineOf.reserve(parts.size());
  for (const partOf& part : parts) {
    std::string_view code = part.code;
    if (code.empty())
      if (auto f = firstCode.find(part.key); f != firstCode.end()) code = f->second;
    size_t next = index.size();
    lineOf.push_back(index.try_emplace({part.key, code}, next).first->second);
  }
  lines = index.size();
  return lineOf;
}

// The choices a line item keeps from its parts: the first code, rotation and offset any of them gives.
void takeChoices(Item& line, const std::string& code, bool hasRot, int rot, const std::optional<Point>& offset) {
  if (line.LCSC.empty()) line.LCSC = code;
  if (!line.HasRotOverride && hasRot) {
    line.HasRotOverride = true;
    line.RotOverride = rot;
  }
  if (!line.PartOffset) line.PartOffset = offset;
}

// Each line item's designators and members in their order, and the line items by ID().
void sortLines(std::vector<Item>& lines) {
  for (Item& line : lines) {
    sortRefs(line.Bases);
    sortRefs(line.Designators);
    auto memberLess = [](const FootprintKey& a, const FootprintKey& b) {
      return a.Ref != b.Ref ? refLess(a.Ref, b.Ref) : a.Nth < b.Nth;
    };
    if (!std::is_sorted(line.Members.begin(), line.Members.end(), memberLess))
      std::stable_sort(line.Members.begin(), line.Members.end(), memberLess);
  }
  sortByID(lines);
}

}  // namespace

std::vector<Item> mergeItems(const std::vector<Item>& items) {
  std::vector<partOf> parts;
  parts.reserve(items.size());
  for (const Item& it : items) parts.push_back({partKeyOf(it), it.LCSC});
  size_t lines = 0;
  std::vector<size_t> lineOf = joinLines(parts, lines);
  std::vector<Item> merged(lines);
  std::vector<bool> started(lines);
  for (size_t i = 0; i < items.size(); ++i) {
    const Item& it = items[i];
    Item& line = merged[lineOf[i]];
    if (!started[lineOf[i]]) {
      started[lineOf[i]] = true;
      line = it;
      line.Designators.clear();
      line.Bases.clear();
      line.Nets.clear();
      line.Members.clear();
      line.Quantity = 0;
    }
    line.Designators.insert(line.Designators.end(), it.Designators.begin(), it.Designators.end());
    line.Bases.insert(line.Bases.end(), it.Bases.begin(), it.Bases.end());
    line.Nets.insert(line.Nets.end(), it.Nets.begin(), it.Nets.end());
    line.Members.insert(line.Members.end(), it.Members.begin(), it.Members.end());
    line.Quantity += std::max(it.Quantity, static_cast<int>(it.Designators.size()));
    takeChoices(line, it.LCSC, it.HasRotOverride, it.RotOverride, it.PartOffset);
  }
  for (Item& line : merged) line.Nets = uniqueSorted(std::move(line.Nets));
  sortLines(merged);
  return merged;
}

std::vector<Item> GroupItems(const std::vector<Item>& items) {
  bool grouped = std::any_of(items.begin(), items.end(), [](const Item& it) { return it.Designators.size() >= 2; });
  if (!grouped) return mergeItems(items);
  std::vector<Item> out = items;
  // Rows stay as written, but their designators are put in the same order a merged item has,
  // so the first one (the item's ID) is the lowest and not the one that sorts first as text.
  for (Item& it : out) {
    sortRefs(it.Designators);
    sortRefs(it.Bases);
  }
  sortByID(out);
  return out;
}

namespace {

// The nets of a board's components numbered in byte order of their names: a line item's nets are
// then found by sorting numbers, not texts, and each name is copied once.
NetNumbers numberNetsByName(const std::vector<Component>& components) {
  NetNumbers n = numberNets(components);
  std::vector<uint32_t> order(n.names.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return n.names[a] < n.names[b]; });
  std::vector<uint32_t> rank(order.size());
  for (uint32_t k = 0; k < order.size(); ++k) rank[order[k]] = k;
  for (uint32_t& id : n.of) id = rank[id];
  std::vector<std::string_view> sorted(order.size());
  for (uint32_t k = 0; k < order.size(); ++k) sorted[k] = n.names[order[k]];
  n.names = std::move(sorted);
  return n;
}

}  // namespace

// The footprints grouped as mergeItems groups one item per footprint, without making those items:
// each line item's lists are made once, at their size, which on a large board saves a copy of
// every text and keeps the line items together in memory rather than among freed copies.
std::vector<Item> Project::BOM() const {
  std::vector<partOf> parts;
  parts.reserve(Components.size());
  for (const Component& c : Components) parts.push_back({partKeyOf(c), c.LCSC});
  size_t lines = 0;
  std::vector<size_t> lineOf = joinLines(parts, lines);
  NetNumbers nets = numberNetsByName(Components);
  // Each line item's nets side by side: those of line l from netsFrom[l] to netsFrom[l + 1].
  std::vector<size_t> members(lines), netsFrom(lines + 1);
  for (size_t i = 0; i < Components.size(); ++i) {
    ++members[lineOf[i]];
    netsFrom[lineOf[i] + 1] += Components[i].Nets.size();
  }
  std::partial_sum(netsFrom.begin(), netsFrom.end(), netsFrom.begin());
  std::vector<uint32_t> lineNets(nets.of.size());
  std::vector<size_t> filled(netsFrom.begin(), netsFrom.end() - 1);
  for (size_t i = 0, k = 0; i < Components.size(); ++i)
    for (size_t j = 0; j < Components[i].Nets.size(); ++j) lineNets[filled[lineOf[i]]++] = nets.of[k++];

  std::vector<Item> merged(lines);
  for (size_t i = 0; i < Components.size(); ++i) {
    const Component& c = Components[i];
    size_t l = lineOf[i];
    Item& line = merged[l];
    if (line.Designators.empty()) {
      line.Value = c.Value;
      line.Footprint = c.Footprint;
      line.DNP = c.DNP;
      line.DNPReason = c.DNPReason;
      line.ExcludeBOM = c.ExcludeBOM;
      line.BoardOnly = c.BoardOnly;
      line.NothingToPlace = c.NothingToPlace;
      line.Designators.reserve(members[l]);
      line.Bases.reserve(members[l]);
      line.Members.reserve(members[l]);
    }
    line.Designators.push_back(c.Ref);
    line.Bases.push_back(c.Ref);
    line.Members.push_back(c.Key());
    ++line.Quantity;
    takeChoices(line, c.LCSC, c.HasRotOverride, c.RotOverride, c.PartOffset);
  }
  for (size_t l = 0; l < lines; ++l) {
    auto from = lineNets.begin() + static_cast<std::ptrdiff_t>(netsFrom[l]);
    auto to = lineNets.begin() + static_cast<std::ptrdiff_t>(netsFrom[l + 1]);
    std::sort(from, to);
    to = std::unique(from, to);
    merged[l].Nets.reserve(static_cast<size_t>(to - from));
    for (auto it = from; it != to; ++it) merged[l].Nets.emplace_back(nets.names[*it]);
  }
  sortLines(merged);
  return merged;
}

}  // namespace kicad
