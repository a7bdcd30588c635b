/*
 * Keeps one terminal line up to date by rewriting it in place; for any other stream out_ is null
 * and nothing is written.
 */
#include "headless/progress.hpp"

#include <unistd.h>

namespace headless {

ProgressLine::ProgressLine(std::FILE* out) : out_(isatty(fileno(out)) ? out : nullptr) {}

ProgressLine::~ProgressLine() {
  if (!shown_) return;
  std::fputs("\r\033[K", out_);
  std::fflush(out_);
}

void ProgressLine::Update(int done, int total) {
  if (!out_) return;
  std::fprintf(out_, "\rasking the vendors about the parts… %d/%d\033[K", done, total);
  std::fflush(out_);
  shown_ = true;
}

}  // namespace headless
