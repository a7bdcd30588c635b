#include "tui/search/autoassign.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cstdlib>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "tui/app/views.hpp"
#include "tui/search/search.hpp"

namespace tui {

namespace {

struct specPatterns {
  RE2 volts{R"((\d+(?:\.\d+)?)\s*V\b)"};
  RE2 tolerance{R"(±?\s*(\d+(?:\.\d+)?)\s*%)"};
  RE2 dielectric{R"(\b(C0G|NP0|X7R|X5R|X6S|X7S|X7T|Y5V|Z5U|Y5U)\b)"};
};

const specPatterns& patterns() {
  static const specPatterns p;
  return p;
}

std::string upper(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::optional<double> number(const std::string& text, const RE2& re) {
  std::string n;
  if (!RE2::PartialMatch(text, re, &n)) return std::nullopt;
  return std::strtod(n.c_str(), nullptr);
}

// Whether one candidate passes every test that applies, in the order they are listed.
bool acceptable(value::Kind kind, const std::string& pkg, const part::Part& p, const kicad::Item& item,
                const value::Parsed& want, const specs& need) {
  if (p.Stock <= 0) return false;
  if (!pkg.empty() && base::ToLower(base::TrimSpace(p.Package)) != base::ToLower(pkg)) return false;
  std::string text = p.Description();
  if (kind != value::None) {
    value::Parsed got = value::ExtractValue(text);
    if (!got.Found || got.Kind != kind) return false;
    if (want.Found && !value::Equal(got.Kind, want.Kind, got.Magnitude, want.Magnitude)) return false;
  } else if (!matchesMPN(item.Value, p)) {
    return false;
  }
  specs have = parseSpecs(text);
  if (kind == value::Capacitance && need.volts && have.volts && *have.volts < *need.volts) return false;
  if (need.tolerance && have.tolerance && *have.tolerance - *need.tolerance > 1e-9) return false;
  if (!need.dielectric.empty()) {
    if (!have.dielectric.empty() && have.dielectric != need.dielectric) return false;
  } else if (kind == value::Capacitance && unstableDiel(have.dielectric)) {
    return false;
  }
  return true;
}

}  // namespace

specs parseSpecs(const std::string& text) {
  std::string u = upper(text);
  specs s;
  s.volts = number(u, patterns().volts);
  s.tolerance = number(u, patterns().tolerance);
  RE2::PartialMatch(u, patterns().dielectric, &s.dielectric);
  return s;
}

std::string normMPN(const std::string& text) {
  std::string out;
  for (char c : upper(text))
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  return out;
}

bool matchesMPN(const std::string& value, const part::Part& p) {
  std::string n = normMPN(value);
  if (n.empty()) return false;
  return normMPN(p.MPN).find(n) != std::string::npos || normMPN(p.Description()).find(n) != std::string::npos;
}

int dielRank(const std::string& d) {
  if (d == "C0G" || d == "NP0") return 4;
  if (d == "X7R" || d == "X7S" || d == "X7T") return 3;
  if (d == "X5R" || d == "X6S") return 2;
  return 0;
}

bool unstableDiel(const std::string& d) { return d == "Y5U" || d == "Y5V" || d == "Z5U" || d == "Z5V"; }

std::optional<part::Part> pickBest(value::Kind kind, const std::string& pkg, const std::vector<part::Part>& parts,
                                   const kicad::Item& item) {
  // A passive whose footprint names no size could be any size: never guess.
  if (kind != value::None && pkg.empty()) return std::nullopt;
  value::Parsed want = value::ExtractValueAs(item.Value, kind);
  specs need = parseSpecs(item.Value);
  std::vector<const part::Part*> kept;
  for (const part::Part& p : parts)
    if (acceptable(kind, pkg, p, item, want, need)) kept.push_back(&p);
  if (kept.empty()) return std::nullopt;
  int q = item.Quantity;
  std::stable_sort(kept.begin(), kept.end(), [q](const part::Part* a, const part::Part* b) {
    bool aCovers = a->Stock >= q, bCovers = b->Stock >= q;
    if (aCovers != bCovers) return aCovers;
    if (!a->Prices.empty() && !b->Prices.empty() && a->UnitPrice() != b->UnitPrice())
      return a->UnitPrice() < b->UnitPrice();
    int ra = dielRank(parseSpecs(a->Description()).dielectric), rb = dielRank(parseSpecs(b->Description()).dielectric);
    if (ra != rb) return ra > rb;
    return a->Stock > b->Stock;
  });
  return *kept.front();
}

Cmd autoAssignCmd(const Model& m, int i) {
  kicad::Item item = m.items[i];
  std::string query = searchKeyword(item);
  value::Kind kind = deriveKind(item.Value, refPrefix(item));
  std::string pkg = packageOf(item.Footprint);
  std::shared_ptr<part::Provider> source = m.srcHandle();
  return term::Task<Msg>([i, item, query, kind, pkg, source]() -> Msg {
    if (!source) return autoAssignedMsg{i, {}, false, base::Error("no parts source configured")};
    auto r = source->Search(part::Query{query, 0, 100, false});
    if (!r) return autoAssignedMsg{i, {}, false, r.error()};
    std::optional<part::Part> best = pickBest(kind, pkg, r->Items, item);
    if (!best) return autoAssignedMsg{i, {}, false, std::nullopt};
    return autoAssignedMsg{i, std::move(*best), true, std::nullopt};
  });
}

Cmd startAutoAssign(Model& m) {
  std::vector<Cmd> tasks;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    ItemState s = stateOf(m, i);
    if (s != stateUnassigned && s != stateOutOfStock) continue;
    if (searchKeyword(m.items[i]).empty()) continue;
    tasks.push_back(autoAssignCmd(m, i));
  }
  if (tasks.empty()) {
    m.status = "nothing to auto-assign";
    m.flash = m.status;  // with a design loaded the bottom bar shows its summary, not the status
    return {};
  }
  m.autoRemaining = static_cast<int>(tasks.size());
  m.autoOK = 0;
  m.loading = true;
  m.status = base::Sprintf("Auto-assigning %d parts…", m.autoRemaining);
  return term::Batch<Msg>(std::move(tasks));
}

Cmd updateAutoAssigned(Model& m, const autoAssignedMsg& msg) {
  m.autoRemaining = std::max(0, m.autoRemaining - 1);
  if (msg.ok && !msg.err && msg.idx >= 0 && msg.idx < static_cast<int>(m.items.size())) {
    m.items[msg.idx].LCSC = msg.part.Code;
    if (m.assigned.size() < m.items.size()) m.assigned.resize(m.items.size());
    m.assigned[msg.idx] = msg.part;
    ++m.autoOK;
  }
  if (m.autoRemaining > 0) {
    m.status = base::Sprintf("Auto-assigning… %d left", m.autoRemaining);
  } else {
    m.loading = false;
    m.status = base::Sprintf("Auto-assigned %d parts — review the warnings", m.autoOK);
    m.flash = m.status;
  }
  return {};
}

}  // namespace tui
