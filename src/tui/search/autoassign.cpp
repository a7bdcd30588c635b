/*
 * Runs an automatic assignment over the line items that have no part or whose part is out of
 * stock. Starting a run plans each such item, files the hopeless ones as skipped rows at once, and
 * launches one search task for each of the others. A task works on copies: it searches, fills in
 * unknown part classes, picks the best candidate and sends back one message. The model changes
 * only when a message is handled, which records the edit for undo, adds a review row and lowers
 * autoRemaining. When that count reaches zero the run is closed and the review opens.
 */
#include "tui/search/autoassign.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cstdlib>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "tui/app/views.hpp"
#include "tui/background/records.hpp"
#include "tui/components/undo.hpp"
#include "tui/search/search.hpp"
#include "value/package.hpp"
#include "verdict/preflight.hpp"
#include "verdict/pricing.hpp"

namespace tui {

namespace {

struct specPatterns {
  // The word boundary after V wants the unit to stand alone: "50V" gives 50, while "16VDC" gives
  // nothing.
  RE2 volts{R"((\d+(?:\.\d+)?)\s*V\b)"};
  RE2 tolerance{R"(±?\s*(\d+(?:\.\d+)?)\s*%)"};
  RE2 dielectric{R"(\b(C0G|NP0|X7R|X5R|X6S|X7S|X7T|Y5V|Z5U|Y5U)\b)"};
};

const specPatterns& patterns() {
  // The expressions are compiled on the first call and shared from then on; the language
  // initialises a local static once even when several threads get here together.
  static const specPatterns p;
  return p;
}

// Changes ASCII letters only, so the bytes of characters such as "±" pass through intact for the
// tolerance pattern.
std::string upper(const std::string& s) {
  std::string out = s;
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Takes the first match in the text; nullopt means the text states no such figure, which the spec
// check treats differently from a low one.
std::optional<double> number(const std::string& text, const RE2& re) {
  std::string n;
  if (!RE2::PartialMatch(text, re, &n)) return std::nullopt;
  return std::strtod(n.c_str(), nullptr);
}

// Whether a candidate is the item's part: its package, and its value and kind or its number. A
// package the footprint's name says is another is never the item's part, whatever its value.
bool matches(const autoPlan& plan, const part::Part& p, const kicad::Item& item) {
  if (!plan.pkg.empty() && base::ToLower(base::TrimSpace(p.Package)) != base::ToLower(plan.pkg)) return false;
  if (value::PackagesDiffer(value::ReadPackage(item.Footprint), value::ReadPackage(p.Package))) return false;
  // With no value read from the design, the part number is the only evidence left, and the
  // description is not consulted.
  if (!plan.want.Found) return matchesMPN(item.Value, p);
  value::Parsed got = value::ExtractValue(p.Description());
  return got.Found && value::Equal(got.Kind, plan.want.Kind, got.Magnitude, plan.want.Magnitude);
}

// Whether the candidate's voltage, tolerance and dielectric serve what the item asks for.
bool specsServe(value::Kind kind, const specs& need, const specs& have) {
  // A limit is checked only when both sides state it, so a description that is silent on voltage
  // or tolerance is not refused. A 25 V capacitor refuses a 16 V candidate, and a 1% item refuses
  // a 5% one; the 1e-9 absorbs floating-point noise between equal tolerances.
  if (kind == value::Capacitance && need.volts && have.volts && *have.volts < *need.volts) return false;
  if (need.tolerance && have.tolerance && *have.tolerance - *need.tolerance > 1e-9) return false;
  // A named dielectric must be met exactly, so X7R refuses even C0G. When the item names none,
  // only capacitors with an unstable dielectric are turned away.
  if (!need.dielectric.empty()) return have.dielectric.empty() || have.dielectric == need.dielectric;
  return !(kind == value::Capacitance && unstableDiel(have.dielectric));
}

// A value names a part when it reads like a part number: letters and digits, four or more, or a
// long run of digits (connector makers number their parts: 613012243121). Net names, kinds and
// colours ("5V", "TX", "A", "Red", "USB_C") do not.
bool namesPart(const std::string& value) {
  std::string n = normMPN(value);
  bool letter = std::any_of(n.begin(), n.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  bool digit = std::any_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
  // Lengths are counted after punctuation is dropped: "AO-3400" becomes AO3400, six characters
  // with a letter, and passes. Without a letter eight digits are needed, so a plain "1000" is not
  // taken for a part number.
  return digit && (letter ? n.size() >= 4 : n.size() >= 8);
}

std::string whatWasSought(const autoPlan& plan, const kicad::Item& item) {
  std::string what = plan.want.Found ? value::Format(plan.want.Kind, plan.want.Magnitude)
                                     : "part number " + std::string(base::TrimSpace(item.Value));
  return plan.pkg.empty() ? what : what + " " + plan.pkg;
}

std::string whyItWon(const part::Part& p, const kicad::Item& item, int boards, int rivals) {
  long long buy = verdict::BuyQty(item, p, boards);
  std::string why = p.Stock >= buy ? base::Sprintf("stock covers %lld", buy) : base::Sprintf("stock short of %lld", buy);
  if (part::Known(p.Lib)) why = part::String(p.Lib) + " · " + why;
  if (!p.Prices.empty()) why += base::Sprintf(" · $%.4f a board", costPerBoard(p, item, boards));
  // The count of rivals includes the winner, so 1 means that nothing competed with it.
  if (rivals > 1) why += base::Sprintf(" · best of %d", rivals);
  return why;
}

}  // namespace

specs parseSpecs(const std::string& text) {
  // The patterns know capitals only. Design values and catalog descriptions both come through
  // here, so the two sides are read alike.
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
  // The match runs one way: AP2114HA-3.3 becomes AP2114HA33, which begins AP2114HA33TRG1, but a
  // value longer than the part's number fails. The empty check matters because every string begins
  // with the empty one.
  return !n.empty() && normMPN(p.MPN).starts_with(n);
}

int dielRank(const std::string& d) {
  if (d == "C0G" || d == "NP0") return 4;
  if (d == "X7R" || d == "X7S" || d == "X7T") return 3;
  if (d == "X5R" || d == "X6S") return 2;
  return 0;
}

bool unstableDiel(const std::string& d) { return d == "Y5U" || d == "Y5V" || d == "Z5U" || d == "Z5V"; }

autoPlan planAuto(const kicad::Item& item) {
  autoPlan plan;
  value::Kind implied = value::ImpliedKind(item.ID());
  plan.want = value::ExtractValueAs(item.Value, implied);
  plan.pkg = packageOf(item.Footprint);
  if (plan.want.Found) {
    // A designator that implies no kind accepts whatever kind was read; one that does imply a kind
    // vetoes any other, before a search is spent on it.
    if (implied != value::None && plan.want.Kind != implied)
      plan.skip = base::Sprintf("value reads as %s, not the %s its designator says", value::String(plan.want.Kind),
                                value::String(implied));
    else if (plan.pkg.empty())
      plan.skip = "footprint names no single-chip package";
  } else if (!namesPart(item.Value)) {
    plan.skip = "no value or part number to match";
  }
  return plan;
}

double costPerBoard(const part::Part& p, const kicad::Item& item, int boards) {
  boards = std::max(boards, 1);
  long long buy = verdict::BuyQty(item, p, boards);
  // The whole purchase is charged to the run, not just the pieces used. Buying 100 at $0.01 for 10
  // boards costs $0.10 a board, plus a tenth of the setup fee if the part is Extended. Raising
  // boards to at least 1 keeps the division valid.
  double cost = p.PriceAt(buy) * static_cast<double>(buy);
  if (p.Lib == part::Extended) cost += verdict::ExtendedSetupUSD;
  return cost / boards;
}

autoPick pickBest(const autoPlan& plan, const std::vector<part::Part>& parts, const kicad::Item& item, int boards) {
  if (!plan.skip.empty()) return {std::nullopt, plan.skip};
  specs need = parseSpecs(item.Value);
  // Counted stage by stage so that an empty result can name the stage that emptied it: no match,
  // no stock, or specs not met.
  int matched = 0, stocked = 0;
  // Points into parts, which must stay unchanged until the winner is copied into the result.
  std::vector<const part::Part*> kept;
  for (const part::Part& p : parts) {
    if (!matches(plan, p, item)) continue;
    ++matched;
    if (p.Stock <= 0) continue;
    ++stocked;
    if (specsServe(plan.want.Kind, need, parseSpecs(p.Description()))) kept.push_back(&p);
  }
  if (kept.empty()) {
    if (matched == 0)
      return {std::nullopt, "no " + whatWasSought(plan, item) + " among " +
                                verdict::CountOf(static_cast<int>(parts.size()), "result", "results")};
    if (stocked == 0) return {std::nullopt, "nothing in stock among " + verdict::CountOf(matched, "match", "matches")};
    return {std::nullopt, "no match meets its voltage, tolerance or dielectric"};
  }
  // Stock covers the run when it covers what the order buys: the minimum buy may be more than
  // the boards need.
  const int run = std::max(boards, 1);
  auto covers = [&](const part::Part* p) { return p->Stock >= verdict::BuyQty(item, *p, run); };
  // An unknown class ranks with Extended, which is why learnClasses has to run before the pick.
  auto rank = [](part::LibKind k) { return k == part::Basic ? 0 : k == part::Preferred ? 1 : 2; };
  std::stable_sort(kept.begin(), kept.end(), [&](const part::Part* a, const part::Part* b) {
    bool aCovers = covers(a), bCovers = covers(b);
    // Coverage outranks everything after it: a Basic part short of the buy loses to an Extended
    // one that covers it.
    if (aCovers != bCovers) return aCovers;
    if (rank(a->Lib) != rank(b->Lib)) return rank(a->Lib) < rank(b->Lib);
    if (!a->Prices.empty() && !b->Prices.empty()) {
      double ca = costPerBoard(*a, item, boards), cb = costPerBoard(*b, item, boards);
      if (ca != cb) return ca < cb;
    }
    int ra = dielRank(parseSpecs(a->Description()).dielectric), rb = dielRank(parseSpecs(b->Description()).dielectric);
    if (ra != rb) return ra > rb;
    return a->Stock > b->Stock;
  });
  const part::Part& best = *kept.front();
  return {best, whyItWon(best, item, std::max(boards, 1), static_cast<int>(kept.size()))};
}

void learnClasses(std::vector<part::Part>& parts, const autoPlan& plan, const kicad::Item& item,
                  part::Provider& library) {
  int asked = 0;
  for (part::Part& p : parts) {
    // Uses the same match and stock tests as pickBest, so no lookup is spent on a candidate that
    // would be dropped there.
    if (part::Known(p.Lib) || p.Stock <= 0 || !matches(plan, p, item)) continue;
    // Only candidates that pass the filter count. Twelve are looked up and the thirteenth ends the
    // loop; a failed lookup uses up its turn and leaves the class unknown.
    if (asked++ == kClassLookups) break;
    if (auto rec = library.Detail(p.Code); rec && part::Known(rec->Lib)) p.Lib = rec->Lib;
  }
}

Cmd autoAssignCmd(const Model& m, int i) {
  // The index must be valid. All that the task needs is copied or held by shared pointer here, so
  // it never touches the model while it runs.
  kicad::Item item = m.items[i];
  std::string query = searchKeyword(item);
  autoPlan plan = planAuto(item);
  int boards = verdict::BoardsInForce(m.check.target);
  std::shared_ptr<part::Provider> source = m.srcHandle();
  std::shared_ptr<part::Provider> library = asmProvider(m);
  return term::Task<Msg>([i, item, query, plan, boards, source, library]() -> Msg {
    if (!source) return autoAssignedMsg{i, {}, false, base::Error("no parts source configured"), {}};
    auto r = source->Search(part::Query{query, 0, 100, false});
    if (!r) return autoAssignedMsg{i, {}, false, r.error(), {}};
    // The library is asked only when it is a different provider from the one just searched.
    if (library && library != source) learnClasses(r->Items, plan, item, *library);
    autoPick pick = pickBest(plan, r->Items, item, boards);
    // Finding no suitable part is not an error: err stays empty and the reason travels in why, so
    // the review does not report it as a failed search.
    if (!pick.part) return autoAssignedMsg{i, {}, false, std::nullopt, std::move(pick.why)};
    return autoAssignedMsg{i, std::move(*pick.part), true, std::nullopt, std::move(pick.why)};
  });
}

Cmd startAutoAssign(Model& m) {
  std::vector<Cmd> tasks;
  m.review = {};
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    ItemState s = stateOf(m, i);
    if (s != stateUnassigned && s != stateOutOfStock) continue;
    if (autoPlan plan = planAuto(m.items[i]); !plan.skip.empty()) {
      m.review.rows.push_back({i, false, plan.skip, {}});
      continue;
    }
    tasks.push_back(autoAssignCmd(m, i));
  }
  // Without tasks no message will arrive to finish the run, so the status is set and the review
  // opened here.
  if (tasks.empty()) {
    m.status = m.review.rows.empty() ? "nothing to auto-assign" : "nothing auto-assignable — see why";
    m.flash = m.status;  // with a design loaded the bottom bar shows its summary, not the status
    if (!m.review.rows.empty()) openReview(m);
    return {};
  }
  // Must equal the number of tasks, since each of them sends exactly one message on every path and
  // each message takes one off.
  m.autoRemaining = static_cast<int>(tasks.size());
  m.autoOK = 0;
  m.loading = true;
  m.status = "Auto-assigning " + verdict::CountOf(m.autoRemaining, "part", "parts") + "…";
  return term::Batch<Msg>(std::move(tasks));
}

Cmd updateAutoAssigned(Model& m, const autoAssignedMsg& msg) {
  // Counted down before the index is checked, so a result for an item that is out of range still
  // lets the run end.
  m.autoRemaining = std::max(0, m.autoRemaining - 1);
  if (msg.idx >= 0 && msg.idx < static_cast<int>(m.items.size())) {
    if (msg.ok && !msg.err) {
      // The snapshot has to precede the new code and part, as both the undo record and the review
      // row rely on it to go back.
      itemSnap before = snapOf(m, msg.idx);
      m.items[msg.idx].LCSC = msg.part.Code;
      // The list of parts may be shorter than the list of items, so it is grown before being
      // indexed.
      if (m.assigned.size() < m.items.size()) m.assigned.resize(m.items.size());
      m.assigned[msg.idx] = msg.part;
      recordRunEdit(m, msg.idx, before);
      m.review.rows.push_back({msg.idx, true, msg.why, std::move(before)});
      ++m.autoOK;
    } else {
      m.review.rows.push_back({msg.idx, false, msg.err ? "search failed: " + msg.err->Message() : msg.why, {}});
    }
  }
  if (m.autoRemaining > 0) {
    m.status = base::Sprintf("Auto-assigning… %d left", m.autoRemaining);
  } else {
    m.loading = false;
    // Closed only after the last result, when every edit of the run has been recorded.
    endRun(m);
    // Rows include the items skipped at the start: 10 rows with 7 assigned make 3 skipped.
    int skipped = static_cast<int>(m.review.rows.size()) - m.autoOK;
    m.status = base::Sprintf("Auto-assigned %d, skipped %d — u undoes the run", m.autoOK, skipped);
    m.flash = m.status;
    openReview(m);
  }
  return asmCmds(m);  // the library entries of the codes just assigned
}

}  // namespace tui
