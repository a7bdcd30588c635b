// The S-expression reader on arbitrary bytes: it must return a tree or an error, and every node
// it returns must span its element inside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kicad/sexp.hpp"

namespace {
void check(kicad::Node n, size_t size, int depth) {
  if (n.Start() >= n.End() || n.End() > size) std::abort();
  if (depth > 64) return;
  size_t last = n.Start();
  for (kicad::Node k : n.Children()) {
    if (k.Start() < last) std::abort();
    last = k.End();
    check(k, size, depth + 1);
  }
  if (n.IsList() && last > n.End()) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto tree = kicad::parseSexp(text);
  if (tree) {
    check(tree->Root(), size, 0);
    (void)tree->Root().Head();
    (void)tree->Root().Child("net").Arg(2);
  }
  return 0;
}
