// Writes a generated board of the given size in megabytes (default 50) to standard output:
//   build/bench/boardgen 50 > big.kicad_pcb
#include <cstdio>
#include <cstdlib>

#include "boardgen.hpp"

int main(int argc, char** argv) {
  double mb = argc > 1 ? std::atof(argv[1]) : 50;
  if (mb <= 0) {
    std::fprintf(stderr, "usage: boardgen [megabytes]\n");
    return 2;
  }
  std::string board = boardgen::Generate(static_cast<size_t>(mb * 1e6));
  return std::fwrite(board.data(), 1, board.size(), stdout) == board.size() ? 0 : 1;
}
