#pragma once
// The event loop of a full-screen program, Elm style. The application supplies its model and
//   Update(Model&, const Msg&) -> Cmd<Msg>    the only place the model changes (event thread)
//   View(const Model&) -> text::Block          the whole screen, one Line per row
//   Init(Model&) -> Cmd<Msg>                   optional, the first command
// Msg is the application's message type (typically a std::variant); it must be constructible
// from KeyMsg, MouseMsg, SizeMsg and TaskErrorMsg, and receives PasteMsg when it can take one.
//
// Run takes over the terminal, sends the terminal size first, then every key, mouse event,
// resize, finished task and due tick to Update, drawing the frame after each round of
// messages. It returns when an update returns Quit (the model then holds the final state) or
// with an error when the loop itself fails (the terminal not usable, Update or View throwing);
// the terminal is given back in every case. Tasks still running at that point are abandoned.
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <variant>

#include "base/error.hpp"
#include "term/cmd.hpp"
#include "term/runner.hpp"
#include "term/session.hpp"
#include "text/line.hpp"

namespace term {

template <class Model, class Msg>
struct Program {
  static_assert(std::is_constructible_v<Msg, KeyMsg> && std::is_constructible_v<Msg, MouseMsg> &&
                    std::is_constructible_v<Msg, SizeMsg> && std::is_constructible_v<Msg, TaskErrorMsg>,
                "Msg must be constructible from term::KeyMsg, MouseMsg, SizeMsg and TaskErrorMsg");

  std::function<Cmd<Msg>(Model&, const Msg&)> Update;
  std::function<text::Block(const Model&)> View;
  std::function<Cmd<Msg>(Model&)> Init;
  term::Options Options;

  base::Status Run(Model& model) const {
    Runner<Msg> runner;
    if (!runner.Valid()) return base::Fail("eventfd: no descriptor available");
    auto opened = Session::Open(Options);
    if (!opened) return base::Fail(opened.error());
    Session& session = **opened;
    try {
      return loop(model, session, runner);
    } catch (const std::exception& e) {
      return base::Fail(e.what());
    } catch (...) {
      return base::Fail("unknown failure");
    }
  }

 private:
  base::Status loop(Model& model, Session& session, Runner<Msg>& runner) const {
    auto deliver = [&](Msg msg) {
      if (!runner.QuitRequested()) runner.Execute(Update(model, msg));
    };
    deliver(Msg(session.Size()));
    if (Init) runner.Execute(Init(model));
    while (!runner.QuitRequested()) {
      if (auto st = session.Draw(View(model)); !st) return st;
      auto events = session.Wait(runner.NextDeadline(), runner.WakeFd());
      if (!events) return base::Fail(events.error());
      for (Event& e : *events) {
        std::visit(
            [&](auto& ev) {
              if constexpr (std::is_constructible_v<Msg, std::decay_t<decltype(ev)>>) deliver(Msg(std::move(ev)));
            },
            e);
      }
      for (Msg& m : runner.TakeFinished()) deliver(std::move(m));
      for (Msg& m : runner.TakeDue()) deliver(std::move(m));
    }
    return {};
  }
};

}  // namespace term
