#include "headless/document.hpp"

#include <algorithm>

#include "base/strings.hpp"
#include "headless/headless.hpp"
#include "verdict/stock.hpp"

namespace headless {

namespace {

using json = nlohmann::ordered_json;

std::string libraryName(part::LibKind k) { return part::Known(k) ? base::ToLower(part::String(k)) : ""; }

json orNull(const std::string& s) { return s.empty() ? json(nullptr) : json(s); }

json partJSON(const part::Part& p) {
  json prices = json::array();
  for (const part::Price& b : p.Prices) prices.push_back({{"from", b.Ladder}, {"usd", b.USD}});
  return {{"code", p.Code},       {"mpn", p.MPN},          {"brand", p.Brand},
          {"package", p.Package}, {"description", p.Desc}, {"stock", p.Stock},
          {"min_buy", p.MinBuy},  {"library", orNull(libraryName(p.Lib))}, {"prices", prices}};
}

json assemblyJSON(const verdict::asmRecord& a) {
  return {{"found", a.Found}, {"stock", a.Stock}, {"library", orNull(libraryName(a.Lib))}, {"mpn", orNull(a.MPN)}};
}

json stockJSON(const verdict::Line& l, int boards) {
  std::optional<verdict::stockNeed> s = verdict::stockFor(l, boards);
  if (!s) return nullptr;
  return {{"available", s->stock}, {"from", s->assembly ? "assembly" : "shop"}, {"needed", s->need}};
}

json costJSON(const verdict::Line& l, int boards) {
  if (l.excluded || !l.assigned || l.assigned->Prices.empty()) return nullptr;
  long long q = verdict::buyQty(*l.item, *l.assigned, boards);
  double unit = l.assigned->PriceAt(q);
  return {{"quantity", q}, {"unit_usd", unit}, {"usd", unit * static_cast<double>(q)}};
}

// How far the land check got for one line item.
const char* fitStatus(const Review& r, const verdict::Line& l, bool onBoard) {
  const std::string& code = l.item->LCSC;
  if (code.empty() || !onBoard) return "no_land";
  if (r.found.footprints.contains(code)) return l.fit.fits ? "fits" : "does_not_fit";
  const std::vector<std::string>& none = r.found.noFootprint;
  if (std::find(none.begin(), none.end(), code) != none.end()) return "no_vendor_pads";
  return "not_checked";
}

json fitJSON(const Review& r, const verdict::Line& l) {
  auto lands = r.design.Lands.find(l.item->Footprint);
  bool onBoard = lands != r.design.Lands.end() && !lands->second.empty();
  auto fp = r.found.footprints.find(l.item->LCSC);
  return {{"status", fitStatus(r, l, onBoard)},
          {"message", orNull(l.fit.message)},
          {"board_pads", onBoard ? json(lands->second.size()) : json(nullptr)},
          {"vendor_pads", fp != r.found.footprints.end() ? json(fp->second.Lands.size()) : json(nullptr)}};
}

const char* basisName(verdict::rotationBasis b) {
  switch (b) {
    case verdict::rotationBasis::guess:
      return "guess";
    case verdict::rotationBasis::padsAgree:
      return "pads";
    case verdict::rotationBasis::padsDiffer:
      return "pads_differ";
    case verdict::rotationBasis::chosen:
      return "override";
    case verdict::rotationBasis::rule:
      break;
  }
  return "rule";
}

// The k-th placement whose rotation the order changes.
json rotationJSON(const verdict::rotationReview& rr, size_t k) {
  const exporter::RotationFix& f = rr.fixes[k];
  verdict::rotationCheck c = k < rr.checks.size() ? rr.checks[k] : verdict::rotationCheck{};
  return {{"designator", f.Designator}, {"footprint", f.Footprint}, {"board_deg", f.From}, {"cpl_deg", f.To},
          {"manual", f.Manual}, {"basis", basisName(c.basis)}, {"pads_deg", c.pads ? json(*c.pads) : json(nullptr)}};
}

json itemJSON(const Review& r, size_t i) {
  const verdict::Line& l = r.lines[i];
  const kicad::Item& it = *l.item;
  std::string label;
  for (const verdict::issue& is : r.issues)
    if (is.idx == static_cast<int>(i)) label = is.label;
  json rotations = json::array();
  const std::vector<exporter::RotationFix>& fixes = r.rotations.fixes;
  for (size_t k = 0; k < fixes.size(); ++k)
    if (std::find(it.Designators.begin(), it.Designators.end(), fixes[k].Designator) != it.Designators.end())
      rotations.push_back(rotationJSON(r.rotations, k));
  return {{"id", it.ID()},
          {"designators", it.Designators},
          {"value", it.Value},
          {"footprint", it.Footprint},
          {"quantity", it.Quantity},
          {"code", orNull(it.LCSC)},
          {"excluded", l.excluded},
          {"dnp", it.DNP},
          {"state", stateName(r.states[i])},
          {"issue", orNull(label)},
          {"part", l.assigned ? partJSON(*l.assigned) : json(nullptr)},
          {"assembly", l.asmRec ? assemblyJSON(*l.asmRec) : json(nullptr)},
          {"stock", stockJSON(l, r.boards)},
          {"cost", costJSON(l, r.boards)},
          {"fit", fitJSON(r, l)},
          {"rotations", rotations}};
}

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
  verdict::itemCounts c = verdict::counts(r.lines, r.boards);
  return {{"boards", r.boards},
          {"parts_usd", r.cost.total},
          {"per_board_usd", r.cost.total / r.boards},
          {"complete", r.cost.complete},
          {"overbuy_items", r.over.count},
          {"overbuy_usd", r.over.extra},
          {"assigned", c.assigned},
          {"warnings", c.warnings}};
}

json preflightJSON(const Review& r) {
  json out = json::array();
  for (const verdict::checkLine& c : r.preflight) {
    const char* kind = c.kind == verdict::checkKind::passed   ? "passed"
                       : c.kind == verdict::checkKind::failed ? "failed"
                                                               : "note";
    out.push_back({{"result", kind}, {"text", c.text}});
  }
  return out;
}

json manifestJSON(const Review& r) {
  const verdict::manifest& m = r.manifest;
  const char* gerbers = m.gerbers == verdict::gerberSource::noBoard     ? "no_board"
                        : m.gerbers == verdict::gerberSource::kicadCLI ? "kicad_cli"
                                                                        : "needs_kicad_cli";
  return {{"bom_lines", m.bomLines}, {"placed", m.placed}, {"excluded", m.leftOut}, {"components", m.components},
          {"gerbers", gerbers}};
}

json libraryJSON(const Review& r) {
  const verdict::libraryTally& t = r.library;
  return {{"basic", t.basic}, {"preferred", t.preferred}, {"extended", t.extended}, {"unknown", t.unknown}};
}

}  // namespace

const char* statusName(int status) {
  switch (status) {
    case exitReady:
      return "ready";
    case exitIssues:
      return "issues";
    default:
      return "unchecked";
  }
}

json document(const Review& r, const ReportContext& ctx, int status) {
  json items = json::array(), issues = json::array(), unchecked = json::array(), pricing = json::array(),
       rotations = json::array();
  for (size_t i = 0; i < r.lines.size(); ++i) items.push_back(itemJSON(r, i));
  for (const verdict::issue& is : r.issues)
    issues.push_back({{"id", is.ref}, {"state", stateName(is.kind)}, {"issue", is.label}});
  for (const unverified& u : r.unchecked)
    unchecked.push_back({{"id", r.design.Items[u.idx].ID()},
                         {"code", u.code},
                         {"lookups", u.what},
                         {"reason", u.reason},
                         {"state_unknown", u.blocking}});
  for (const verdict::priceRow& row : r.pricing)
    pricing.push_back({{"boards", row.Boards},
                       {"parts_usd", row.Total},
                       {"per_board_usd", row.PerBoard},
                       {"complete", row.Complete},
                       {"why", orNull(row.Why)}});
  for (size_t k = 0; k < r.rotations.fixes.size(); ++k) rotations.push_back(rotationJSON(r.rotations, k));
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
          {"rotations", rotations}};
}

}  // namespace headless
