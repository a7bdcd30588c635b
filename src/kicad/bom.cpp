#include "kicad/bom.hpp"

#include <algorithm>
#include <map>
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
void sortByID(std::vector<Item>& items) {
  std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return refLess(a.ID(), b.ID()); });
}
void sortRefs(std::vector<std::string>& refs) {
  std::stable_sort(refs.begin(), refs.end(), [](const std::string& a, const std::string& b) { return refLess(a, b); });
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

}  // namespace

std::vector<Item> mergeItems(const std::vector<Item>& items) {
  // Two parts with different codes are different parts whatever else they share; a part without a
  // code joins the first code its group names.
  std::map<partKey, std::string_view> firstCode;
  for (const Item& it : items)
    if (!it.LCSC.empty()) firstCode.try_emplace(partKeyOf(it), it.LCSC);

  std::vector<Item> merged;
  std::map<std::pair<partKey, std::string_view>, size_t> index;
  for (const Item& it : items) {
    partKey key = partKeyOf(it);
    std::string_view code = it.LCSC;
    if (code.empty())
      if (auto f = firstCode.find(key); f != firstCode.end()) code = f->second;
    auto [pos, isNew] = index.try_emplace({key, code}, merged.size());
    if (isNew) {
      Item first = it;
      first.Designators.clear();
      first.Bases.clear();
      first.Nets.clear();
      first.Members.clear();
      first.Quantity = 0;
      merged.push_back(std::move(first));
    }
    Item& line = merged[pos->second];
    line.Designators.insert(line.Designators.end(), it.Designators.begin(), it.Designators.end());
    line.Bases.insert(line.Bases.end(), it.Bases.begin(), it.Bases.end());
    line.Nets.insert(line.Nets.end(), it.Nets.begin(), it.Nets.end());
    line.Members.insert(line.Members.end(), it.Members.begin(), it.Members.end());
    line.Quantity += std::max(it.Quantity, static_cast<int>(it.Designators.size()));
    if (line.LCSC.empty()) line.LCSC = it.LCSC;
    if (!line.HasRotOverride && it.HasRotOverride) {
      line.HasRotOverride = true;
      line.RotOverride = it.RotOverride;
    }
    if (!line.PartOffset) line.PartOffset = it.PartOffset;
  }
  for (Item& line : merged) {
    sortRefs(line.Bases);
    sortRefs(line.Designators);
    std::stable_sort(line.Members.begin(), line.Members.end(), [](const FootprintKey& a, const FootprintKey& b) {
      return a.Ref != b.Ref ? refLess(a.Ref, b.Ref) : a.Nth < b.Nth;
    });
    line.Nets = uniqueSorted(std::move(line.Nets));
  }
  sortByID(merged);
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

std::vector<Item> Project::BOM() const {
  std::vector<Item> items;
  items.reserve(Components.size());
  for (const Component& c : Components) {
    Item it;
    it.Designators = {c.Ref};
    it.Bases = {c.Ref};
    it.Value = c.Value;
    it.Footprint = c.Footprint;
    it.LCSC = c.LCSC;
    it.DNP = c.DNP;
    it.DNPReason = c.DNPReason;
    it.ExcludeBOM = c.ExcludeBOM;
    it.BoardOnly = c.BoardOnly;
    it.NothingToPlace = c.NothingToPlace;
    it.RotOverride = c.RotOverride;
    it.HasRotOverride = c.HasRotOverride;
    it.PartOffset = c.PartOffset;
    it.Nets = c.Nets;
    it.Members = {c.Key()};
    items.push_back(std::move(it));
  }
  return mergeItems(items);
}

}  // namespace kicad
