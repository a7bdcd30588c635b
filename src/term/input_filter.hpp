#pragma once
// Guards libtermkey against input that crashes it. libtermkey 0.22 indexes a table with the
// final byte of a CSI sequence even when intermediate bytes precede it ("ESC [ $ D" reads far
// outside the table), so any byte from the terminal, or a paste, could bring the program down.
// The keys and mouse reports we decode never carry such bytes, so the filter drops every CSI
// sequence whose bytes between introducer and final byte are not all parameter bytes (0x30-0x3f),
// and holds back a sequence not yet complete until the rest arrives (or Flush gives up on it).
// libtermkey also reads a lone 0x9b byte as CSI, so bytes that are not valid UTF-8 are dropped.
#include <string>
#include <string_view>

namespace term {

class InputFilter {
 public:
  // The bytes safe to hand to libtermkey now.
  std::string Pass(std::string_view in);
  // The held-back tail as it stands, for when no more bytes are coming.
  std::string Flush();
  // A tail is held back.
  bool Holding() const { return !held_.empty(); }

 private:
  std::string held_;
};

}  // namespace term
