// The overview at the top of the sidebar: what is assigned, missing, out of stock or mismatched,
// and the totals an order would carry.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/format.hpp"
#include "export/rotation.hpp"
#include "tui/app/views.hpp"
#include "tui/components/sidebar.hpp"
#include "tui/widgets/overlay.hpp"
#include "tui/widgets/styles.hpp"

namespace tui {

namespace {

struct overviewCounts {
  int assigned = 0;
  int unassigned = 0;
  int noStock = 0;
  int mismatch = 0;
  int excluded = 0;
  int dnp = 0;
  int extended = 0;
};

overviewCounts countAll(const Model& m) {
  overviewCounts c;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    ItemState s = stateOf(m, i);
    if (s >= stateNoAsm && s <= stateOK) ++c.assigned;
    if (s == stateUnassigned) ++c.unassigned;
    if (s == stateOutOfStock) ++c.noStock;
    if (s == stateMismatch) ++c.mismatch;
    if (m.isExcluded(i)) {
      ++c.excluded;
    } else if (i < static_cast<int>(m.assigned.size()) && m.assigned[i] && m.assigned[i]->Lib == part::Extended) {
      ++c.extended;
    }
    if (m.items[i].DNP) ++c.dnp;
  }
  return c;
}

// Placements alike in package, library, side and rotation get the same rotation correction.
struct placementKind {
  std::string_view package, library, layer;
  double rotation = 0;
  bool operator==(const placementKind&) const = default;
};

// The package name tells kinds apart well enough; library and side are compared only on a match.
struct placementKindHash {
  size_t operator()(const placementKind& k) const {
    return std::hash<std::string_view>{}(k.package) ^ (std::hash<double>{}(k.rotation) << 1);
  }
};

// How many placements the order would write with a rotation other than the design's; each kind
// of placement is asked once.
int rotationCount(const Model& m) {
  std::unordered_set<std::string_view> skipped, overridden;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    const kicad::Item& it = m.items[i];
    if (m.isExcluded(i)) skipped.insert(it.Designators.begin(), it.Designators.end());
    if (it.HasRotOverride) overridden.insert(it.Designators.begin(), it.Designators.end());
  }
  std::unordered_map<placementKind, int, placementKindHash> kinds;  // index into samples
  std::vector<kicad::Placement> samples;
  std::vector<int> perSample;
  int count = 0;
  for (const kicad::Placement& p : m.placements) {
    if (!skipped.empty() && skipped.contains(p.Designator)) continue;
    if (!overridden.empty() && overridden.contains(p.Designator)) {
      ++count;  // a manual rotation is always written as a correction
      continue;
    }
    auto [at, fresh] = kinds.try_emplace(placementKind{p.Package, p.PackageLib, p.Layer, p.Rotation},
                                         static_cast<int>(samples.size()));
    if (fresh) {
      kicad::Placement sample = p;
      sample.Designator = std::to_string(samples.size());
      samples.push_back(std::move(sample));
      perSample.push_back(0);
    }
    ++perSample[at->second];
  }
  for (const exporter::RotationFix& fix : exporter::RotationFixes(samples, {}, {}))
    count += perSample[std::stoul(fix.Designator)];
  return count;
}

text::Style countStyle(int n, const text::Style& style) { return n == 0 ? faintStyle : style; }

text::Block tileRow(const text::Block& a, const text::Block& b) {
  text::Block out;
  for (size_t j = 0; j < a.size() && j < b.size(); ++j) {
    text::Line l = a[j];
    l.Append(" ");
    l += b[j];
    out.push_back(std::move(l));
  }
  return out;
}

}  // namespace

text::Block compactOverview(const Model& m, int S, int n) {
  overviewCounts c = countAll(m);
  int tileW = (S - 1) / 2;
  text::Block out{text::Line("Overview", boldStyle)};
  auto add = [&out](const text::Block& rows) { out.insert(out.end(), rows.begin(), rows.end()); };
  add(tileRow(sideTile("assigned", base::Sprintf("%d/%d", c.assigned, m.activeCount()), tileW, okStyle),
              sideTile("unassigned", base::Sprintf("%d", c.unassigned), tileW, countStyle(c.unassigned, warnStyle))));
  add(tileRow(sideTile("no stock", base::Sprintf("%d", c.noStock), tileW, countStyle(c.noStock, badStyle)),
              sideTile("mismatch", base::Sprintf("%d", c.mismatch), tileW, countStyle(c.mismatch, warnStyle))));
  std::string totals = base::Sprintf("excluded %d · dnp %d · rot %d", c.excluded, c.dnp, rotationCount(m));
  if (c.extended > 0) totals += base::Sprintf(" · ext %d", c.extended);
  if (int bad = fitTally(m).Bad; bad > 0) totals += base::Sprintf(" · footprint %d", bad);
  out.push_back(text::Line(totals, faintStyle));
  int left = n - static_cast<int>(out.size());
  if (left > 2) add(selectedInspector(m, S, left));
  return out;
}

}  // namespace tui
