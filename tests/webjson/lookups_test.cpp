// Background look-up bookkeeping: attempts, the cap on look-ups in flight, the pause after rate
// limiting, and answers that arrive after their attempt was given up.
#include <gtest/gtest.h>

#include "webjson/lookups.hpp"

namespace webjson {
namespace {

using namespace std::chrono_literals;

const Clock::time_point t0 = Clock::time_point{} + 1000h;

TEST(Lookups, EachKeyIsAskedAtMostTwiceAndNeverTwiceAtOnce) {
  Lookups q;
  EXPECT_FALSE(q.MayAsk("", t0));
  ASSERT_TRUE(q.MayAsk("C1", t0));
  int first = q.Begin("C1");
  EXPECT_FALSE(q.MayAsk("C1", t0)) << "in flight";
  EXPECT_TRUE(q.Finish("C1", first, Outcome::Failed, t0).Current);
  EXPECT_FALSE(q.GaveUp("C1"));
  ASSERT_TRUE(q.MayAsk("C1", t0));
  int second = q.Begin("C1");
  EXPECT_NE(first, second);
  EXPECT_FALSE(q.GaveUp("C1")) << "still in flight";
  q.Finish("C1", second, Outcome::Failed, t0);
  EXPECT_TRUE(q.GaveUp("C1"));
  EXPECT_FALSE(q.MayAsk("C1", t0));
  EXPECT_EQ(q.Tried("C1"), 2);
}

TEST(Lookups, RoomCountsLookupsInFlight) {
  Lookups q;
  EXPECT_EQ(q.Room(), 3);
  int a = q.Begin("A");
  q.Begin("B");
  q.Begin("C");
  q.Begin("D");  // one the user asked for, beyond the cap
  EXPECT_EQ(q.InFlight(), 4);
  EXPECT_EQ(q.Room(), 0);
  q.Finish("A", a, Outcome::Answered, t0);
  EXPECT_EQ(q.Room(), 0) << "still three in flight";
}

TEST(Lookups, RateLimitingGivesTheAttemptBackAndPausesOnce) {
  Lookups q;
  int a = q.Begin("A"), b = q.Begin("B");
  Lookups::Finished first = q.Finish("A", a, Outcome::RateLimited, t0);
  EXPECT_TRUE(first.Current);
  EXPECT_TRUE(first.StartPause);
  EXPECT_EQ(q.Tried("A"), 0);
  EXPECT_TRUE(q.Waiting(t0 + 19s));
  EXPECT_FALSE(q.MayAsk("C", t0 + 19s));
  // A second refusal while paused starts no second timer.
  Lookups::Finished second = q.Finish("B", b, Outcome::RateLimited, t0 + 1s);
  EXPECT_FALSE(second.StartPause);
  // The pause ends with the time or with the resume, whichever the caller sees first.
  EXPECT_FALSE(q.Waiting(t0 + 20s));
  q.Resume();
  EXPECT_TRUE(q.MayAsk("A", t0 + 1s));
  int again = q.Begin("A");
  EXPECT_TRUE(q.Finish("A", again, Outcome::RateLimited, t0 + 2s).StartPause) << "a new pause after the resume";
}

TEST(Lookups, AnAnswerAfterItsAttemptWasGivenUpChangesNothing) {
  Lookups q;
  int first = q.Begin("A");
  // The time bound gives the first attempt up (its timer's answer carries the same ticket).
  EXPECT_TRUE(q.Finish("A", first, Outcome::Failed, t0).Current);
  int second = q.Begin("A");
  // The first attempt's real answer arrives late: the second attempt stays in flight.
  Lookups::Finished late = q.Finish("A", first, Outcome::RateLimited, t0);
  EXPECT_FALSE(late.Current);
  EXPECT_FALSE(late.StartPause);
  EXPECT_TRUE(q.Fetching("A"));
  EXPECT_EQ(q.Tried("A"), 2);
  EXPECT_FALSE(q.Waiting(t0));
  EXPECT_TRUE(q.Finish("A", second, Outcome::Answered, t0).Current);
}

TEST(Lookups, LimitsCanBeSetForTests) {
  Lookups q(LookupLimits{1, 1, 50ms, 100ms});
  int a = q.Begin("A");
  EXPECT_EQ(q.Room(), 0);
  q.Finish("A", a, Outcome::RateLimited, t0);
  EXPECT_TRUE(q.Waiting(t0 + 49ms));
  EXPECT_FALSE(q.Waiting(t0 + 50ms));
}

}  // namespace
}  // namespace webjson
