/*
 * Turns the wanted part codes into a flat list of jobs, has a small pool of threads answer them,
 * and sorts the answers into Findings on the calling thread. Each thread takes the next job from a
 * shared atomic counter and writes only that job's slot, so the answers need no lock; the mutex
 * covers just the progress count and callback. The pool must be joined before the answers are
 * read. Sorting in job order keeps the findings independent of which thread finished first.
 */
#include "headless/lookup.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "webjson/client.hpp"

namespace headless {

namespace {

struct job {
  Lookup what;
  std::string code;
  bool alsoAssembly = false;  // the catalog is the assembler's library: one answer serves both
};

struct answer {
  std::optional<part::Part> part;
  std::optional<easyeda::Footprint> footprint;
  bool notFound = false;
  std::string failure;  // set when no answer came
};

template <class T>
answer answerOf(const base::Result<T>& r) {
  answer a;
  if (r) {
    if constexpr (std::is_same_v<T, part::Part>) a.part = *r;
    else a.footprint = *r;
  } else if (base::IsNotFound(r.error())) {
    a.notFound = true;
  } else {
    a.failure = r.error().Message();
  }
  return a;
}

bool pastDeadline(const LookupSettings& s) { return s.deadline && std::chrono::steady_clock::now() >= *s.deadline; }

// Asks again after a pause while the vendor rate-limits, a few times at most and never past the
// deadline.
template <class F>
auto patiently(const LookupSettings& s, F ask) {
  // With 2 retries a code is asked at most 3 times. If the pause would end at or past the
  // deadline, the rate-limit error is returned at once instead of sleeping.
  for (int waits = 0;; ++waits) {
    auto r = ask();
    if (r || !webjson::RateLimited(r.error()) || waits >= s.rateLimitRetries) return r;
    if (s.deadline && std::chrono::steady_clock::now() + s.rateLimitPause >= *s.deadline) return r;
    std::this_thread::sleep_for(s.rateLimitPause);
  }
}

answer noAnswer(std::string why) {
  answer a;
  a.failure = std::move(why);
  return a;
}

answer run(const Services& svc, const LookupSettings& s, const job& j) {
  const char* none = "no parts source configured";
  if (pastDeadline(s)) return noAnswer(webjson::kOutOfTime);
  std::optional<webjson::Deadline> limit;
  // Must outlive the switch, since the asking happens inside its return expressions.
  if (s.deadline) limit.emplace(*s.deadline);
  switch (j.what) {
    case Lookup::Catalog:
      if (!svc.catalog) return noAnswer(none);
      return answerOf(patiently(s, [&] { return svc.catalog->Detail(j.code); }));
    case Lookup::Assembly:
      // Needs no null check: jobsFor makes Assembly jobs only when that client is set.
      return answerOf(patiently(s, [&] { return svc.assembly->Detail(j.code); }));
    case Lookup::Footprint:
      if (!svc.eda) return noAnswer(none);
      return answerOf(patiently(s, [&] { return svc.eda->Fetch(j.code); }));
  }
  return {};
}

std::vector<job> jobsFor(const Services& svc, const Wanted& wanted) {
  bool shared = svc.assembly && svc.assembly == svc.catalog;
  std::vector<job> jobs;
  for (const std::string& code : wanted.records) {
    jobs.push_back({Lookup::Catalog, code, shared});
    if (svc.assembly && !shared) jobs.push_back({Lookup::Assembly, code});
  }
  for (const std::string& code : wanted.footprints) jobs.push_back({Lookup::Footprint, code});
  return jobs;
}

void record(Findings& f, const job& j, const answer& a) {
  auto unanswered = [&](Lookup what) { f.unanswered.push_back({j.code, what, a.failure}); };
  switch (j.what) {
    case Lookup::Catalog:
      if (a.part) f.records[j.code] = *a.part;
      if (!a.failure.empty()) unanswered(Lookup::Catalog);
      if (!j.alsoAssembly) return;
      // With a shared source the same answer is filed twice: a part goes into both maps, a
      // not-found leaves records alone and stores an empty entry in assembly, and a failure is
      // listed once per look-up.
      [[fallthrough]];
    case Lookup::Assembly:
      if (!a.failure.empty()) unanswered(Lookup::Assembly);
      else f.assembly[j.code] = a.part;
      return;
    case Lookup::Footprint:
      if (a.footprint) f.footprints[j.code] = *a.footprint;
      else if (a.notFound) f.noFootprint.push_back(j.code);
      else unanswered(Lookup::Footprint);
      return;
  }
}

}  // namespace

const char* lookupName(Lookup what) {
  switch (what) {
    case Lookup::Catalog:
      return "catalog";
    case Lookup::Assembly:
      return "assembly library";
    case Lookup::Footprint:
      return "footprint";
  }
  return "";
}

Findings lookUp(const Services& svc, const Wanted& wanted, const LookupSettings& settings, const Progress& progress) {
  std::vector<job> jobs = jobsFor(svc, wanted);
  std::vector<answer> answers(jobs.size());
  std::atomic<size_t> next{0};
  std::mutex mu;
  int done = 0;
  const int total = static_cast<int>(jobs.size());
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) {
      answers[i] = run(svc, settings, jobs[i]);
      // Taken after the look-up, so requests do not wait for each other; holding it during the
      // callback keeps the reported counts rising in order.
      std::lock_guard lock(mu);
      ++done;
      if (progress) progress(done, total);
    }
  };
  {
    std::vector<std::jthread> pool;
    // Never more threads than jobs: 3 jobs with 6 workers start 3 threads, no jobs start none, and
    // a worker setting of 0 still gives one.
    int n = std::clamp(static_cast<int>(jobs.size()), 0, std::max(1, settings.workers));
    for (int i = 0; i < n; ++i) pool.emplace_back(work);
  }

  Findings f;
  for (size_t i = 0; i < jobs.size(); ++i) record(f, jobs[i], answers[i]);
  return f;
}

}  // namespace headless
