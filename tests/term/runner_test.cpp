/*
 * Checks how commands are built and combined, how a Runner carries them out, and how a Spinner
 * keeps its tick chain going. Tasks run in the background and announce themselves through WakeFd,
 * after which TakeFinished hands over their messages. Ticks are held back until TakeDue is called
 * with a late enough time, and quitting just raises a flag for the caller to read.
 */
#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <new>
#include <stdexcept>
#include <string>
#include <variant>

#include "support/printers.hpp"
#include "term/runner.hpp"
#include "term/spinner.hpp"

namespace {

using namespace std::chrono_literals;

// The number tells messages apart, so tests can see which command produced which result.
struct DoneMsg {
  int n = 0;
};
using Msg = std::variant<DoneMsg, term::TaskErrorMsg, term::SpinnerTickMsg>;
using Cmd = term::Cmd<Msg>;

// Waits (without a time limit of its own: ctest's timeout guards a hang) until `count` messages
// of finished tasks have arrived.
std::vector<Msg> collect(term::Runner<Msg>& r, size_t count) {
  std::vector<Msg> out;
  while (out.size() < count) {
    pollfd p{r.WakeFd(), POLLIN, 0};
    poll(&p, 1, -1);
    // One wake-up may deliver several messages, so the result can hold more than count.
    for (Msg& m : r.TakeFinished()) out.push_back(std::move(m));
  }
  return out;
}

Cmd done(int n) {
  // The number is captured by value because the task runs after this function has returned.
  return term::Task<Msg>([n] { return DoneMsg{n}; });
}

TEST(Cmd, BatchDropsAbsentCommands) {
  EXPECT_FALSE(term::Batch<Msg>({}));
  EXPECT_FALSE(term::Batch<Msg>({Cmd(), Cmd()}));
  Cmd one = done(1);
  Cmd batchOfOne = term::Batch<Msg>({Cmd(), one, Cmd()});
  // A single remaining command is returned as itself, without a batch around it.
  EXPECT_EQ(batchOfOne.Kind(), term::CmdKind::Task);
  Cmd two = term::Batch<Msg>({one, Cmd(), term::Quit<Msg>()});
  EXPECT_EQ(two.Kind(), term::CmdKind::Batch);
  EXPECT_EQ(two.Children().size(), 2u);
  // Quits looks inside a batch, so the Quit child makes the whole batch a quitting one.
  EXPECT_TRUE(two.Quits());
  EXPECT_FALSE(one.Quits());
  EXPECT_FALSE(term::Task<Msg>(nullptr));
}

TEST(Cmd, RunConvertsExceptionsIntoMessages) {
  EXPECT_EQ(std::get<DoneMsg>(done(7).Run()).n, 7);
  // The explicit return type is needed because a body that only throws would be deduced as void.
  Cmd throws = term::Task<Msg>([]() -> Msg { throw std::runtime_error("disk on fire"); });
  EXPECT_EQ(std::get<term::TaskErrorMsg>(throws.Run()).Message, "task failed: disk on fire");
  Cmd oom = term::Task<Msg>([]() -> Msg { throw std::bad_alloc(); });
  // The text of bad_alloc differs between standard libraries, so just the prefix is checked.
  EXPECT_NE(std::get<term::TaskErrorMsg>(oom.Run()).Message.find("task failed: "), std::string::npos);
  Cmd odd = term::Task<Msg>([]() -> Msg { throw 42; });
  EXPECT_EQ(std::get<term::TaskErrorMsg>(odd.Run()).Message, "task failed: unknown error");
}

TEST(Runner, BatchRunsTasksConcurrently) {
  term::Runner<Msg> r;
  ASSERT_TRUE(r.Valid());
  // Each task waits for the other: they only finish when both run at the same time.
  auto a = std::make_shared<std::atomic<int>>(0);
  // The counter is shared by pointer and copied into each task, so it lives as long as either task
  // does.
  auto task = [a](int n) {
    return term::Task<Msg>([a, n] {
      a->fetch_add(1);
      while (a->load() < 2) std::this_thread::yield();
      return DoneMsg{n};
    });
  };
  r.Execute(term::Batch<Msg>({task(1), Cmd(), task(2)}));
  auto msgs = collect(r, 2);
  // Either task may finish first, so the sum is checked and not the order.
  int sum = std::get<DoneMsg>(msgs[0]).n + std::get<DoneMsg>(msgs[1]).n;
  EXPECT_EQ(sum, 3);
  EXPECT_FALSE(r.QuitRequested());
}

TEST(Runner, ThrowingTaskBecomesErrorMessage) {
  term::Runner<Msg> r;
  r.Execute(term::Task<Msg>([]() -> Msg { throw std::runtime_error("boom"); }));
  auto msgs = collect(r, 1);
  EXPECT_EQ(std::get<term::TaskErrorMsg>(msgs[0]).Message, "task failed: boom");
}

TEST(Runner, TicksFireInDeadlineOrder) {
  term::Runner<Msg> r;
  // The test supplies its own times to Execute and TakeDue, so it never has to sleep for a tick.
  auto t0 = term::Clock::now();
  r.Execute(term::Batch<Msg>({term::Tick<Msg>(300ms, DoneMsg{3}), term::Tick<Msg>(100ms, DoneMsg{1}),
                              term::Tick<Msg>(100ms, DoneMsg{2})}),
            t0);
  ASSERT_TRUE(r.NextDeadline());
  EXPECT_EQ(*r.NextDeadline(), t0 + 100ms);
  EXPECT_TRUE(r.TakeDue(t0 + 99ms).empty());
  auto due = r.TakeDue(t0 + 150ms);
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(std::get<DoneMsg>(due[0]).n, 1);  // equal deadlines keep the order they were made in
  EXPECT_EQ(std::get<DoneMsg>(due[1]).n, 2);
  EXPECT_EQ(*r.NextDeadline(), t0 + 300ms);
  due = r.TakeDue(t0 + 1s);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_FALSE(r.NextDeadline());
}

TEST(Runner, QuitIsAFlag) {
  term::Runner<Msg> r;
  r.Execute(Cmd());
  EXPECT_FALSE(r.QuitRequested());
  // The flag goes up during Execute and does not wait for the one-second tick in the same batch.
  r.Execute(term::Batch<Msg>({term::Tick<Msg>(1s, DoneMsg{}), term::Quit<Msg>()}));
  EXPECT_TRUE(r.QuitRequested());
}

TEST(Spinner, AdvancesOnlyOnItsCurrentTick) {
  term::Spinner s;
  term::Spinner other;
  EXPECT_EQ(s.Frame(), "⠋");
  EXPECT_EQ(s.Interval(), std::chrono::nanoseconds(1s) / 12);
  term::SpinnerTickMsg first = s.NextTick();
  // A tick from another spinner is refused even though it is fresh, so several spinners can share
  // one message type.
  EXPECT_FALSE(s.Advance(other.NextTick()));
  EXPECT_TRUE(s.Advance(first));
  EXPECT_EQ(s.Frame(), "⠙");
  EXPECT_FALSE(s.Advance(first));  // a stale tick of an older chain
  Cmd next = s.TickCmd<Msg>();
  ASSERT_EQ(next.Kind(), term::CmdKind::Tick);
  EXPECT_EQ(next.Delay(), s.Interval());
  EXPECT_TRUE(s.Advance(std::get<term::SpinnerTickMsg>(*next.TickMsg())));
  // Two ticks were accepted above, so eight more make ten.
  for (int i = 0; i < 8; ++i) s.Advance(s.NextTick());
  EXPECT_EQ(s.Frame(), "⠋");  // ten frames, then round again
}

}  // namespace
