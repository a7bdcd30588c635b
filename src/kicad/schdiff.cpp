/*
 * Merges a schematic's symbols and the line items of a board and a BOM into one row per
 * designator, and records where the sides differ from a chosen reference. Compare indexes each
 * side by upRef key, walks the union of the keys and fills each row's Kinds and Sides, using
 * sameValue, sameFootprint and a part code check. The rows are then sorted and flattened into
 * Findings, which Summary counts, while What words a single row. Side values index the arrays of
 * per-side data, so the order of those arrays must match the enum.
 */
#include "kicad/schdiff.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <array>
#include <set>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "kicad/kicad.hpp"
#include "kicad/pcb.hpp"
#include "value/value.hpp"

namespace kicad {

namespace {

const char* const kNone = "—";

bool equalFold(std::string_view a, std::string_view b) { return base::ToLower(a) == base::ToLower(b); }

constexpr std::array<Side, 3> kSides = {Side::Sch, Side::PCB, Side::BOM};

}  // namespace

std::string String(Side s) {
  switch (s) {
    case Side::Sch: return "schematic";
    case Side::PCB: return "pcb";
    case Side::BOM: return "bom";
  }
  return "?";
}

// Only the schematic has a shorter form; the other sides keep their String name.
std::string shortName(Side s) { return s == Side::Sch ? "sch" : String(s); }

std::string String(DiffKind k) {
  switch (k) {
    case DiffKind::Missing: return "missing";
    case DiffKind::NotInSchematic: return "not in schematic";
    case DiffKind::DNPListed: return "dnp but listed";
    case DiffKind::ExcludedListed: return "excluded but listed";
    case DiffKind::Value: return "value";
    case DiffKind::Footprint: return "footprint";
    case DiffKind::PartCode: return "part code";
  }
  return "?";
}

// Footprint and ExcludedListed are the mild kinds; Compare sorts rows that have nothing worse
// below the severe ones.
bool Severe(DiffKind k) {
  switch (k) {
    case DiffKind::Missing:
    case DiffKind::NotInSchematic:
    case DiffKind::DNPListed:
    case DiffKind::Value:
    case DiffKind::PartCode: return true;
    default: return false;
  }
}

std::string Cell::Text() const {
  if (!Present) return kNone;
  // A blank value still takes its place as a dash, while an empty footprint or code is dropped: a
  // cell with only a footprint reads "— · R_0603".
  std::string s = base::TrimSpace(Value).empty() ? kNone : Value;
  if (!Footprint.empty()) s += " · " + Footprint;
  if (!Code.empty()) s += " · " + Code;
  return s;
}

bool Row::Severe() const { return std::any_of(Kinds.begin(), Kinds.end(), [](DiffKind k) { return kicad::Severe(k); }); }

const Cell& Row::CellOf(Side s) const {
  switch (s) {
    case Side::PCB: return PCB;
    case Side::BOM: return BOM;
    default: return Sch;
  }
}

// Blank fields come back as the dash, so two blank sides compare equal in What. Kinds about
// presence or exclusion have no single field and get the whole cell's text.
std::string Row::Field(DiffKind kind, Side side) const {
  const Cell& c = CellOf(side);
  auto orNone = [](const std::string& s) { return base::TrimSpace(s).empty() ? std::string(kNone) : s; };
  switch (kind) {
    case DiffKind::Value: return orNone(c.Value);
    case DiffKind::Footprint: return orNone(c.Footprint);
    case DiffKind::PartCode: return orNone(c.Code);
    default: return c.Text();
  }
}

std::string Row::What() const {
  const Cell& r = CellOf(Ref);
  if (Kinds.empty()) {
    // DNP is tested first, so a part that is both DNP and off the BOM reads "dnp, left out".
    if (r.DNP) return "dnp, left out";
    if (r.OffBOM) return "off the bom";
    return "agrees";
  }
  // When both other sides agree with each other against the reference, the reference is stale.
  std::vector<Side> others;
  for (Side s : kSides)
    if (s != Ref) others.push_back(s);
  // Kinds and Sides are parallel, and one kind can occur once for each other side, so both must
  // match at the same index.
  auto foundOn = [&](DiffKind k, Side s) {
    for (size_t i = 0; i < Kinds.size(); ++i)
      if (Kinds[i] == k && Sides[i] == s) return true;
    return false;
  };
  // A kind is stale when both other sides differ from the reference yet show the same text. With
  // the schematic as reference at 10k and 22k on both board and BOM, the row reads "sch value
  // stale" instead of naming two differences.
  std::set<DiffKind> stale;
  for (DiffKind k : {DiffKind::Value, DiffKind::Footprint, DiffKind::PartCode})
    if (foundOn(k, others[0]) && foundOn(k, others[1]) && equalFold(Field(k, others[0]), Field(k, others[1])))
      stale.insert(k);

  std::vector<std::string> phrases;
  for (size_t i = 0; i < Kinds.size(); ++i) {
    std::string p = stale.contains(Kinds[i]) ? shortName(Ref) + " " + String(Kinds[i]) + " stale"
                    // Listed on a side but not on the reference, whichever side that is.
                    : Kinds[i] == DiffKind::NotInSchematic ? String(Sides[i]) + " not in " + String(Ref)
                                                           : String(Sides[i]) + " " + String(Kinds[i]);
    // A stale kind is met once for each of the two sides and gives the same phrase both times; it
    // is kept once.
    if (std::find(phrases.begin(), phrases.end(), p) == phrases.end()) phrases.push_back(std::move(p));
  }
  return base::Join(phrases, " + ");
}

std::string SchDiff::Summary() const {
  std::string suffix = SkippedDNP > 0 ? base::Sprintf(" · %d dnp not expected in the bom", SkippedDNP) : "";
  if (Findings.empty()) return base::Sprintf("%d designators agree%s", Matched, suffix);
  std::array<int, 3> perSide{};
  // This counts findings, not designators: one part whose value and footprint both differ on the
  // board adds 2 to the pcb figure, so the parts can add up to more than the rows that disagree.
  for (const Finding& f : Findings) ++perSide[static_cast<size_t>(f.Side)];
  std::vector<std::string> parts;
  for (Side s : kSides)
    if (int n = perSide[static_cast<size_t>(s)]; n > 0) parts.push_back(base::Sprintf("%d in the %s", n, shortName(s)));
  return base::Sprintf("%d of %d agree · %s%s", Matched, Rows.size(), base::Join(parts, " · "), suffix);
}

std::string upRef(std::string_view designator) {
  std::string s(trimCell(designator));
  // Only ASCII letters are raised; other bytes stay as they are. A blank designator gives an empty
  // key, which gather skips.
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool sameValue(std::string_view a, std::string_view b) {
  a = base::TrimSpace(a);
  b = base::TrimSpace(b);
  if (equalFold(a, b)) return true;
  // Two blanks have already matched above, so a blank here faces a filled value and is a
  // difference.
  if (a.empty() || b.empty()) return false;
  value::Parsed pa = value::Parse(a), pb = value::Parse(b);
  return pa.Found && pb.Found && value::Equal(pa.Kind, pb.Kind, pa.Magnitude, pb.Magnitude);
}

namespace {

// An LCSC part number ("C25804"); a BOM's "Generic C/10nF/X7R" in the code column names none.
bool isPartCode(std::string_view s) {
  // The length check matters: without it a lone "C" would pass, since all_of is true for an empty
  // range.
  return s.size() >= 2 && (s[0] == 'C' || s[0] == 'c') &&
         std::all_of(s.begin() + 1, s.end(), [](char ch) { return ch >= '0' && ch <= '9'; });
}

// The first chip size code not adjoined by other digits; empty when none.
std::string chipSize(std::string_view name) {
  // Compiled once, on the first call. The non-digit borders let "R_0603_1608Metric" give 0603,
  // while "10603" gives nothing.
  static const RE2 re("(?:^|[^0-9])(01005|0201|0402|0603|0805|1206|1210|1806|1812|2010|2512)(?:[^0-9]|$)");
  std::string code;
  if (!RE2::PartialMatch(re2::StringPiece(name.data(), name.size()), re, &code)) return "";
  return code;
}

// "Resistor_SMD:R_0603" becomes "R_0603"; a name without a colon is only trimmed.
std::string_view withoutLibrary(std::string_view fp) {
  fp = base::TrimSpace(fp);
  if (size_t colon = fp.rfind(':'); colon != std::string_view::npos) fp.remove_prefix(colon + 1);
  return fp;
}

}  // namespace

bool bareSize(std::string_view name) {
  std::string code = chipSize(name);
  // "C_0805" has 6 characters, within 4 + 2, and is bare; "R_0603_1608Metric" has 17 and is not.
  return !code.empty() && name.size() <= code.size() + 2;
}

bool sameFootprint(std::string_view a, std::string_view b) {
  a = withoutLibrary(a);
  b = withoutLibrary(b);
  if (equalFold(a, b)) return true;
  // Needed before the prefix test below, because every string starts with the empty one.
  if (a.empty() || b.empty()) return false;
  // One side must be a bare size: "R0603" matches "R_0603_1608Metric", but two full names that
  // share a size still have to pass the prefix test.
  if (std::string size = chipSize(a); !size.empty() && size == chipSize(b) && (bareSize(a) || bareSize(b))) return true;
  std::string la = base::ToLower(a), lb = base::ToLower(b);
  return la.starts_with(lb) || lb.starts_with(la);
}

sideData gather(const std::vector<Item>& items) {
  sideData d;
  for (const Item& it : items) {
    // The has flags record whether any item fills the field at all, so that Compare can leave out
    // a field that a whole side lacks.
    d.hasValues = d.hasValues || !base::TrimSpace(it.Value).empty();
    d.hasFootprint = d.hasFootprint || !base::TrimSpace(it.Footprint).empty();
    d.hasCodes = d.hasCodes || !base::TrimSpace(it.LCSC).empty();
    for (const std::string& des : it.Designators) {
      std::string key = upRef(des);
      if (key.empty()) continue;
      // A repeated designator overwrites its earlier cell but is counted again: R1 listed twice
      // leaves one cell and a count of 2.
      d.byRef[key] = Cell{.Present = true,
                          .Value = it.Value,
                          .Footprint = it.Footprint,
                          .Code = it.LCSC,
                          .DNP = it.DNP,
                          .OffBOM = it.ExcludeBOM,
                          .BoardOnly = it.BoardOnly};
      ++d.count;
    }
  }
  return d;
}

namespace {

// Adds to bommable without resetting it, so the caller must pass a counter that starts at zero.
sideData gatherSchematic(const Schematic& sch, int& bommable) {
  sideData d;
  for (const Symbol& s : sch.Symbols) {
    if (s.Ref.empty()) continue;
    d.hasValues = d.hasValues || !s.Value.empty();
    d.hasFootprint = d.hasFootprint || !s.Footprint.empty();
    d.hasCodes = d.hasCodes || !s.LCSC.empty();
    d.byRef[upRef(s.Ref)] = Cell{.Present = true,
                                 .Value = s.Value,
                                 .Footprint = s.Footprint,
                                 .Code = s.LCSC,
                                 .DNP = s.DNP,
                                 .OffBOM = !s.Bommable(),
                                 .OffBoard = !s.OnBoard};
    ++d.count;
    if (s.Bommable()) ++bommable;
  }
  return d;
}

// Present and meant to be on every side: a BOM part that has a schematic symbol.
bool expected(const Cell& c) { return c.Present && !c.OffBOM && !c.BoardOnly; }

// An unknown key gives a default cell, whose Present is false.
Cell cellIn(const sideData& d, const std::string& key) {
  auto it = d.byRef.find(key);
  return it == d.byRef.end() ? Cell{} : it->second;
}

}  // namespace

SchDiff Compare(const Schematic& sch, const std::vector<Item>& pcb, const std::vector<Item>& bom, Side want) {
  SchDiff r;
  r.SchPath = sch.Path;
  r.Unread = sch.Skipped;
  std::array<sideData, 3> sides = {gatherSchematic(sch, r.SchCount), gather(pcb), gather(bom)};
  r.PCBCount = sides[1].count;
  r.BOMCount = sides[2].count;
  // The schematic counts as present even without symbols, which makes it the fallback reference; a
  // board or BOM is present only when its list has items.
  std::array<bool, 3> present = {true, !pcb.empty(), !bom.empty()};
  auto data = [&](Side s) -> const sideData& { return sides[static_cast<size_t>(s)]; };
  auto isPresent = [&](Side s) { return present[static_cast<size_t>(s)]; };

  r.Ref = isPresent(want) ? want : Side::Sch;
  // When the reference has no codes at all but the board does, codes are checked against the
  // board, even though everything else is still checked against the reference.
  r.CodeRef = !data(r.Ref).hasCodes && isPresent(Side::PCB) && data(Side::PCB).hasCodes ? Side::PCB : r.Ref;
  for (Side s : kSides) {
    if (s == r.Ref || !isPresent(s)) continue;
    if (!data(s).hasValues) r.NotCompared.push_back(String(s) + " value");
    if (!data(s).hasFootprint) r.NotCompared.push_back(String(s) + " footprint");
  }

  // The union of all keys, so a designator known to a single side is examined too.
  std::set<std::string> keys;
  for (const auto& d : sides)
    for (const auto& [key, cell] : d.byRef) keys.insert(key);

  const sideData& refData = data(r.Ref);
  for (const std::string& key : keys) {
    Row row;
    row.Designator = key;
    row.Sch = cellIn(sides[0], key);
    row.PCB = cellIn(sides[1], key);
    row.BOM = cellIn(sides[2], key);
    row.Ref = r.Ref;
    const Cell& R = row.CellOf(r.Ref);
    // A designator the reference lacks and no side expects elsewhere (power symbols and flags,
    // parts kept off the BOM, board-only logos) is no row at all.
    if (!R.Present && !expected(row.Sch) && !expected(row.PCB) && !expected(row.BOM)) continue;
    // Pushes to both lists together, which keeps their indexes paired for What and for the
    // findings below.
    auto add = [&](DiffKind k, Side s) {
      row.Kinds.push_back(k);
      row.Sides.push_back(s);
    };
    for (Side s : kSides) {
      if (s == r.Ref || !isPresent(s)) continue;
      const Cell& O = row.CellOf(s);
      // A symbol kept off the board (a spring contact, a battery) is expected in a BOM only.
      const bool offBoard = row.Sch.OffBoard && (s == Side::PCB || r.Ref == Side::PCB);
      if (!R.Present) {
        // Power symbols, flags and parts kept off the BOM are expected nowhere else.
        if (expected(O) && !offBoard) add(DiffKind::NotInSchematic, s);
        // Without a reference cell there is nothing to compare the fields with.
        continue;
      }
      if (!O.Present) {
        if (R.OffBOM || R.BoardOnly || offBoard) continue;
        // What the board keeps off the BOM, a BOM need not list.
        if (s == Side::BOM && (row.PCB.OffBOM || row.PCB.BoardOnly)) continue;
        // DNP excuses absence from the BOM only; a DNP part absent from the board is still
        // reported as missing. Excluded parts have left the loop above, so they do not raise this
        // count.
        if (R.DNP && s == Side::BOM) {
          ++r.SkippedDNP;
          continue;
        }
        add(DiffKind::Missing, s);
        continue;
      }
      if (s == Side::BOM) {
        // Exclusion goes before DNP, so a part with both marks gets one finding here; its fields
        // are still compared below.
        if (R.OffBOM) add(DiffKind::ExcludedListed, s);
        else if (R.DNP) add(DiffKind::DNPListed, s);
      }
      const sideData& other = data(s);
      // Both sides must have some values, or a list without a value column would flag every part
      // that has one.
      if (other.hasValues && refData.hasValues && !sameValue(R.Value, O.Value)) add(DiffKind::Value, s);
      if (other.hasFootprint && refData.hasFootprint && !sameFootprint(R.Footprint, O.Footprint))
        add(DiffKind::Footprint, s);
      // The code reference may be another side than R, so its own cell must be present, and that
      // side is not checked against itself.
      if (s != r.CodeRef && other.hasCodes && row.CellOf(r.CodeRef).Present) {
        // Codes are compared trimmed: a board property written " C506573" names the same part. A
        // code on one side and none on the other differs too: an order made from choices never
        // saved carries codes the board does not.
        auto c = base::TrimSpace(row.CellOf(r.CodeRef).Code);
        auto o = base::TrimSpace(O.Code);
        // One real part number is enough: "C25804" against a blank is a difference, while generic
        // text against a blank is not.
        if ((isPartCode(c) || isPartCode(o)) && !equalFold(c, o)) add(DiffKind::PartCode, s);
      }
    }
    if (row.Agrees()) ++r.Matched;
    r.Rows.push_back(std::move(row));
  }

  std::stable_sort(r.Rows.begin(), r.Rows.end(), [](const Row& a, const Row& b) {
    // Agreement is tested first because an agreeing row is also not severe and would otherwise mix
    // with the mild differences.
    if (a.Agrees() != b.Agrees()) return !a.Agrees();
    if (a.Severe() != b.Severe()) return a.Severe();
    return refLess(a.Designator, b.Designator);
  });
  // Runs after the sort, so the findings follow the order of the rows.
  for (const Row& row : r.Rows)
    for (size_t i = 0; i < row.Kinds.size(); ++i)
      r.Findings.push_back(Finding{.Kind = row.Kinds[i],
                                   .Side = row.Sides[i],
                                   .Ref = row.Designator,
                                   .Sch = row.Field(row.Kinds[i], Side::Sch),
                                   .Other = row.Field(row.Kinds[i], row.Sides[i])});
  return r;
}

}  // namespace kicad
