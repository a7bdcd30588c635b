#pragma once
// Comparisons of large texts and collections that fail small: they name the first place where the
// two sides part (a line number and both lines, or an element and what differs in it) instead of
// printing both sides whole, and build no diff, so one regression cannot flood the log or the
// memory. Use them with ASSERT_TRUE so the case stops at the first difference.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Equal texts, or where they first differ: the line number and both lines, each cut to a readable
// length around the first differing character.
::testing::AssertionResult SameText(std::string_view want, std::string_view got);

// Equal sequences, or the first index where they differ, shown by `describe` (one element in
// words: its designator and fields), or which side has elements the other lacks.
template <class T>
::testing::AssertionResult SameItems(const std::vector<T>& want, const std::vector<T>& got,
                                     const std::function<std::string(const T&)>& describe) {
  size_t n = std::min(want.size(), got.size());
  for (size_t i = 0; i < n; ++i) {
    if (!(want[i] == got[i])) {
      return ::testing::AssertionFailure() << "element " << i << " differs:\n  want " << describe(want[i])
                                           << "\n  got  " << describe(got[i]);
    }
  }
  if (want.size() == got.size()) return ::testing::AssertionSuccess();
  const bool wantLonger = want.size() > got.size();
  const T& extra = wantLonger ? want[n] : got[n];
  return ::testing::AssertionFailure() << (wantLonger ? "missing" : "unexpected") << " from element " << n << " on ("
                                       << want.size() << " wanted, " << got.size()
                                       << " got), first: " << describe(extra);
}

// Equal maps, or the first key (in key order) that one side lacks or that maps to different
// values, with both values shown by `describe`.
template <class K, class V>
::testing::AssertionResult SameEntries(const std::map<K, V>& want, const std::map<K, V>& got,
                                       const std::function<std::string(const V&)>& describe) {
  auto w = want.begin();
  auto g = got.begin();
  while (w != want.end() || g != got.end()) {
    if (g == got.end() || (w != want.end() && w->first < g->first)) {
      return ::testing::AssertionFailure() << "missing " << ::testing::PrintToString(w->first) << ": "
                                           << describe(w->second);
    }
    if (w == want.end() || g->first < w->first) {
      return ::testing::AssertionFailure() << "unexpected " << ::testing::PrintToString(g->first) << ": "
                                           << describe(g->second);
    }
    if (!(w->second == g->second)) {
      return ::testing::AssertionFailure() << ::testing::PrintToString(w->first) << " differs:\n  want "
                                           << describe(w->second) << "\n  got  " << describe(g->second);
    }
    ++w;
    ++g;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
