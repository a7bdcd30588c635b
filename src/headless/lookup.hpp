#pragma once
// Everything the vendors say about a design's part codes, asked for all at once: the catalog
// record, the assembler's library entry and the vendor footprint of each code. The look-ups go
// through the same clients as the screens (their disk cache, their six requests at a time per
// vendor); a vendor that rate-limits is waited out before the code is asked again.
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "easyeda/easyeda.hpp"
#include "part/part.hpp"

namespace headless {

// The clients the look-ups use; any may be missing.
struct Services {
  std::shared_ptr<part::Provider> catalog;   // the active catalog source
  std::shared_ptr<part::Provider> assembly;  // the first source that knows the assembler's library
  std::shared_ptr<easyeda::Client> eda;
};

enum class Lookup { Catalog, Assembly, Footprint };

// What to ask: codes for their records and library entries, and codes for their footprints.
struct Wanted {
  std::vector<std::string> records;
  std::vector<std::string> footprints;
};

// A look-up that got no answer: the vendor was unreachable, refused, or (offline) nothing was
// cached. The code's verdicts that depend on it were not checked.
struct Unanswered {
  std::string code;
  Lookup what = Lookup::Catalog;
  std::string reason;
};

struct Findings {
  std::map<std::string, part::Part> records;                  // the catalog found the code
  std::map<std::string, std::optional<part::Part>> assembly;  // answered; empty when not in the library
  std::map<std::string, easyeda::Footprint> footprints;       // the vendor published pads
  std::vector<std::string> noFootprint;                       // answered: no pads published
  std::vector<Unanswered> unanswered;                         // in the order asked
};

struct LookupSettings {
  int workers = 6;                                 // look-ups in flight at once
  std::chrono::milliseconds rateLimitPause{20000}; // wait after a vendor rate-limits
  int rateLimitRetries = 2;                        // waits per look-up before giving up
  // When every look-up must have ended; the ones not done by then are reported as not checked.
  std::optional<std::chrono::steady_clock::time_point> deadline;
};

// Called after each finished look-up with how many are done of how many.
using Progress = std::function<void(int done, int total)>;

Findings lookUp(const Services& svc, const Wanted& wanted, const LookupSettings& settings, const Progress& progress);

// "catalog", "assembly library", "footprint".
const char* lookupName(Lookup what);

}  // namespace headless
