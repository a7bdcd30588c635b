/*
 * Counts attempts per key and matches each answer to the attempt in flight by its ticket, so a
 * late answer cannot end a newer attempt. A caller checks MayAsk, calls Begin, and hands the
 * ticket back to Finish with the outcome. Room is a separate check that neither MayAsk nor Begin
 * makes.
 */
#include "webjson/lookups.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "webjson/client.hpp"

namespace webjson {

bool Lookups::MayAsk(const std::string& key, Clock::time_point now) const {
  return !key.empty() && !Fetching(key) && Tried(key) < limits_.MaxTries && !Waiting(now);
}

int Lookups::Begin(const std::string& key) {
  ++tried_[key];
  int ticket = ++nextTicket_;
  fetching_[key] = ticket;
  return ticket;
}

int Lookups::Room() const { return std::max(limits_.MaxInFlight - InFlight(), 0); }

int Lookups::Tried(const std::string& key) const {
  auto it = tried_.find(key);
  return it == tried_.end() ? 0 : it->second;
}

Lookups::Finished Lookups::Finish(const std::string& key, int ticket, Outcome outcome, Clock::time_point now) {
  Finished f;
  auto it = fetching_.find(key);
  if (it == fetching_.end() || it->second != ticket) return f;
  fetching_.erase(it);
  f.Current = true;
  if (outcome != Outcome::RateLimited) return f;
  if (int& n = tried_[key]; n > 0) --n;
  // A pause already set keeps its end: refusals 5 s apart ask for one timer, not two, until Resume
  // clears wait_.
  if (wait_ != Clock::time_point{}) return f;
  wait_ = now + limits_.Pause;
  f.StartPause = true;
  return f;
}

Outcome OutcomeOf(const std::optional<base::Error>& err) {
  if (!err) return Outcome::Answered;
  return RateLimited(*err) ? Outcome::RateLimited : Outcome::Failed;
}

base::Error Lookups::GivenUp(const std::string& vendor, const std::string& key) const {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limits_.Bound).count();
  return base::Errorf("%s: no answer for %s in %d s", vendor, key, static_cast<int>(seconds));
}

}  // namespace webjson
