#pragma once
// Bookkeeping of the background look-ups the program runs against one vendor (vendor footprints,
// assembly-library records): attempts counted per key, the keys in flight, a cap on how many run
// at once, a pause after the vendor refuses with rate limiting, and a time bound after which a
// look-up that never answered is given up. Plain data for the event thread; it runs nothing
// itself, so callers start the tasks and the timers it asks for.
#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "base/error.hpp"

namespace webjson {

using Clock = std::chrono::steady_clock;

struct LookupLimits {
  int MaxTries = 2;     // counted attempts per key
  int MaxInFlight = 3;  // background look-ups at once (a look-up the user asked for is not held to it)
  std::chrono::milliseconds Pause{std::chrono::seconds(20)};
  // Longer than the web client's own attempts and pauses, so a look-up is only given up when the
  // vendor truly never answered.
  std::chrono::milliseconds Bound{std::chrono::seconds(60)};
};

enum class Outcome { Answered, Failed, RateLimited };

// What a look-up's error says about the vendor: none is an answer, rate limiting a pause.
Outcome OutcomeOf(const std::optional<base::Error>& err);

class Lookups {
 public:
  explicit Lookups(LookupLimits limits = {}) : limits_(limits) {}

  const LookupLimits& Limits() const { return limits_; }
  void SetLimits(LookupLimits limits) { limits_ = limits; }

  // The vendor is being waited out.
  bool Waiting(Clock::time_point now) const { return wait_ != Clock::time_point{} && now < wait_; }
  // A look-up for `key` may start: a key, not in flight, tried fewer than MaxTries times, no pause.
  bool MayAsk(const std::string& key, Clock::time_point now) const;
  // Counts an attempt and marks the key in flight; the ticket names this attempt in `Finish`.
  int Begin(const std::string& key);
  // What a background batch may still start.
  int Room() const;
  int InFlight() const { return static_cast<int>(fetching_.size()); }
  int Tried(const std::string& key) const;
  bool Fetching(const std::string& key) const { return fetching_.contains(key); }
  // Tried MaxTries times and nothing in flight: the key is not asked again.
  bool GaveUp(const std::string& key) const { return !Fetching(key) && Tried(key) >= limits_.MaxTries; }

  struct Finished {
    bool Current = false;      // the ticket was the key's attempt in flight
    bool StartPause = false;   // rate limited and no pause was on: start a timer of limits().pause
  };
  // Ends attempt `ticket` of `key`. An answer for an attempt that is no longer in flight (it came
  // after the time bound gave it up) changes nothing here. A rate-limited answer gives its attempt
  // back and pauses every look-up, once.
  Finished Finish(const std::string& key, int ticket, Outcome outcome, Clock::time_point now);
  // The pause is over.
  void Resume() { wait_ = {}; }
  // The failure that ends an attempt at `key` whose answer did not come within the time bound;
  // `vendor` names who was asked.
  base::Error GivenUp(const std::string& vendor, const std::string& key) const;

 private:
  LookupLimits limits_;
  std::map<std::string, int> tried_;
  std::map<std::string, int> fetching_;  // key → ticket of the attempt in flight
  Clock::time_point wait_{};             // zero: no pause
  int nextTicket_ = 0;
};

}  // namespace webjson
