// A small program on the terminal runtime for the harness to drive: a spinner that only shows
// while "busy", the last key, click and size, a task that finishes after a while, and quit.
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <variant>

#include "term/program.hpp"
#include "term/spinner.hpp"
#include "text/cut.hpp"

namespace {

// Input arrives in update as one message at a time; it changes the Model and may return a command,
// whose result comes back later as another message, and view draws the Model as three lines. The b
// key starts a round trip: it sets busy and returns a task, and the task's SlowDoneMsg clears busy
// again.
struct SlowDoneMsg {};
using Msg = std::variant<term::KeyMsg, term::MouseMsg, term::SizeMsg, term::TaskErrorMsg, term::SpinnerTickMsg,
                         SlowDoneMsg>;
using Cmd = term::Cmd<Msg>;

struct Model {
  term::Spinner spin;
  bool busy = false;
  std::string last = "ready";
  int w = 0, h = 0;
};

Cmd update(Model& m, const Msg& msg) {
  if (auto* s = std::get_if<term::SizeMsg>(&msg)) {
    m.w = s->Width;
    m.h = s->Height;
  } else if (auto* k = std::get_if<term::KeyMsg>(&msg)) {
    m.last = "key " + k->Name;
    if (k->Name == "ctrl+c" || k->Name == "q") return term::Quit<Msg>();
    if (k->Name == "b") {
      m.busy = true;
      return term::Task<Msg>([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return SlowDoneMsg{};
      });
    }
  } else if (auto* mo = std::get_if<term::MouseMsg>(&msg)) {
    m.last = "mouse " + std::to_string(mo->X) + "," + std::to_string(mo->Y);
  } else if (auto* t = std::get_if<term::SpinnerTickMsg>(&msg)) {
    // The next tick is requested only when Advance accepts this one, so a refused tick ends its
    // chain. Ticks go on while idle, because busy decides only what view draws.
    if (m.spin.Advance(*t)) return m.spin.TickCmd<Msg>();
  } else if (std::holds_alternative<SlowDoneMsg>(msg)) {
    m.busy = false;
    m.last = "done";
  }
  return {};
}

text::Block view(const Model& m) {
  const text::Style lime = text::Style{}.Foreground("#a7c957").WithBold();
  text::Block b;
  b.push_back(text::Line("termdemo ", lime) + text::Line(std::to_string(m.w) + "x" + std::to_string(m.h)));
  b.push_back(text::Line(m.busy ? m.spin.Frame() + " working" : "idle"));
  b.push_back(text::Line(m.last));
  return b;
}

}  // namespace

int main() {
  term::Program<Model, Msg> p;
  p.Update = update;
  p.View = view;
  // update asks for a tick only in answer to a tick, so the first must come from here or the
  // spinner would never move.
  p.Init = [](Model& m) { return m.spin.TickCmd<Msg>(); };
  Model model;
  if (auto st = p.Run(model); !st) {
    std::fprintf(stderr, "error: %s\n", st.error().Message().c_str());
    return 1;
  }
  return 0;
}
