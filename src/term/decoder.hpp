#pragma once
// Turns the bytes read from the terminal into key, mouse and paste events, with libtermkey doing
// the escape-sequence work. Bytes arrive in any split; a lone ESC stays pending until more bytes
// come or the caller gives up waiting (WaitTime) and calls Flush.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "term/events.hpp"
#include "term/input_filter.hpp"

namespace term {

class Decoder {
 public:
  // `termType` is the TERM name whose terminfo key strings are recognised besides the common
  // xterm/VT sequences; an unknown or empty name still decodes those.
  explicit Decoder(const std::string& termType);
  ~Decoder();
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;

  void Feed(std::string_view bytes);
  // Events decoded so far, oldest first; they are handed out once.
  std::vector<Event> Take();
  // An incomplete sequence waits for more bytes.
  bool Pending() const { return pending_ || filter_.Holding(); }
  // How long to wait for the rest of a pending sequence before calling Flush.
  std::chrono::milliseconds WaitTime() const;
  // Decodes the pending bytes as they stand (a lone ESC becomes "esc") and returns every event.
  std::vector<Event> Flush();

 private:
  struct Impl;
  void push(std::string_view bytes);
  void drain(bool force);
  std::unique_ptr<Impl> impl_;
  InputFilter filter_;
  std::vector<Event> events_;
  bool pending_ = false;
};

}  // namespace term
