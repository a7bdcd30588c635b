#include "verdict/placement.hpp"

#include <cmath>
#include <unordered_map>

#include "base/format.hpp"
#include "export/rotation.hpp"
#include "verdict/order.hpp"

namespace verdict {

namespace {

kicad::Anchor anchorOf(const kicad::Placement& p) { return {{p.X, p.Y}, p.Rotation, p.Layer == "bottom"}; }

// The same footprint drawn anywhere: offsets are read in its own drawing.
constexpr kicad::Anchor kDrawing{};

// A move on the board (Y down) in the position file's frame (Y up).
kicad::Point inPositionFrame(kicad::Point onBoard) { return {onBoard.X + 0.0, -onBoard.Y + 0.0}; }

// Where positions.csv puts the part of a placement: its anchor moved by the line item's offset.
kicad::Point sentCentre(const kicad::Anchor& a, const kicad::Item& it) {
  return it.PartOffset ? kicad::OnBoard(a, *it.PartOffset) : a.At;
}

// Degrees in (-180, 180].
double signedTurn(double degrees) {
  double r = exporter::NormalizeRotation(degrees);
  return r > 180 ? r - 360 : r;
}

// The designators of the line items the order sends, each with its line item.
std::unordered_map<std::string_view, const Line*> sentLines(const Lines& lines) {
  std::unordered_map<std::string_view, const Line*> out;
  for (const Line& l : lines)
    if (!l.Excluded)
      for (const std::string& d : l.Item->Designators) out.emplace(d, &l);
  return out;
}

}  // namespace

std::optional<kicad::Point> PadsOffset(const Line& line) {
  if (line.BoardLands == nullptr || line.VendorLands == nullptr) return std::nullopt;
  auto seat = kicad::AlignSeat(kDrawing, *line.BoardLands, *line.VendorLands);
  if (!seat) return std::nullopt;
  return seat->At;
}

bool OffsetMatters(kicad::Point offset) { return std::hypot(offset.X, offset.Y) > kicad::kOffsetTolerance; }

exporter::Shifts PartShifts(const Lines& lines, const std::vector<kicad::Placement>& placements) {
  exporter::Shifts out;
  auto sent = sentLines(lines);
  for (const kicad::Placement& p : placements) {
    auto at = sent.find(p.Designator);
    if (at == sent.end() || !at->second->Item->PartOffset) continue;
    kicad::Anchor a = anchorOf(p);
    kicad::Point c = sentCentre(a, *at->second->Item);
    out[p.Designator] = inPositionFrame({c.X - a.At.X, c.Y - a.At.Y});
  }
  return out;
}

std::string FaultText(const Seating& s) {
  std::vector<std::string> parts;
  if (s.Turn) parts.push_back(base::Sprintf("turned %g°", *s.Turn));
  if (s.Shift) parts.push_back(base::Sprintf("shifted %.2f / %.2f mm", s.Shift->X, s.Shift->Y));
  if (!s.Faults.Pin1On.empty()) parts.push_back("pin 1 on pin " + s.Faults.Pin1On);
  if (s.Faults.OffLand > 0)
    parts.push_back(s.Faults.OffLand == 1 ? std::string("1 pad over no land")
                                          : base::Sprintf("%d pads over no land", s.Faults.OffLand));
  if (s.Faults.WrongPin > 0 && s.Faults.Pin1On.empty())
    parts.push_back(s.Faults.WrongPin == 1 ? std::string("1 pad on another pin")
                                           : base::Sprintf("%d pads on other pins", s.Faults.WrongPin));
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : " · ") + p;
  return out;
}

std::vector<ItemSeating> SeatItems(const Lines& lines, const std::vector<kicad::Placement>& placements) {
  std::vector<ItemSeating> out(lines.size());
  PlacementReview review = ReviewPlacements(lines, placements);
  std::vector<bool> failed(lines.size(), false);
  for (const Seating& s : review.Parts) {
    if (!s.Checked) continue;
    size_t i = static_cast<size_t>(s.LineOf - lines.data());
    if (!s.Fails) {
      out[i].Seated = !failed[i];
      continue;
    }
    out[i].Seated = false;
    if (!failed[i]) out[i].Fault = s.Placement->Designator + " " + FaultText(s);
    failed[i] = true;
  }
  return out;
}

void ApplySeating(Lines& lines, const std::vector<ItemSeating>& seating) {
  for (size_t i = 0; i < lines.size() && i < seating.size(); ++i) {
    lines[i].Placement = seating[i].Fault;
    lines[i].Seated = seating[i].Seated;
  }
}

PlacementReview ReviewPlacements(const Lines& lines, const std::vector<kicad::Placement>& placements) {
  PlacementReview r;
  auto sent = sentLines(lines);
  exporter::Overrides overrides = RotationOverrides(lines);
  for (const kicad::Placement& p : placements) {
    if (p.ExcludePos) continue;
    auto at = sent.find(p.Designator);
    if (at == sent.end()) continue;
    const Line& line = *at->second;
    // Nothing is placed on a footprint without pads, so there is nothing to check there; a part
    // whose pads do not fit its land at all is an issue of its own already.
    if (!line.Item->NothingToPlace.empty() || !line.Fit.Fits) continue;
    Seating s;
    s.Placement = &p;
    s.LineOf = &line;
    s.Anchor = anchorOf(p);
    bool bottom = s.Anchor.Bottom;
    auto rot = exporter::AppliedRot(p.Package, p.PackageLib, bottom, overrides, p.Designator, p.Rotation);
    s.Sent = {sentCentre(s.Anchor, *line.Item), rot.Rotation, bottom};
    s.Checked = line.BoardLands != nullptr && line.VendorLands != nullptr && !line.BoardLands->empty() &&
                !line.VendorLands->empty();
    if (!s.Checked) {
      ++r.NoPads;
      r.Parts.push_back(s);
      continue;
    }
    ++r.Checked;
    s.Faults = kicad::CheckSeat(s.Anchor, *line.BoardLands, *line.VendorLands, s.Sent);
    s.Fails = s.Faults.Any();
    if (s.Fails) {
      ++r.Failing;
      // What would have seated it: the difference says what is off.
      if (auto best = kicad::AlignSeat(s.Anchor, *line.BoardLands, *line.VendorLands)) {
        if (double turn = signedTurn(s.Sent.Rotation - best->Rotation); std::abs(turn) > 1e-6) s.Turn = turn;
        kicad::Point d{s.Sent.At.X - best->At.X, s.Sent.At.Y - best->At.Y};
        if (OffsetMatters(d)) s.Shift = inPositionFrame(d);
      }
    }
    r.Parts.push_back(s);
  }
  return r;
}

}  // namespace verdict
