/*
 * Tells the user how a board has changed between loading and saving where that touches their
 * choices. FactsOf records each footprint's key, value and code at load; DriftOf looks those keys
 * up in the project as it is now, and Text words each difference found.
 */
#include "kicad/drift.hpp"

#include <algorithm>
#include <functional>
#include <map>

#include "base/format.hpp"

namespace kicad {

std::vector<FootprintFacts> FactsOf(const Project& p) {
  std::vector<FootprintFacts> out;
  out.reserve(p.Components.size());
  for (const Component& c : p.Components) out.push_back({c.Key(), c.Value, c.LCSC});
  return out;
}

std::string Drift::Text() const {
  switch (What) {
    case Kind::Renamed: return base::Sprintf("%s is now %s", Ref, Now);
    case Kind::Gone: return base::Sprintf("%s is no longer on the board: its choices are dropped", Ref);
    case Kind::ValueChanged: return base::Sprintf("%s: value %s is now %s, under the chosen code %s", Ref, Was, Now, Code);
    // An empty Code means the user cleared the code, so the save removes whatever is there.
    case Kind::CodeChanged:
      if (Code.empty())
        return base::Sprintf("%s: code %s was changed to %s elsewhere; the save removes it", Ref,
                             Was.empty() ? "(none)" : Was, Now.empty() ? "(none)" : Now);
      return base::Sprintf("%s: code %s was changed to %s elsewhere; the save puts %s there", Ref,
                           Was.empty() ? "(none)" : Was, Now.empty() ? "(none)" : Now, Code);
  }
  return {};
}

std::vector<Drift> DriftOf(const std::vector<FootprintFacts>& loaded, const Project& now,
                           const std::set<FootprintKey>& chosen,
                           const std::map<FootprintKey, std::string>& coded) {
  std::map<FootprintKey, const Component*> current;
  // Points into now.Components without copying; where keys repeat, the first component is kept.
  for (const Component& c : now.Components) current.emplace(c.Key(), &c);
  std::vector<Drift> out;
  for (const FootprintFacts& f : loaded) {
    if (!chosen.contains(f.Key)) continue;
    const std::string& ref = f.Key.Ref;
    auto it = current.find(f.Key);
    if (it == current.end()) {
      out.push_back({Drift::Kind::Gone, ref, ref, "", ""});
      continue;
    }
    const Component& c = *it->second;
    if (c.Ref != ref) out.push_back({Drift::Kind::Renamed, ref, ref, c.Ref, ""});
    auto code = coded.find(f.Key);
    // Value and code changes matter only where a code is to be written; a rename is reported for
    // any chosen footprint.
    if (code == coded.end()) continue;
    if (c.Value != f.Value) out.push_back({Drift::Kind::ValueChanged, ref, f.Value, c.Value, code->second});
    // With C1 at load and C2 now, a chosen C3 is reported, but a chosen C2 is not, since the board
    // already holds it.
    if (c.LCSC != f.LCSC && c.LCSC != code->second)
      out.push_back({Drift::Kind::CodeChanged, ref, f.LCSC, c.LCSC, code->second});
  }
  // Stable, so one designator's entries keep the order rename, value, code.
  std::stable_sort(out.begin(), out.end(), [](const Drift& a, const Drift& b) { return refLess(a.Ref, b.Ref); });
  return out;
}

}  // namespace kicad
