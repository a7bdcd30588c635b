#pragma once
// The order's verdicts on one design, worked out from what the vendors said about its codes by the
// same core functions the Export tab draws. Text and JSON output both read this one record.
#include <map>
#include <string>
#include <vector>

#include "export/rotation.hpp"
#include "headless/lookup.hpp"
#include "kicad/design.hpp"
#include "verdict/issues.hpp"
#include "verdict/placement.hpp"
#include "verdict/preflight.hpp"
#include "verdict/pricing.hpp"
#include "verdict/rotation.hpp"
#include "verdict/state.hpp"

namespace headless {

// A line item in the order whose verdict rests on a look-up that got no answer.
struct unverified {
  int idx = 0;  // line item
  std::string code;
  std::vector<std::string> what;  // "catalog", "assembly library", "footprint"
  std::string reason;             // the first failure's message
  // Its state is unknown (no record, a stale one not accepted, or no word from the assembler's
  // library). A footprint alone only leaves the land fit unchecked, which the Export tab too counts
  // as a note, not a failure; a stale record accepted with -allow-stale is named but not blocking.
  bool blocking = false;
  bool stale = false;  // rests on a cached record older than its freshness window
};

// The lines point into this record, so it stays where it was made.
struct Review {
  Review() = default;
  Review(const Review&) = delete;
  Review& operator=(const Review&) = delete;

  kicad::Design design;
  int boards = 1;
  Findings found;
  std::map<std::string, verdict::AsmRecord> asmRecs;
  verdict::Lines lines;
  std::vector<verdict::ItemState> states;  // one per line item
  bool allowStale = false;
  bool allowUnchecked = false;  // set by the caller before statusOf
  std::vector<verdict::Issue> issues;      // line items checked and found wanting
  std::vector<unverified> unchecked;       // what could not be verified
  verdict::RotationReview rotations;
  std::vector<verdict::ItemSeating> seating;  // what the placement check says of each line item
  verdict::PlacementReview placements;     // the order seated from the vendors' pads
  verdict::RunCost cost;
  verdict::Overbuy over;
  std::vector<verdict::PriceRow> pricing;  // every board count where the price per board changes
  verdict::DesignFacts facts;
  std::vector<verdict::CheckLine> preflight;
  verdict::Manifest manifest;
  verdict::LibraryTally library;
};

// What to ask the vendors: the code of every line item in the order, once each, and the codes
// whose footprint has lands on the board to compare the vendor's pads with.
Wanted wanted(const kicad::Design& design);

// Fills `r` from the design and the vendors' answers for a run of `boards` boards; `assembly`
// tells whether any catalog source could ask the assembler's library.
// `allowStale` accepts cached records past their freshness window as checked.
void review(Review& r, kicad::Design design, Findings found, int boards, bool assembly, bool allowStale = false);

// Line items in the order (not excluded).
int activeCount(const Review& r);
// Line items whose state could not be verified.
int blockingCount(const Review& r);

// The exit status the verdicts call for: line items whose state could not be verified first (a
// vendor down is reported even when issues are open), unless the caller allows them; then issues
// (an empty order among them, or a part its pads say would be placed off its lands); ready only
// when every line item in the order was checked and passed, or allowed unchecked.
int statusOf(const Review& r);

}  // namespace headless
