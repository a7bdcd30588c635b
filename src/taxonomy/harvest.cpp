// Learning a source's categories from searches, and keeping the stored list current.
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "taxonomy/taxonomy.hpp"

namespace taxonomy {

const std::vector<std::string> kSeeds = {
    "capacitor", "resistor", "inductor",   "connector", "microcontroller", "led",       "diode",
    "transistor", "regulator", "crystal",  "switch",    "relay",           "sensor",    "fuse",
    "transformer", "amplifier", "memory",  "mosfet",    "ferrite",         "antenna"};

base::Result<Swept> sweep(part::Provider& p, const std::vector<std::string>& keywords) {
  std::mutex mu;
  std::vector<Cat> gathered;
  int failed = 0;
  std::optional<base::Error> firstErr;
  size_t firstErrAt = keywords.size();
  std::atomic<size_t> next{0};

  auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1)) < keywords.size();) {
      part::Query q;
      q.Keyword = keywords[i];
      q.Size = 100;
      auto r = p.Search(q);
      std::lock_guard lock(mu);
      if (!r) {
        ++failed;
        // "First" in keyword order, so the verdict does not depend on which search finished first.
        if (i < firstErrAt) {
          firstErr = r.error();
          firstErrAt = i;
        }
        continue;
      }
      for (const part::Part& part : r->Items)
        if (auto c = catOf(part)) gathered.push_back(std::move(*c));
    }
  };
  std::vector<std::thread> pool;
  size_t width = std::min<size_t>(kSweepWidth, keywords.size());
  for (size_t i = 1; i < width; ++i) {
    try {
      pool.emplace_back(worker);
    } catch (const std::system_error&) {
      break;  // fewer helpers only make the sweep slower
    }
  }
  worker();
  for (auto& t : pool) t.join();

  if (gathered.empty() && firstErr) return base::Fail(*firstErr);
  return Swept{dedupe(std::move(gathered)), failed};
}

base::Result<Harvested> Harvest(part::Provider& p) {
  auto first = sweep(p, kSeeds);
  if (!first) return base::Fail(first.error());
  Harvested out{first->Cats, first->Failed == 0};
  if (out.Cats.empty()) return out;
  std::vector<std::string> parents;
  for (const Cat& c : first->Cats)
    if (!c.Parent.empty() && c.Parent != "other" &&
        std::find(parents.begin(), parents.end(), c.Parent) == parents.end())
      parents.push_back(c.Parent);
  auto second = sweep(p, parents);
  if (second) out.Cats = Merge(out.Cats, second->Cats);
  out.Complete = out.Complete && second && second->Failed == 0;
  return out;
}

base::Result<std::vector<Cat>> Load(part::Provider* p) {
  if (!p) return std::vector<Cat>{};
  auto stored = read(p->ID());
  bool usable = stored && !stored->Cats.empty() && !stored->Partial && stored->Age < kStaleAfter;
  if (usable) return stored->Cats;
  std::vector<Cat> old = stored ? stored->Cats : std::vector<Cat>{};
  auto fresh = Harvest(*p);
  if (fresh && !fresh->Cats.empty()) {
    auto merged = Merge(old, fresh->Cats);
    // A sweep with failed searches is kept for what it found, marked so the next use sweeps again.
    write(p->ID(), merged, !fresh->Complete);
    return merged;
  }
  if (!old.empty()) return old;  // stale data beats none
  if (!fresh) return base::Fail(fresh.error());
  return fresh->Cats;
}

std::vector<Cat> Add(std::string_view sourceID, const std::vector<part::Part>& parts) {
  auto added = FromParts(parts);
  if (added.empty()) return {};
  auto stored = read(sourceID);
  if (!stored) return added;  // the file is made by a harvest, not here
  auto merged = Merge(stored->Cats, added);
  if (merged.size() > stored->Cats.size()) write(sourceID, merged, stored->Partial);
  return merged;
}

}  // namespace taxonomy
