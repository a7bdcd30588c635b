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
  EXPECT_FALSE(q.mayAsk("", t0));
  ASSERT_TRUE(q.mayAsk("C1", t0));
  int first = q.begin("C1");
  EXPECT_FALSE(q.mayAsk("C1", t0)) << "in flight";
  EXPECT_TRUE(q.finish("C1", first, Outcome::Failed, t0).current);
  EXPECT_FALSE(q.gaveUp("C1"));
  ASSERT_TRUE(q.mayAsk("C1", t0));
  int second = q.begin("C1");
  EXPECT_NE(first, second);
  EXPECT_FALSE(q.gaveUp("C1")) << "still in flight";
  q.finish("C1", second, Outcome::Failed, t0);
  EXPECT_TRUE(q.gaveUp("C1"));
  EXPECT_FALSE(q.mayAsk("C1", t0));
  EXPECT_EQ(q.tried("C1"), 2);
}

TEST(Lookups, RoomCountsLookupsInFlight) {
  Lookups q;
  EXPECT_EQ(q.room(), 3);
  int a = q.begin("A");
  q.begin("B");
  q.begin("C");
  q.begin("D");  // one the user asked for, beyond the cap
  EXPECT_EQ(q.inFlight(), 4);
  EXPECT_EQ(q.room(), 0);
  q.finish("A", a, Outcome::Answered, t0);
  EXPECT_EQ(q.room(), 0) << "still three in flight";
}

TEST(Lookups, RateLimitingGivesTheAttemptBackAndPausesOnce) {
  Lookups q;
  int a = q.begin("A"), b = q.begin("B");
  Lookups::Finish first = q.finish("A", a, Outcome::RateLimited, t0);
  EXPECT_TRUE(first.current);
  EXPECT_TRUE(first.startPause);
  EXPECT_EQ(q.tried("A"), 0);
  EXPECT_TRUE(q.waiting(t0 + 19s));
  EXPECT_FALSE(q.mayAsk("C", t0 + 19s));
  // A second refusal while paused starts no second timer.
  Lookups::Finish second = q.finish("B", b, Outcome::RateLimited, t0 + 1s);
  EXPECT_FALSE(second.startPause);
  // The pause ends with the time or with the resume, whichever the caller sees first.
  EXPECT_FALSE(q.waiting(t0 + 20s));
  q.resume();
  EXPECT_TRUE(q.mayAsk("A", t0 + 1s));
  int again = q.begin("A");
  EXPECT_TRUE(q.finish("A", again, Outcome::RateLimited, t0 + 2s).startPause) << "a new pause after the resume";
}

TEST(Lookups, AnAnswerAfterItsAttemptWasGivenUpChangesNothing) {
  Lookups q;
  int first = q.begin("A");
  // The time bound gives the first attempt up (its timer's answer carries the same ticket).
  EXPECT_TRUE(q.finish("A", first, Outcome::Failed, t0).current);
  int second = q.begin("A");
  // The first attempt's real answer arrives late: the second attempt stays in flight.
  Lookups::Finish late = q.finish("A", first, Outcome::RateLimited, t0);
  EXPECT_FALSE(late.current);
  EXPECT_FALSE(late.startPause);
  EXPECT_TRUE(q.fetching("A"));
  EXPECT_EQ(q.tried("A"), 2);
  EXPECT_FALSE(q.waiting(t0));
  EXPECT_TRUE(q.finish("A", second, Outcome::Answered, t0).current);
}

TEST(Lookups, LimitsCanBeSetForTests) {
  Lookups q(LookupLimits{1, 1, 50ms, 100ms});
  int a = q.begin("A");
  EXPECT_EQ(q.room(), 0);
  q.finish("A", a, Outcome::RateLimited, t0);
  EXPECT_TRUE(q.waiting(t0 + 49ms));
  EXPECT_FALSE(q.waiting(t0 + 50ms));
}

}  // namespace
}  // namespace webjson
