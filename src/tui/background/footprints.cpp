// Fetching vendor footprints: the selected line item's when it is selected, the rest in the
// background once the Export tab was opened, at most three at a time, each code at most twice,
// everything paused while the vendor rate-limits, and no fetch left pending past its time bound.
#include "base/format.hpp"
#include "tui/app/views.hpp"
#include "tui/background/lookupturn.hpp"
#include "verdict/fit.hpp"

namespace tui {

namespace {

// The fetch task; a counted attempt (ticket above 0) also gets a timer that gives it up when the
// vendor never answers, so its code cannot stay pending for the life of the program.
Cmd fetchPadsCmd(const Model& m, const std::string& code, int ticket) {
  Cmd fetch = term::Task<Msg>([eda = m.eda, code, ticket]() -> Msg {
    footprintDoneMsg done{code, {}, {}, ticket};
    if (!eda) {
      done.err = base::Error("no parts source configured");
      return done;
    }
    if (auto fp = eda->Fetch(code)) {
      done.fp = std::move(*fp);
    } else {
      done.err = fp.error();
    }
    return done;
  });
  if (ticket == 0) return fetch;
  footprintDoneMsg late{code, {}, m.pads.GivenUp("easyeda", code), ticket};
  return term::Batch<Msg>({fetch, term::Tick<Msg>(m.pads.Limits().Bound, Msg(late))});
}

// A good footprint is never replaced by one without lands.
void storeFootprint(Model& m, const std::string& code, easyeda::Footprint fp) {
  auto it = m.edaLands.find(code);
  if (!fp.Lands.empty() || it == m.edaLands.end() || it->second.Lands.empty()) m.edaLands[code] = std::move(fp);
}

}  // namespace

Cmd askPadsCmd(Model& m, const std::string& code) {
  if (m.edaLands.contains(code) || !m.pads.MayAsk(code, m.clock())) return {};
  return fetchPadsCmd(m, code, m.pads.Begin(code));
}

Cmd fitCmds(Model& m) {
  std::vector<Cmd> batch;
  for (const kicad::Item& it : m.items) {
    if (m.pads.Room() == 0) break;
    if (Cmd c = askPadsCmd(m, it.LCSC)) batch.push_back(std::move(c));
  }
  return term::Batch<Msg>(std::move(batch));
}

Cmd landsCmd(Model& m, const std::string& code) {
  if (code.empty() || m.edaLands.contains(code)) return {};
  for (const kicad::Item& it : m.items)
    if (it.LCSC == code && m.designLands.contains(it.Footprint)) return {};  // the board's own lands serve
  m.landsFailed.erase(code);
  return fetchPadsCmd(m, code, 0);
}

Cmd updateFootprintDone(Model& m, const footprintDoneMsg& msg) {
  // Whatever attempt it answers, a footprint is worth keeping. The vendor's word that it has none
  // is an answer too: the part has no pads to compare, and asking again will not change that.
  Err err = msg.err && base::IsNotFound(*msg.err) ? Err() : msg.err;
  if (!msg.err) storeFootprint(m, msg.code, msg.fp);
  else if (!err) storeFootprint(m, msg.code, easyeda::Footprint{msg.code, "", {}});
  if (msg.ticket == 0) {
    if (err) m.landsFailed.insert(msg.code);
    return {};
  }
  return afterLookup(m, m.pads, msg.code, msg.ticket, err, padResumeMsg{}, fitCmds);
}

bool waitingOnVendor(const Model& m) { return m.pads.Waiting(m.clock()); }

const std::vector<kicad::Land>* boardLandsOf(const Model& m, const kicad::Item& it) {
  auto found = m.designLands.find(it.Footprint);
  return found == m.designLands.end() || found->second.empty() ? nullptr : &found->second;
}

FitVerdict landFit(const Model& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.items.size()) || m.items[i].LCSC.empty()) return {};
  const easyeda::Footprint* fp = fetchedFootprint(m, m.items[i].LCSC);
  return verdict::LandFit(boardLandsOf(m, m.items[i]), fp ? &fp->Lands : nullptr);
}

FitCounts fitTally(const Model& m) {
  std::vector<verdict::FitCase> cases;
  cases.reserve(m.items.size());
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    const kicad::Item& it = m.items[i];
    verdict::FitCase c;
    c.Counted = !m.isExcluded(i) && !it.LCSC.empty() && boardLandsOf(m, it) != nullptr;
    if (!c.Counted) continue;
    const easyeda::Footprint* fp = fetchedFootprint(m, it.LCSC);
    c.Pads = fp                        ? verdict::PadsFetch::Fetched
             : m.pads.GaveUp(it.LCSC) ? verdict::PadsFetch::Unreachable
                                       : verdict::PadsFetch::Pending;
    c.Vendor = fp ? &fp->Lands : nullptr;
    c.Fit = landFit(m, i);
    cases.push_back(c);
  }
  return verdict::FitTally(cases);
}

Cmd updatePadResume(Model& m) { return resumeLookups(m, m.pads, fitCmds); }

}  // namespace tui
