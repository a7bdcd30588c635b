#pragma once
// The terminal side of the event loop: owns the Terminal, decodes input, watches for resizes
// (SIGWINCH through a signalfd) and draws frames through the Renderer. One poll() waits for
// input, a resize, a wake-up from finished tasks or the next deadline, whichever comes first.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "term/decoder.hpp"
#include "term/events.hpp"
#include "term/renderer.hpp"
#include "term/terminal.hpp"
#include "text/line.hpp"

namespace term {

struct Options {
  int In = 0;   // keys from here
  int Out = 1;  // the screen goes here
  // TERM name for key decoding; empty means the TERM environment variable.
  std::string TermType;
  // Chooses how colours are drawn, given the terminal's background when it told it.
  std::function<Colours(std::optional<text::RGB>)> ChooseColours;
  // Ask the terminal for its background colour first (a short wait for terminals that never answer).
  bool AskBackground = false;
};

class Session {
 public:
  // Blocks SIGWINCH in the calling thread (threads started afterwards inherit that), so call it
  // before starting threads of your own. Takes over the terminal.
  static base::Result<std::unique_ptr<Session>> Open(const Options& opts);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Sleeps until something happens or `deadline` passes; returns the input events (keys, mouse,
  // paste, and a SizeMsg after a resize). `wakeFd` readable also ends the wait.
  base::Result<std::vector<Event>> Wait(std::optional<std::chrono::steady_clock::time_point> deadline, int wakeFd);
  base::Status Draw(const text::Block& frame);
  SizeMsg Size() const { return size_; }
  // Bytes written to the screen so far.
  unsigned long long BytesWritten() const { return written_; }
  // Gives the terminal back now (the destructor does it too).
  void Close();

 private:
  Session() = default;
  base::Status write(const std::string& bytes);
  // The terminal's background colour, when it answers the query; keys typed meanwhile are kept.
  std::optional<text::RGB> askBackground();
  // Takes the terminal's size as `now`: the screen is cleared and drawn anew, and the next Wait
  // reports the size.
  base::Status resized(SizeMsg now);

  std::unique_ptr<Terminal> term_;
  std::unique_ptr<Decoder> decoder_;
  Renderer renderer_;
  SizeMsg size_;
  bool sizeUnreported_ = false;
  int sigfd_ = -1;
  bool sigwinchWasBlocked_ = false;
  std::optional<std::chrono::steady_clock::time_point> escDeadline_;
  unsigned long long written_ = 0;
};

}  // namespace term
