/*
 * Steps through a ring of frames, changing the tag on each accepted tick, so a tick delivered
 * twice advances the frame only once.
 */
#include "term/spinner.hpp"

#include <atomic>

namespace term {
namespace {
std::atomic<int> g_nextID{1};
}

Spinner::Spinner()
    : Spinner({"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"},
              std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::seconds(1)) / 12) {}

Spinner::Spinner(std::vector<std::string> frames, std::chrono::nanoseconds interval)
    : frames_(std::move(frames)), interval_(interval), id_(g_nextID.fetch_add(1)) {
  // Frame indexes the list and Advance divides by its size, so it must hold something.
  if (frames_.empty()) frames_.emplace_back(" ");
}

bool Spinner::Advance(const SpinnerTickMsg& tick) {
  if (tick.ID != id_ || tick.Tag != tag_) return false;
  index_ = (index_ + 1) % frames_.size();
  ++tag_;
  return true;
}

}  // namespace term
