#include "kicad/seating.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <locale>
#include <sstream>
#include <map>
#include <numbers>
#include <string_view>

namespace kicad {

namespace {

// Counter-clockwise on screen by `degrees`, with Y down.
Point turned(Point p, double degrees) {
  double r = degrees * std::numbers::pi / 180;
  double c = std::cos(r), s = std::sin(r);
  return {p.X * c + p.Y * s, -p.X * s + p.Y * c};
}

// Rotations within a millionth of a degree of each other are one rotation.
double normalized(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360;
  r = std::round(r * 1e6) / 1e6;
  return r >= 360 ? 0 : r + 0.0;
}

// A pad centre this close outside a land's edge still sits on it: pad sizes are rounded in both
// libraries.
constexpr double kEdge = 0.01;

// Whether a point of the footprint's drawing lies on a land. A land's size is read with the pad's
// own angle on the board, not in the footprint, so either way round counts.
bool onLand(const Land& l, Point p) {
  double dx = std::abs(p.X - l.X), dy = std::abs(p.Y - l.Y);
  return (dx <= l.W / 2 + kEdge && dy <= l.H / 2 + kEdge) || (dx <= l.H / 2 + kEdge && dy <= l.W / 2 + kEdge);
}

// Lands something is soldered to.
bool copper(const Land& l) { return !l.NPTH && !l.Fiducial; }

// The land under a point: one of the pin's own when it is there, else any.
const Land* landUnder(const std::vector<Land>& board, Point p, std::string_view pin) {
  const Land* any = nullptr;
  for (const Land& l : board) {
    if (!copper(l) || !onLand(l, p)) continue;
    if (l.Name == pin) return &l;
    if (any == nullptr) any = &l;
  }
  return any;
}

bool boardHas(const std::vector<Land>& board, std::string_view pin) {
  for (const Land& l : board)
    if (copper(l) && l.Name == pin) return true;
  return false;
}

// The box around some points.
struct box {
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(Point p) {
    x0 = std::min(x0, p.X), x1 = std::max(x1, p.X);
    y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y);
  }
  Point mid() const { return {(x0 + x1) / 2, (y0 + y1) / 2}; }
};

// Pins each side names exactly once: the vendor's pad and the board's land of each.
std::vector<std::pair<const Land*, const Land*>> sharedPins(const std::vector<Land>& board,
                                                            const std::vector<Land>& vendor) {
  std::map<std::string_view, std::pair<int, const Land*>> onBoard, ofVendor;
  for (const Land& l : board)
    if (copper(l) && !l.Name.empty()) {
      auto& e = onBoard[l.Name];
      ++e.first;
      e.second = &l;
    }
  for (const Land& l : vendor)
    if (!l.Name.empty()) {
      auto& e = ofVendor[l.Name];
      ++e.first;
      e.second = &l;
    }
  std::vector<std::pair<const Land*, const Land*>> out;
  for (const auto& [name, v] : ofVendor) {
    auto b = onBoard.find(name);
    if (v.first == 1 && b != onBoard.end() && b->second.first == 1) out.push_back({v.second, b->second.second});
  }
  return out;
}

}  // namespace

std::optional<Point> ParsePartOffset(std::string_view text) {
  std::istringstream in{std::string(text)};
  in.imbue(std::locale::classic());
  Point p;
  std::string rest;
  if (!(in >> p.X >> p.Y) || (in >> rest) || !std::isfinite(p.X) || !std::isfinite(p.Y)) return std::nullopt;
  return p;
}

std::string FormatPartOffset(Point offset) {
  // Tenths of a micron are far below any placement; rounding keeps the text short and stable.
  auto mm = [](double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", std::round(v * 1e4) / 1e4 + 0.0);
    std::string s = buf;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s == "-0" ? std::string("0") : s;
  };
  return mm(offset.X) + " " + mm(offset.Y);
}

std::vector<Land> LibraryLands(std::vector<Land> lands, bool bottom) {
  if (bottom)
    for (Land& l : lands) l.Y = -l.Y + 0.0;
  return lands;
}

Point OnBoard(const Anchor& a, Point local) {
  if (a.Bottom) local.Y = -local.Y;
  Point d = turned(local, a.Rotation);
  return {a.At.X + d.X, a.At.Y + d.Y};
}

Point InFootprint(const Anchor& a, Point onBoard) {
  Point local = turned({onBoard.X - a.At.X, onBoard.Y - a.At.Y}, -a.Rotation);
  if (a.Bottom) local.Y = -local.Y;
  return local;
}

Point Seated(const Seat& s, const Land& vendor) {
  Point d = turned({vendor.X, vendor.Y}, s.Rotation);
  if (s.Bottom) d.X = -d.X;
  return {s.At.X + d.X, s.At.Y + d.Y};
}

SeatFaults CheckSeat(const Anchor& a, const std::vector<Land>& board, const std::vector<Land>& vendor, const Seat& s) {
  SeatFaults f;
  for (const Land& v : vendor) {
    Point p = InFootprint(a, Seated(s, v));
    const Land* under = landUnder(board, p, v.Name);
    if (under == nullptr) {
      ++f.OffLand;
      continue;
    }
    // A pin the board does not name (a shield or mounting pad numbered another way) may sit on any land.
    if (under->Name == v.Name || !boardHas(board, v.Name)) continue;
    ++f.WrongPin;
    if (v.First && f.Pin1On.empty()) f.Pin1On = under->Name;
  }
  return f;
}

std::optional<Seat> AlignSeat(const Anchor& a, const std::vector<Land>& board, const std::vector<Land>& vendor) {
  auto pins = sharedPins(board, vendor);
  // One pad alone seats at any turn, so it tells none.
  if (pins.empty() || vendor.size() < 2) return std::nullopt;
  // The vendor draws parts square to its grid as the libraries do, so the part's rotation differs
  // from the footprint's by quarter turns: counted the same way on the top, mirrored on the bottom.
  const double base = a.Bottom ? -a.Rotation : a.Rotation;
  const bool sameCount =
      std::count_if(board.begin(), board.end(), [](const Land& l) { return copper(l); }) ==
      static_cast<std::ptrdiff_t>(vendor.size());
  std::optional<Seat> best;
  int bestFaults = 0;
  double bestSpread = 0;
  for (int k = 0; k < 4; ++k) {
    Seat s{{0, 0}, normalized(base + 90 * k), a.Bottom};
    // The shift that centres the box around the shared pins' pads on the box around their lands.
    // Not the mean of the pins' differences: libraries draw the pads of one part a little further
    // out or in, and where one side has more pins than the other (SOT-23) a mean would take that
    // for an offset. Both boxes stay centred on the part whatever the pads' reach.
    // With as many pads as lands every pad counts, so that a pin the board names twice (a tab
    // soldered to pin 2) still holds its side of the box.
    box want, got;
    if (sameCount) {
      for (const Land& b : board)
        if (copper(b)) want.add(OnBoard(a, {b.X, b.Y}));
      for (const Land& v : vendor) got.add(Seated(s, v));
    } else {
      for (const auto& [v, b] : pins) {
        want.add(OnBoard(a, {b->X, b->Y}));
        got.add(Seated(s, *v));
      }
    }
    s.At = {want.mid().X - got.mid().X, want.mid().Y - got.mid().Y};
    bool everyPinHome = true;
    double spread = 0;
    for (const auto& [v, b] : pins) {
      Point p = InFootprint(a, Seated(s, *v));
      everyPinHome = everyPinHome && onLand(*b, p);
      spread += std::hypot(p.X - b->X, p.Y - b->Y);
    }
    if (!everyPinHome) continue;
    SeatFaults f = CheckSeat(a, board, vendor, s);
    int faults = f.OffLand + f.WrongPin;
    if (!best || faults < bestFaults || (faults == bestFaults && spread < bestSpread)) {
      best = s;
      bestFaults = faults;
      bestSpread = spread;
    }
  }
  return best;
}

}  // namespace kicad
