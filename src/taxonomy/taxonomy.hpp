#pragma once
// The catalog's categories as (parent, leaf) pairs, learned from search results because the
// catalogs offer no category list. Kept per source in the user's cache folder and grown as the
// parts browser meets new categories.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "part/part.hpp"

namespace taxonomy {

struct Cat {
  std::string Parent;
  std::string Leaf;
  bool operator==(const Cat&) const = default;
};

// The first searches of a sweep, in this order.
extern const std::vector<std::string> kSeeds;
// A stored list this old is harvested again.
inline constexpr std::chrono::hours kStaleAfter{24 * 7};
// Searches one sweep runs at once.
inline constexpr int kSweepWidth = 6;

// What a harvest gathered. A harvest some of whose searches failed (a burst of searches is
// likely to be rate limited) may lack whole categories: it is kept, but never as a fresh list.
struct Harvested {
  std::vector<Cat> Cats;
  bool Complete = true;
};

// The categories of a source, harvesting when nothing usable is stored. No provider: no list.
base::Result<std::vector<Cat>> Load(part::Provider* p);
// Sweeps the source with the seed keywords, then with every parent category they revealed.
base::Result<Harvested> Harvest(part::Provider& p);
// Merges the parts' categories into the source's stored list and returns the merge; empty when
// the parts carry no category. Writes only when something new was added to an existing file.
std::vector<Cat> Add(std::string_view sourceID, const std::vector<part::Part>& parts);
// The categories of some parts, deduplicated and sorted.
std::vector<Cat> FromParts(const std::vector<part::Part>& parts);
// A search keyword for a category name: no parenthesised groups, no mounting words.
std::string Keyword(std::string_view category);
// `a` followed by `b`, deduplicated and sorted.
std::vector<Cat> Merge(const std::vector<Cat>& a, const std::vector<Cat>& b);

// Internals, open for the tests.
std::optional<Cat> catOf(const part::Part& p);
std::vector<Cat> dedupe(std::vector<Cat> list);
struct Swept {
  std::vector<Cat> Cats;
  int Failed = 0;  // searches that answered with an error
};
// Fails only when nothing was gathered and some search failed.
base::Result<Swept> sweep(part::Provider& p, const std::vector<std::string>& keywords);

struct Stored {
  std::vector<Cat> Cats;
  std::chrono::system_clock::duration Age{};
  bool Partial = false;  // written from a harvest that missed some searches: harvest again
};
// The stored file of a source: "" when the system names no cache folder.
std::string path(std::string_view sourceID);
base::Result<Stored> read(std::string_view sourceID);
void write(std::string_view sourceID, const std::vector<Cat>& list, bool partial = false);

// RFC 3339 timestamps with fractional seconds and a zone offset, as the file keeps them.
std::string formatTime(std::chrono::system_clock::time_point t);
std::optional<std::chrono::system_clock::time_point> parseTime(std::string_view text);

}  // namespace taxonomy
