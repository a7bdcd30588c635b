#include "tui/background/lookupturn.hpp"

#include "term/cmd.hpp"

namespace tui {

Cmd afterLookup(Model& m, webjson::Lookups& lookups, const std::string& code, int ticket, const Err& err,
                const Msg& resume, refillFn refill) {
  webjson::Outcome outcome = webjson::outcomeOf(err);
  webjson::Lookups::Finish f = lookups.finish(code, ticket, outcome, m.clock());
  if (!f.current) return {};
  if (outcome == webjson::Outcome::RateLimited)
    return f.startPause ? term::Tick<Msg>(lookups.limits().pause, resume) : Cmd{};
  return m.padFill ? refill(m) : Cmd{};
}

Cmd resumeLookups(Model& m, webjson::Lookups& lookups, refillFn refill) {
  lookups.resume();
  return m.padFill ? refill(m) : Cmd{};
}

}  // namespace tui
