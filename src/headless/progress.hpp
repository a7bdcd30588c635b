#pragma once
// Progress of the vendor look-ups on standard error, only when standard error is a terminal:
// one line rewritten in place and wiped at the end, so logs and pipes never see it.
#include <cstdio>

namespace headless {

class ProgressLine {
 public:
  // Shows nothing unless `out` is a terminal.
  explicit ProgressLine(std::FILE* out);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  void Update(int done, int total);

 private:
  std::FILE* out_;
  bool shown_ = false;
};

}  // namespace headless
