// The S-expression reader on arbitrary bytes: it must return a tree or an error, every node it
// returns must span its element inside the text, and the skipping parse must agree with the full
// one on success and on the spans of the top-level lists it skips, and the parse in two halves
// must give the same top-level lists and the same errors as the parse in one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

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
  auto skipped = kicad::parseSexp(text, [](std::string_view) { return false; });
  if (tree.has_value() != skipped.has_value()) std::abort();
  // Lists deeper down skipped the same way must not change what parses either.
  auto shallow = kicad::parseSexp(text, [](std::string_view) { return true; }, [](std::string_view) { return false; });
  if (tree.has_value() != shallow.has_value()) std::abort();
  if (tree) {
    auto full = tree->Root().Children();
    auto fast = skipped->Root().Children();
    auto a = full.begin(), b = fast.begin();
    for (; a != full.end() && b != fast.end(); ++a, ++b)
      if ((*a).Start() != (*b).Start() || (*a).End() != (*b).End()) std::abort();
    if (a != full.end() || b != fast.end()) std::abort();
  }
  // Cut wherever a line allows, however short the text.
  auto halves = kicad::parseSexpHalves(text, nullptr, nullptr, 0);
  if (tree.has_value() != halves.has_value()) std::abort();
  if (!tree && tree.error().Message() != halves.error().Message()) std::abort();
  if (tree) {
    auto one = tree->Root().Children();
    auto a = one.begin();
    for (const kicad::Tree& t : *halves) {
      check(t.Root(), size, 0);
      size_t i = 0;
      for (kicad::Node k : t.Root().Children()) {
        if (a == one.end() || (*a).Start() != k.Start() || (*a).End() != k.End()) std::abort();
        if (i >= t.TopLevelSize()) std::abort();
        kicad::Tree::TopLevelEntry e = t.TopLevel(i);
        if (e.node.Start() != k.Start() || e.start != k.Start() || e.end != k.End()) std::abort();
        if (e.elements != (k.Children().begin() != k.Children().end())) std::abort();
        ++a, ++i;
      }
      if (i != t.TopLevelSize()) std::abort();
    }
    if (a != one.end()) std::abort();
  }
  return 0;
}
