// Writes a generated board of the given size in megabytes (default 50) to standard output, in the
// form KiCad 8 writes (default) or KiCad 6 writes:
//   build/bench/boardgen 50 > big.kicad_pcb
//   build/bench/boardgen 50 6 > big6.kicad_pcb
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "boardgen.hpp"

int main(int argc, char** argv) {
  double mb = argc > 1 ? std::atof(argv[1]) : 50;
  std::string_view form = argc > 2 ? argv[2] : "8";
  if (mb <= 0 || (form != "6" && form != "8")) {
    std::fprintf(stderr, "usage: boardgen [megabytes] [6|8]\n");
    return 2;
  }
  std::string board =
      boardgen::Generate(static_cast<size_t>(mb * 1e6), form == "6" ? boardgen::Form::KiCad6 : boardgen::Form::KiCad8);
  return std::fwrite(board.data(), 1, board.size(), stdout) == board.size() ? 0 : 1;
}
