#include "tui/background/records.hpp"

#include <set>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "tui/app/lines.hpp"
#include "tui/app/views.hpp"
#include "tui/background/lookupturn.hpp"
#include "verdict/age.hpp"
#include "webjson/client.hpp"

namespace tui {

namespace {

// Stores a record for item i when the index still names one and the item still carries the code
// the record is of (the user may have picked another part while the answer was on its way).
bool store(Model& m, int i, const part::Part& p) {
  if (i < 0 || i >= static_cast<int>(m.assigned.size()) || i >= static_cast<int>(m.items.size())) return false;
  if (base::ToLower(m.items[i].LCSC) != base::ToLower(p.Code)) return false;
  m.assigned[i] = p;
  m.recordGaps.erase(m.items[i].LCSC);
  return true;
}

// Why a look-up brought no record, in a few words: the catalog's answer that it has no such
// part, its refusal, a reply that came and could not be read (and what was wrong with it), or
// no answer.
std::string gapReason(const base::Error& err) {
  if (base::IsNotFound(err)) return std::string(notInCatalogReason);
  if (std::optional<int> status = webjson::Refused(err)) return base::Sprintf("%s (HTTP %d)", refusedReason, *status);
  if (const base::Error* unreadable = webjson::Unreadable(err))
    return std::string(unreadableReason) + ": " + unreadable->Message();
  return std::string(unreachableReason);
}

// A look-up of item i's code that ended without a record leaves the code unchecked, with why;
// only when the item still carries the code and has no record from elsewhere.
void noteGap(Model& m, int i, const base::Error& err) {
  if (i < 0 || i >= static_cast<int>(m.items.size()) || i >= static_cast<int>(m.assigned.size())) return;
  if (m.items[i].LCSC.empty() || m.assigned[i]) return;
  m.recordGaps[m.items[i].LCSC] = gapReason(err);
}

template <typename Done>
Cmd recordCmd(std::shared_ptr<part::Provider> source, int i, const std::string& code, bool refresh) {
  return term::Task<Msg>([source, i, code, refresh]() -> Msg {
    if (!source) return Done{i, {}, base::Error("no parts source configured")};
    auto r = refresh ? source->Refresh(code) : source->Detail(code);
    if (!r) return Done{i, {}, r.error()};
    return Done{i, std::move(*r), std::nullopt};
  });
}

}  // namespace

std::shared_ptr<part::Provider> asmProvider(const Model& m) {
  for (const auto& p : m.srcs)
    if (p && p->Caps().Assembly) return p;
  return nullptr;
}

Cmd asmCmd(Model& m, const std::string& code) {
  std::shared_ptr<part::Provider> prov = asmProvider(m);
  if (!prov || code.empty() || m.asmRecords.count(code) || !m.asmLookups.MayAsk(code, m.clock())) return {};
  int ticket = m.asmLookups.Begin(code);
  Cmd ask = term::Task<Msg>([prov, code, ticket]() -> Msg {
    auto r = prov->Detail(code);
    // An old cached copy standing in for an assembler that could not be asked vouches for
    // nothing: the attempt counts as one that got no answer.
    if (r && r->Stale)
      return asmDoneMsg{code, AsmRecord{},
                        base::Errorf("the assembly library's record is %s and it could not be asked", verdict::AgeText(*r)),
                        ticket};
    if (r) return asmDoneMsg{code, AsmRecord{true, r->Stock, r->Lib, r->MPN}, std::nullopt, ticket};
    // Only the assembler's own "no such part" is a verdict. Anything else (no network, a time-out,
    // a server error, a reply we cannot read, rate limiting) says nothing about the part.
    if (base::IsNotFound(r.error())) return asmDoneMsg{code, AsmRecord{}, std::nullopt, ticket};
    return asmDoneMsg{code, AsmRecord{}, r.error(), ticket};
  });
  asmDoneMsg late{code, AsmRecord{}, m.asmLookups.GivenUp("assembly library", code), ticket};
  return term::Batch<Msg>({ask, term::Tick<Msg>(m.asmLookups.Limits().Bound, Msg(late))});
}

Cmd asmCmds(Model& m) {
  std::vector<Cmd> out;
  std::set<std::string> asked;
  for (const kicad::Item& item : m.items) {
    if (m.asmLookups.Room() == 0) break;
    if (!asked.insert(item.LCSC).second) continue;
    if (Cmd c = asmCmd(m, item.LCSC)) out.push_back(std::move(c));
  }
  return term::Batch<Msg>(std::move(out));
}

Cmd updateAsmDone(Model& m, const asmDoneMsg& msg) {
  // An answer is worth keeping whichever attempt it answers; a look-up that could not reach the
  // assembler leaves the code unknown, and its attempt counts, so the retries stay bounded.
  if (!msg.err) m.asmRecords[msg.code] = msg.rec;
  Cmd next = afterLookup(m, m.asmLookups, msg.code, msg.ticket, msg.err, asmResumeMsg{}, asmCmds);
  // The library is filled whether or not the Export tab was opened: the table shows its classes.
  if (m.padFill) return next;
  return term::Batch<Msg>({next, asmCmds(m)});
}

Cmd updateAsmResume(Model& m) { return resumeLookups(m, m.asmLookups, asmCmds); }

verdict::AsmTally asmCounts(const Model& m, const verdict::Lines& ls) {
  verdict::AsmTally t = verdict::AsmAnswers(ls, asmProvider(m) != nullptr);
  std::set<std::string> seen;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    const std::string& code = m.items[i].LCSC;
    if (m.isExcluded(i) || code.empty() || m.asmRecords.count(code) || !seen.insert(code).second) continue;
    ++(m.asmLookups.GaveUp(code) ? t.Unreached : t.Pending);
  }
  return t;
}

Cmd detailCmd(const Model& m, int i, const std::string& code) {
  return recordCmd<detailDoneMsg>(m.srcHandle(), i, code, false);
}

Cmd refreshOne(const Model& m, int i, const std::string& code) {
  return recordCmd<refreshDoneMsg>(m.srcHandle(), i, code, true);
}

Cmd prefillCmd(Model& m) {
  std::vector<Cmd> tasks;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
    if (!m.items[i].LCSC.empty()) tasks.push_back(detailCmd(m, i, m.items[i].LCSC));
  // The assembler is asked too, so the table's classes and "no such part" never wait for the
  // Export tab; each answer starts the next.
  tasks.push_back(asmCmds(m));
  return term::Batch<Msg>(std::move(tasks));
}

Cmd updateDetailDone(Model& m, const detailDoneMsg& msg) {
  if (msg.err)
    noteGap(m, msg.idx, *msg.err);
  else
    store(m, msg.idx, msg.part);
  return {};
}

std::string_view uncheckedReason(const Model& m, const std::string& code) {
  if (auto gap = m.recordGaps.find(code); gap != m.recordGaps.end()) return gap->second;
  return m.srcHandle() ? checkingReason : noSourceReason;
}

std::string_view asmUncheckedReason(const Model& m, const std::string& code) {
  if (code.empty() || m.asmRecords.count(code) || !asmProvider(m)) return {};
  return m.asmLookups.GaveUp(code) ? asmUnreachableReason : checkingReason;
}

Cmd refreshCmd(Model& m) {
  std::vector<Cmd> tasks;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i)
    if (!m.items[i].LCSC.empty()) tasks.push_back(refreshOne(m, i, m.items[i].LCSC));
  if (tasks.empty()) {
    m.flash = "nothing assigned to refresh";
    return {};
  }
  m.refreshRemaining = static_cast<int>(tasks.size());
  m.refreshOK = 0;
  m.loading = true;
  m.status = "Refreshing stock & prices for " + verdict::CountOf(m.refreshRemaining, "part", "parts") + "…";
  return term::Batch<Msg>(std::move(tasks));
}

Cmd updateRefreshDone(Model& m, const refreshDoneMsg& msg) {
  m.refreshRemaining = std::max(0, m.refreshRemaining - 1);
  if (msg.err)
    noteGap(m, msg.idx, *msg.err);
  else if (store(m, msg.idx, msg.part))
    ++m.refreshOK;
  if (m.refreshRemaining < 1) {
    m.loading = false;
    m.flash = "↻ refreshed " + verdict::CountOf(m.refreshOK, "part", "parts") + " — stock & prices updated";
  }
  return {};
}

}  // namespace tui
