#pragma once
// Carries out commands: each task on a thread of its own, ticks on a deadline list kept by the
// event thread, quit as a flag. Finished tasks queue their message and wake the event loop
// through WakeFd(); the loop then collects them with TakeFinished and due ticks with TakeDue.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "term/cmd.hpp"
#include "term/wakeup.hpp"

namespace term {

using Clock = std::chrono::steady_clock;

template <class Msg>
class Runner {
 public:
  Runner() : inbox_(std::make_shared<Inbox>()) {}

  // False when the wake-up descriptor could not be made.
  bool Valid() const { return inbox_->wake.Valid(); }

  void Execute(const Cmd<Msg>& cmd, Clock::time_point now = Clock::now()) {
    switch (cmd.Kind()) {
      case CmdKind::None:
        return;
      case CmdKind::Quit:
        quit_ = true;
        return;
      case CmdKind::Batch:
        for (const Cmd<Msg>& c : cmd.Children()) Execute(c, now);
        return;
      case CmdKind::Tick:
        timers_.push_back(Timer{now + cmd.Delay(), seq_++, *cmd.TickMsg()});
        std::push_heap(timers_.begin(), timers_.end(), later);
        return;
      case CmdKind::Task:
        start(cmd);
        return;
    }
  }

  bool QuitRequested() const { return quit_; }
  int WakeFd() const { return inbox_->wake.Fd(); }
  // Tasks started and not yet finished.
  int Running() const { return inbox_->running.load(); }

  // Messages of finished tasks, in the order they finished.
  std::vector<Msg> TakeFinished() {
    inbox_->wake.Drain();
    std::lock_guard<std::mutex> lock(inbox_->mu);
    std::vector<Msg> out(std::make_move_iterator(inbox_->done.begin()), std::make_move_iterator(inbox_->done.end()));
    inbox_->done.clear();
    return out;
  }

  // Messages of ticks due by `now`, earliest first (ticks due together in the order made).
  std::vector<Msg> TakeDue(Clock::time_point now = Clock::now()) {
    std::vector<Msg> out;
    while (!timers_.empty() && timers_.front().due <= now) {
      std::pop_heap(timers_.begin(), timers_.end(), later);
      out.push_back(std::move(timers_.back().msg));
      timers_.pop_back();
    }
    return out;
  }

  std::optional<Clock::time_point> NextDeadline() const {
    if (timers_.empty()) return std::nullopt;
    return timers_.front().due;
  }

 private:
  struct Inbox {
    std::mutex mu;
    std::deque<Msg> done;
    Wakeup wake;
    std::atomic<int> running{0};

    void Push(Msg m) {
      {
        std::lock_guard<std::mutex> lock(mu);
        done.push_back(std::move(m));
      }
      wake.Notify();
    }
  };

  struct Timer {
    Clock::time_point due;
    unsigned long long seq;
    Msg msg;
  };
  static bool later(const Timer& a, const Timer& b) { return a.due != b.due ? a.due > b.due : a.seq > b.seq; }

  void start(const Cmd<Msg>& cmd) {
    // The thread keeps the inbox alive: a task still running when the program quits finishes
    // into an inbox nobody reads, instead of into freed memory.
    std::shared_ptr<Inbox> inbox = inbox_;
    inbox->running.fetch_add(1);
    try {
      std::thread([inbox, cmd] {
        inbox->Push(cmd.Run());
        inbox->running.fetch_sub(1);
      }).detach();
    } catch (const std::system_error& e) {
      inbox->running.fetch_sub(1);
      inbox->Push(Msg(TaskErrorMsg{std::string("task failed: ") + e.what()}));
    }
  }

  std::shared_ptr<Inbox> inbox_;
  std::vector<Timer> timers_;  // a heap, earliest due at the front
  unsigned long long seq_ = 0;
  bool quit_ = false;
};

}  // namespace term
