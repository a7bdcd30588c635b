#pragma once
// Commands: what an update asks the runtime to do next. A command is absent (nothing to do), a
// task (a function run off the event thread that returns exactly one message), a batch (several
// commands at once), a tick (a message delivered after a delay) or quit.
//
//   using Cmd = term::Cmd<Msg>;
//   Cmd load = term::Task<Msg>([path] { return projectLoadedMsg{...}; });
//   Cmd both = term::Batch<Msg>({load, term::Tick<Msg>(300ms, searchDebounceMsg{seq})});
//
// Tasks get copies of what they need and never touch the model. A task that throws becomes a
// TaskErrorMsg, so Msg must be constructible from term::TaskErrorMsg.
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "term/events.hpp"

namespace term {

enum class CmdKind { None, Task, Batch, Tick, Quit };

template <class Msg>
class Cmd {
 public:
  Cmd() = default;  // absent

  explicit operator bool() const { return node_ != nullptr; }
  CmdKind Kind() const { return node_ ? node_->kind : CmdKind::None; }

  // A batch's commands (never absent ones).
  const std::vector<Cmd>& Children() const {
    static const std::vector<Cmd> none;
    return node_ && node_->kind == CmdKind::Batch ? node_->children : none;
  }
  // A tick's delay and message.
  std::chrono::nanoseconds Delay() const { return node_ ? node_->delay : std::chrono::nanoseconds(0); }
  const Msg* TickMsg() const { return node_ && node_->msg ? &*node_->msg : nullptr; }
  // Whether the command, or any command of a batch, quits.
  bool Quits() const {
    if (!node_) return false;
    if (node_->kind == CmdKind::Quit) return true;
    for (const Cmd& c : node_->children)
      if (c.Quits()) return true;
    return false;
  }
  // Runs a task on the calling thread (tests use it; the runtime runs tasks on their own thread).
  Msg Run() const { return RunGuarded(node_->task); }

  static Msg RunGuarded(const std::function<Msg()>& fn) {
    static_assert(std::is_constructible_v<Msg, TaskErrorMsg>, "Msg must be constructible from term::TaskErrorMsg");
    try {
      return fn();
    } catch (const std::exception& e) {
      return Msg(TaskErrorMsg{std::string("task failed: ") + e.what()});
    } catch (...) {
      return Msg(TaskErrorMsg{"task failed: unknown error"});
    }
  }

  template <class M>
  friend Cmd<M> Task(std::function<M()> fn);
  template <class M>
  friend Cmd<M> Batch(std::vector<Cmd<M>> cmds);
  template <class M>
  friend Cmd<M> Tick(std::chrono::nanoseconds delay, M msg);
  template <class M>
  friend Cmd<M> Quit();

 private:
  struct Node {
    CmdKind kind = CmdKind::None;
    std::function<Msg()> task;
    std::vector<Cmd> children;
    std::chrono::nanoseconds delay{0};
    std::optional<Msg> msg;
  };
  explicit Cmd(std::shared_ptr<const Node> n) : node_(std::move(n)) {}
  std::shared_ptr<const Node> node_;
};

// A task; an empty function is an absent command.
template <class Msg>
Cmd<Msg> Task(std::function<Msg()> fn) {
  if (!fn) return {};
  auto n = std::make_shared<typename Cmd<Msg>::Node>();
  n->kind = CmdKind::Task;
  n->task = std::move(fn);
  return Cmd<Msg>(std::move(n));
}

// All the commands at once. Absent ones are dropped; a batch of one is that command and a batch
// of none is absent.
template <class Msg>
Cmd<Msg> Batch(std::vector<Cmd<Msg>> cmds) {
  std::erase_if(cmds, [](const Cmd<Msg>& c) { return !c; });
  if (cmds.empty()) return {};
  if (cmds.size() == 1) return cmds.front();
  auto n = std::make_shared<typename Cmd<Msg>::Node>();
  n->kind = CmdKind::Batch;
  n->children = std::move(cmds);
  return Cmd<Msg>(std::move(n));
}

// `msg` delivered once, `delay` from now.
template <class Msg>
Cmd<Msg> Tick(std::chrono::nanoseconds delay, Msg msg) {
  auto n = std::make_shared<typename Cmd<Msg>::Node>();
  n->kind = CmdKind::Tick;
  n->delay = delay;
  n->msg.emplace(std::move(msg));
  return Cmd<Msg>(std::move(n));
}

// Ends the program once the update that returned it is done.
template <class Msg>
Cmd<Msg> Quit() {
  auto n = std::make_shared<typename Cmd<Msg>::Node>();
  n->kind = CmdKind::Quit;
  return Cmd<Msg>(std::move(n));
}

}  // namespace term
