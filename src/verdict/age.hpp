#pragma once
// How old the catalog data behind a figure is. A record older than its catalog's freshness window
// stands in only while the vendor cannot be asked; every figure read from it says so.
#include <string>

#include "part/part.hpp"

namespace verdict {

// Seconds since the epoch now.
long long NowSeconds();

// "40 d old", "5 h old", "12 min old" for a stale record; "" for a fresh one or an unknown age.
std::string AgeText(const part::Part& p, long long now = NowSeconds());

// A figure with the age of the record it comes from: "stock 9 · 40 d old", or the figure alone.
std::string WithAge(const std::string& figure, const part::Part& p, long long now = NowSeconds());

}  // namespace verdict
