#pragma once
// Vendor records for a design's part codes, served by the fake vendor: by default every code is a
// Basic part in both catalogs, plentiful, cheap, described by its line item's value as a catalog
// writes it, with the board's own pads as its vendor footprint, so the line item is ready. Tests
// change single records to make the issues they want.
#include <nlohmann/json.hpp>
#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "fakevendor/catalog.hpp"
#include "fakevendor/fakevendor.hpp"
#include "export/rotation.hpp"
#include "kicad/design.hpp"
#include "support/passivereadings.hpp"
#include "value/value.hpp"

namespace e2e {

// The line item's value as a catalog writes it ("10u" on a capacitor is "10uF"), from the readings
// written down by hand; any other value as it stands.
inline std::string catalogValue(const kicad::Item& it) {
  value::Kind k = value::ImpliedKind(it.ID());
  char letter = k == value::Resistance ? 'R' : k == value::Capacitance ? 'C' : 'L';
  auto r = testsupport::ExpectedReadings().find({letter, it.Value});
  if (k == value::None || r == testsupport::ExpectedReadings().end() || r->second.kind == value::None) return it.Value;
  return value::Format(r->second.kind, r->second.magnitude);
}

inline fakevendor::CatalogPart readyPart(const kicad::Item& it, const std::string& code) {
  fakevendor::CatalogPart p;
  p.Code = code;
  p.MPN = "MPN-" + code;
  p.Brand = "Fakebrand";
  p.Package = it.Footprint;
  p.Desc = catalogValue(it);
  p.Category = "Test parts";
  p.ParentCat = "Test";
  p.Stock = 1'000'000;
  p.MinBuy = 1;
  p.Prices = {{1, 0.0125}, {100, 0.008}, {1000, 0.005}};
  p.LibType = "base";
  return p;
}

// Serves `p` in the shop's catalog and, when `inLibrary`, in the assembler's library.
inline void serve(fakevendor::Server& server, const fakevendor::CatalogPart& p, bool inLibrary = true) {
  server.AddLCSC(fakevendor::LCSCProduct(p));
  if (inLibrary) server.AddJLCPCB(fakevendor::JLCPCBComponent(p));
}

// A vendor footprint ("result" of the component service) with these pads; the service counts in
// units of 10 mil around an origin of its own.
inline std::string footprintResult(const std::vector<kicad::Land>& lands) {
  constexpr double unit = 0.254, ox = 4000, oy = 3000;
  nlohmann::json shapes = nlohmann::json::array();
  for (const kicad::Land& l : lands)
    shapes.push_back("PAD~" + std::string(l.Round ? "ELLIPSE" : "RECT") + "~" + std::to_string(ox + l.X / unit) + "~" +
                     std::to_string(oy + l.Y / unit) + "~" + std::to_string(l.W / unit) + "~" +
                     std::to_string(l.H / unit) + "~1~~" + l.Name + "~" + (l.Hole ? "1" : "0") + "~~0");
  nlohmann::json head = {{"x", ox}, {"y", oy}};
  return nlohmann::json{{"packageDetail", {{"dataStr", {{"head", head}, {"shape", shapes}}}}}}.dump();
}

// `count` small pads in a row.
inline std::string padRowResult(int count) {
  std::vector<kicad::Land> lands;
  for (int i = 0; i < count; ++i) {
    kicad::Land& l = lands.emplace_back();
    l.Name = std::to_string(i + 1);
    l.X = 1.27 * i;
    l.W = 0.8;
    l.H = 1.0;
  }
  return footprintResult(lands);
}

// The board's lands as the vendor draws the part: a family the assembler counts from another zero
// angle is drawn turned back by that angle, so that the rotation the order sends seats it. Bare
// holes and fiducials are no pads of the part.
inline std::vector<kicad::Land> asVendorDraws(std::vector<kicad::Land> lands, double offset) {
  std::erase_if(lands, [](const kicad::Land& l) { return l.NPTH || l.Fiducial; });
  double a = -offset * std::numbers::pi / 180, c = std::cos(a), s = std::sin(a);
  bool quarter = std::fmod(std::abs(offset), 180.0) == 90;
  for (kicad::Land& l : lands) {
    double x = l.X, y = l.Y;
    l.X = std::round((x * c + y * s) * 1e6) / 1e6;
    l.Y = std::round((-x * s + y * c) * 1e6) / 1e6;
    if (quarter) std::swap(l.W, l.H);
  }
  return lands;
}

// Serves a ready record for the code of every line item in the order, and the board's own pads,
// drawn as the vendor draws them, as the vendor footprint of those that sit on lands.
inline void serveReady(fakevendor::Server& server, const kicad::Design& d) {
  for (const kicad::Item& it : d.Items) {
    if (it.LCSC.empty() || it.ExcludedByDesign()) continue;
    serve(server, readyPart(it, it.LCSC));
    auto lands = d.Lands.find(it.Footprint);
    if (lands == d.Lands.end() || lands->second.empty()) continue;
    std::string library;
    for (const kicad::Placement& p : d.Placements)
      if (!it.Designators.empty() && p.Designator == it.Designators.front()) library = p.PackageLib;
    double offset = exporter::correctRotation(it.Footprint, library, false, 0);
    server.AddEasyEDA(it.LCSC, footprintResult(asVendorDraws(lands->second, offset)));
  }
}

}  // namespace e2e
