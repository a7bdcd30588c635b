#pragma once
// What another program changed in a board file while it was open here, seen from the choices the
// user is about to save: a save must land on the footprints the choices were made for, and say so
// when those footprints were renamed, removed or given another value in the meantime.
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kicad/pcb.hpp"

namespace kicad {

// A footprint as the board held it when it was loaded.
struct FootprintFacts {
  FootprintKey Key;  // its identity, with the designator it had
  std::string Value;
  std::string LCSC;
  bool operator==(const FootprintFacts&) const = default;
};
std::vector<FootprintFacts> FactsOf(const Project& p);

// One change on disk that touches a choice about to be saved.
struct Drift {
  enum class Kind { Renamed, Gone, ValueChanged, CodeChanged };
  Kind What = Kind::Renamed;
  std::string Ref;   // the designator the footprint had at load
  std::string Was;   // the designator, value or code it had at load
  std::string Now;   // what it has now (empty when it is gone)
  std::string Code;  // the code chosen for it, for a changed value or code
  // The change as the save dialog lists it.
  std::string Text() const;
  bool operator==(const Drift&) const = default;
};

// The changes between `loaded` and the board as it is now, for the footprints in `chosen` (those a
// save would write to), in designator order. `coded` holds the code chosen for each footprint
// whose code the save writes.
std::vector<Drift> DriftOf(const std::vector<FootprintFacts>& loaded, const Project& now,
                           const std::set<FootprintKey>& chosen,
                           const std::map<FootprintKey, std::string>& coded);

}  // namespace kicad
