#pragma once
// A spinner: a list of frames shown one after another at a fixed rate. Its ticks carry the
// spinner's id and a tag, so a tick meant for another spinner, or one of an older chain of
// ticks, changes nothing and starts no further tick.
#include <chrono>
#include <string>
#include <vector>

#include "term/cmd.hpp"

namespace term {

struct SpinnerTickMsg {
  int ID = 0;
  int Tag = 0;
  bool operator==(const SpinnerTickMsg&) const = default;
};

class Spinner {
 public:
  // Braille dots, twelve frames a second.
  Spinner();
  Spinner(std::vector<std::string> frames, std::chrono::nanoseconds interval);

  const std::string& Frame() const { return frames_[index_]; }
  std::chrono::nanoseconds Interval() const { return interval_; }

  // Moves to the next frame when the tick is this spinner's current one; returns whether it did.
  // After it the spinner expects the next tick (see TickCmd).
  bool Advance(const SpinnerTickMsg& tick);
  // The tick the spinner expects next.
  SpinnerTickMsg NextTick() const { return {id_, tag_}; }

  // The command that delivers the next tick after one interval.
  template <class Msg>
  Cmd<Msg> TickCmd() const {
    return Tick<Msg>(interval_, Msg(NextTick()));
  }

 private:
  std::vector<std::string> frames_;
  std::chrono::nanoseconds interval_;
  size_t index_ = 0;
  int id_;
  int tag_ = 0;
};

}  // namespace term
