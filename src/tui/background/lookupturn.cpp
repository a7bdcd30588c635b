/*
 * Closes a look-up attempt or a pause in the caller's webjson::Lookups, then hands back the
 * command that follows.
 */
#include "tui/background/lookupturn.hpp"

#include "term/cmd.hpp"

namespace tui {

Cmd afterLookup(Model& m, webjson::Lookups& lookups, const std::string& code, int ticket, const Err& err,
                const Msg& resume, refillFn refill) {
  webjson::Outcome outcome = webjson::OutcomeOf(err);
  webjson::Lookups::Finished f = lookups.Finish(code, ticket, outcome, m.clock());
  if (!f.Current) return {};
  // No refill here even without a tick: the pause's own resume message restarts the filling.
  if (outcome == webjson::Outcome::RateLimited)
    return f.StartPause ? term::Tick<Msg>(lookups.Limits().Pause, resume) : Cmd{};
  return m.padFill ? refill(m) : Cmd{};
}

Cmd resumeLookups(Model& m, webjson::Lookups& lookups, refillFn refill) {
  lookups.Resume();
  return m.padFill ? refill(m) : Cmd{};
}

}  // namespace tui
