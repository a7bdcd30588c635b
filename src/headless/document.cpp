/*
 * Turns a finished review into one JSON object whose keys keep the order written here. Small
 * helpers each build a section from the review, and the last function joins them; nothing is
 * looked up or judged again. Values that are unknown or do not apply mostly become null instead of
 * losing their key. The sections rely on matching positions: state i belongs to line i, and
 * rotation check k to rotation fix k.
 */
#include "headless/document.hpp"

#include <algorithm>
#include <ctime>
#include <optional>

#include "base/strings.hpp"
#include "headless/headless.hpp"
#include "verdict/pricing.hpp"
#include "verdict/stock.hpp"

namespace headless {

namespace {

using json = nlohmann::ordered_json;

// Empty for a kind that part::Known rejects, which orNull then writes as null.
std::string libraryName(part::LibKind k) { return part::Known(k) ? base::ToLower(part::String(k)) : ""; }

// For strings where empty means absent. Fields that skip this helper, such as a part's brand, can
// come out as "".
json orNull(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

// Seconds since the epoch as an RFC 3339 time in UTC; null when unknown.
json timeJSON(long long seconds) {
  // Zero counts as unknown, so a missing time does not show up as a date in 1970.
  if (seconds <= 0) return nullptr;
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&t, &utc);
  // A four-digit year takes 20 characters, as in 1970-01-02T00:00:00Z for 86400, plus the closing
  // zero byte.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(text);
}

json partJSON(const part::Part& p) {
  json prices = json::array();
  // The braces give an object because each inner list is a pair starting with a string; any other
  // shape would make the whole an array.
  for (const part::Price& b : p.Prices) prices.push_back({{"from", b.Ladder}, {"usd", b.USD}});
  return {{"code", p.Code},       {"mpn", p.MPN},          {"brand", p.Brand},
          {"package", p.Package}, {"description", p.Desc}, {"stock", p.Stock},
          {"min_buy", p.MinBuy},  {"library", orNull(libraryName(p.Lib))}, {"prices", prices},
          {"fetched_at", timeJSON(p.FetchedAt)}, {"stale", p.Stale}};
}

// "found" stands beside the stock so that a 0 for a part the record does not have can be told from
// a part that has run out.
json assemblyJSON(const verdict::AsmRecord& a) {
  return {{"found", a.Found}, {"stock", a.Stock}, {"library", orNull(libraryName(a.Lib))}, {"mpn", orNull(a.MPN)}};
}

// StockFor decides which stock counts and how many pieces are needed; "from" tells the reader
// which one it took.
json stockJSON(const verdict::Line& l, int boards) {
  std::optional<verdict::StockNeed> s = verdict::StockFor(l, boards);
  if (!s) return nullptr;
  return {{"available", s->Stock}, {"from", s->Assembly ? "assembly" : "shop"}, {"needed", s->Need}};
}

// Null for a line left out of the order, without an assigned part, or without a price. The
// assigned part is tested first because it is dereferenced next. The amount covers the quantity
// bought: 100 pieces at 0.02 give 2.
json costJSON(const verdict::Line& l, int boards) {
  if (l.Excluded || !l.Assigned) return nullptr;
  std::optional<verdict::UnitBought> u = verdict::UnitPriceBought(*l.Item, *l.Assigned, boards);
  if (!u) return nullptr;
  return {{"quantity", u->Qty}, {"unit_usd", u->USD}, {"usd", u->USD * static_cast<double>(u->Qty)}};
}

// How far the land check got for one line item.
const char* fitStatus(const Review& r, const verdict::Line& l, bool onBoard) {
  // The order of the tests matters. Without a code or lands there is nothing to compare, whatever
  // the vendor has. A code with a vendor footprint gets the real verdict, one listed as having
  // none gets "no_vendor_pads", and one in neither place was not answered for, so no verdict is
  // claimed.
  const std::string& code = l.Item->LCSC;
  if (code.empty() || !onBoard) return "no_land";
  if (r.found.footprints.contains(code)) return l.Fit.Fits ? "fits" : "does_not_fit";
  const std::vector<std::string>& none = r.found.noFootprint;
  if (std::find(none.begin(), none.end(), code) != none.end()) return "no_vendor_pads";
  return "not_checked";
}

json fitJSON(const Review& r, const verdict::Line& l) {
  // A footprint missing from the map and one with an empty list of lands count alike, so
  // "board_pads" is null and never 0.
  auto lands = r.design.Lands.find(l.Item->Footprint);
  bool onBoard = lands != r.design.Lands.end() && !lands->second.empty();
  auto fp = r.found.footprints.find(l.Item->LCSC);
  return {{"status", fitStatus(r, l, onBoard)},
          {"message", orNull(l.Fit.Message)},
          {"board_pads", onBoard ? json(lands->second.size()) : json(nullptr)},
          {"vendor_pads", fp != r.found.footprints.end() ? json(fp->second.Lands.size()) : json(nullptr)}};
}

const char* basisName(verdict::RotationBasis b) {
  switch (b) {
    case verdict::RotationBasis::Guess:
      return "guess";
    case verdict::RotationBasis::PadsAgree:
      return "pads";
    case verdict::RotationBasis::PadsDiffer:
      return "pads_differ";
    case verdict::RotationBasis::Chosen:
      return "override";
    // Leaves the switch for the shared return. With no default label, a compiler can warn about a
    // basis added without a name here.
    case verdict::RotationBasis::Rule:
      break;
  }
  return "rule";
}

// The k-th placement whose rotation the order changes.
json rotationJSON(const verdict::RotationReview& rr, size_t k) {
  const exporter::RotationFix& f = rr.Fixes[k];
  // A fix past the end of Checks gets a default check instead of a read beyond the vector.
  verdict::RotationCheck c = k < rr.Checks.size() ? rr.Checks[k] : verdict::RotationCheck{};
  return {{"designator", f.Designator}, {"footprint", f.Footprint}, {"board_deg", f.From}, {"cpl_deg", f.To},
          {"manual", f.Manual}, {"basis", basisName(c.Basis)}, {"pads_deg", c.Pads ? json(*c.Pads) : json(nullptr)}};
}

// A part its vendor pads say would be placed off its lands: what is off, in words and as figures.
json seatingJSON(const verdict::Seating& s) {
  // Turn and shift are each optional: a part that is only turned has a null "shifted", and one
  // that is only shifted a null "turned_deg".
  json shift = nullptr;
  if (s.Shift) shift = {{"x_mm", s.Shift->X}, {"y_mm", s.Shift->Y}};
  return {{"designator", s.Placement->Designator},
          {"id", s.LineOf->Item->ID()},
          {"problem", verdict::FaultText(s)},
          {"turned_deg", s.Turn ? json(*s.Turn) : json(nullptr)},
          {"shifted", shift},
          {"pin1_on", s.Faults.Pin1On.empty() ? json(nullptr) : json(s.Faults.Pin1On)},
          {"pads_off_land", s.Faults.OffLand},
          {"pads_on_other_pins", s.Faults.WrongPin}};
}

json itemJSON(const Review& r, size_t i) {
  const verdict::Line& l = r.lines[i];
  const kicad::Item& it = *l.Item;
  std::string label;
  // The loop does not stop at a match, so with several issues on one line the last one gives the
  // label.
  for (const verdict::Issue& is : r.issues)
    if (is.Idx == static_cast<int>(i)) label = is.Label;
  json rotations = json::array();
  const std::vector<exporter::RotationFix>& fixes = r.rotations.Fixes;
  // Fixes are kept per placement while an item groups several designators, so they are matched by
  // designator: an item with R1 and R2 and a fix for R2 alone gets one entry.
  for (size_t k = 0; k < fixes.size(); ++k)
    if (std::find(it.Designators.begin(), it.Designators.end(), fixes[k].Designator) != it.Designators.end())
      rotations.push_back(rotationJSON(r.rotations, k));
  return {{"id", it.ID()},
          {"designators", it.Designators},
          {"value", it.Value},
          {"footprint", it.Footprint},
          {"quantity", it.Quantity},
          {"code", orNull(it.LCSC)},
          {"excluded", l.Excluded},
          {"dnp", it.DNP},
          {"dnp_reason", orNull(it.DNPReason)},
          {"nothing_to_place", orNull(it.NothingToPlace)},
          {"state", stateName(r.states[i])},
          {"issue", orNull(label)},
          {"part", l.Assigned ? partJSON(*l.Assigned) : json(nullptr)},
          {"assembly", l.AsmRec ? assemblyJSON(*l.AsmRec) : json(nullptr)},
          {"stock", stockJSON(l, r.boards)},
          {"cost", costJSON(l, r.boards)},
          {"fit", fitJSON(r, l)},
          {"rotations", rotations}};
}

// An empty board path marks a design read from a parts list, and "path" then names that list.
json designJSON(const Review& r) {
  const kicad::Design& d = r.design;
  return {{"name", d.Name},
          {"kind", d.PCBPath.empty() ? "bom" : "board"},
          {"path", d.PCBPath.empty() ? d.BOMPath : d.PCBPath},
          {"placements_file", orNull(d.CPLPath)},
          {"components", d.Placements.size()},
          {"line_items", d.Items.size()},
          {"in_order", activeCount(r)}};
}

json totalsJSON(const Review& r) {
  verdict::ItemCounts c = verdict::Counts(r.lines, r.boards);
  // The codes the design gives, whatever the vendors said of them.
  int assigned = static_cast<int>(std::count_if(r.lines.begin(), r.lines.end(), [](const verdict::Line& l) {
    return !l.Excluded && !l.Item->LCSC.empty();
  }));
  // An incomplete total of 0 means no price was found, so null is written instead of a free order.
  // A partial total is still given, with "complete" false. The share per board needs at least one
  // board: 12 for 4 boards gives 3.
  bool priced = r.cost.Complete || r.cost.Total > 0;
  return {{"boards", r.boards},
          {"parts_usd", priced ? json(r.cost.Total) : json(nullptr)},
          {"per_board_usd", priced ? json(r.cost.Total / r.boards) : json(nullptr)},
          {"complete", r.cost.Complete},
          {"overbuy_items", r.over.Count},
          {"overbuy_usd", r.over.Extra},
          {"assigned", assigned},
          {"warnings", c.Warnings}};
}

json preflightJSON(const Review& r) {
  json out = json::array();
  for (const verdict::CheckLine& c : r.preflight) {
    const char* kind = c.Kind == verdict::CheckKind::Passed   ? "passed"
                       : c.Kind == verdict::CheckKind::Failed ? "failed"
                                                               : "note";
    out.push_back({{"result", kind}, {"text", c.Text}});
  }
  return out;
}

json manifestJSON(const Review& r) {
  const verdict::Manifest& m = r.manifest;
  // Any source not named here reads as "needs_kicad_cli", so a new one needs its own branch.
  const char* gerbers = m.Gerbers == verdict::GerberSource::NoBoard     ? "no_board"
                        : m.Gerbers == verdict::GerberSource::KicadCLI ? "kicad_cli"
                                                                        : "needs_kicad_cli";
  return {{"bom_lines", m.BOMLines}, {"placed", m.Placed}, {"excluded", m.LeftOut}, {"components", m.Components},
          {"gerbers", gerbers}, {"listed_not_placed", m.ListedNotPlaced}};
}

json libraryJSON(const Review& r) {
  const verdict::LibraryTally& t = r.library;
  return {{"basic", t.Basic}, {"preferred", t.Preferred}, {"extended", t.Extended}, {"unknown", t.Unknown}};
}

}  // namespace

const char* statusName(int status) {
  switch (status) {
    case exitReady:
      return "ready";
    case exitIssues:
      return "issues";
    // Any other status ends here, so a new exit status needs a case to get its own word.
    default:
      return "unchecked";
  }
}

// Needs a review whose states are filled in for each line. The status comes from the caller, and
// an export later overwrites "status" and "exit" in the result and adds its own section.
json document(const Review& r, const ReportContext& ctx, int status) {
  // Made as arrays from the start, because a default json value is null and an empty list should
  // print as [].
  json items = json::array(), issues = json::array(), unchecked = json::array(), pricing = json::array(),
       rotations = json::array();
  for (size_t i = 0; i < r.lines.size(); ++i) items.push_back(itemJSON(r, i));
  for (const verdict::Issue& is : r.issues)
    issues.push_back({{"id", is.Ref}, {"state", stateName(is.Kind)}, {"issue", is.Label}});
  // The index points into the design's items. "state_unknown" marks the entries that keep a line
  // from being judged, the same ones that make an export refuse.
  for (const unverified& u : r.unchecked)
    unchecked.push_back({{"id", r.design.Items[u.idx].ID()},
                         {"code", u.code},
                         {"lookups", u.what},
                         {"reason", u.reason},
                         {"state_unknown", u.blocking},
                         {"stale", u.stale}});
  for (const verdict::PriceRow& row : r.pricing)
    pricing.push_back({{"boards", row.Boards},
                       {"parts_usd", row.Total},
                       {"per_board_usd", row.PerBoard},
                       {"complete", row.Complete},
                       {"why", orNull(row.Why)}});
  for (size_t k = 0; k < r.rotations.Fixes.size(); ++k) rotations.push_back(rotationJSON(r.rotations, k));
  json failing = json::array();
  // Parts also holds seatings that passed; those are left out here.
  for (const verdict::Seating& s : r.placements.Parts)
    if (s.Fails) failing.push_back(seatingJSON(s));
  return {{"status", statusName(status)},
          {"exit", status},
          {"source", ctx.source},
          {"offline", ctx.offline},
          {"boards", r.boards},
          {"design", designJSON(r)},
          {"totals", totalsJSON(r)},
          {"issues", issues},
          {"unchecked", unchecked},
          {"preflight", preflightJSON(r)},
          {"manifest", manifestJSON(r)},
          {"library", libraryJSON(r)},
          {"items", items},
          {"pricing", pricing},
          {"rotations", rotations},
          {"placement",
           {{"checked", r.placements.Checked}, {"unchecked_no_pads", r.placements.NoPads}, {"failing", failing}}}};
}

}  // namespace headless
