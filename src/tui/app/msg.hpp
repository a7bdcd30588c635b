#pragma once
// Every message Update receives: input from the terminal, the spinner's tick, and the one
// message each task or timer ends with. `err` is absent on success.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/error.hpp"
#include "easyeda/easyeda.hpp"
#include "kicad/design.hpp"
#include "kicad/schdiff.hpp"
#include "kicad/write.hpp"
#include "part/part.hpp"
#include "taxonomy/taxonomy.hpp"
#include "term/cmd.hpp"
#include "term/events.hpp"
#include "term/spinner.hpp"
#include "tui/app/states.hpp"
#include "tui/components/choice.hpp"

namespace tui {

using Err = std::optional<base::Error>;

struct projectLoadedMsg {
  // Delivered once, and a large board's design runs to tens of megabytes: the update takes its
  // parts instead of copying them, so it is mutable through the const message.
  mutable std::optional<kicad::Design> design;
  Err err;
};
struct searchDoneMsg {
  int token = 0;
  part::Result res;
  Err err;
};
struct searchDebounceMsg {
  int seq = 0;
};
struct partsDoneMsg {
  int token = 0;
  part::Result res;
  Err err;
  // The source's stored category list with the result's categories merged in (the task reads and
  // writes the file, off the event thread); just the result's categories when nothing is stored.
  std::vector<taxonomy::Cat> cats;
};
struct partsDebounceMsg {
  int seq = 0;
};
struct catsLoadedMsg {
  std::string source;
  std::vector<taxonomy::Cat> cats;
  Err err;
};
struct autoAssignedMsg {
  int idx = 0;
  part::Part part;
  bool ok = false;
  Err err;
  std::string why;  // why the part won, or why none did
};
struct detailDoneMsg {
  int idx = 0;
  part::Part part;
  Err err;
};
struct refreshDoneMsg {
  int idx = 0;
  part::Part part;
  Err err;
};
struct asmDoneMsg {
  std::string code;
  AsmRecord rec;
  Err err;
  int ticket = 0;  // the attempt it answers
};
struct asmResumeMsg {};
struct footprintDoneMsg {
  std::string code;
  easyeda::Footprint fp;
  Err err;
  int ticket = 0;  // the counted attempt it answers; 0 for fetches that count nothing
};
struct padResumeMsg {};
struct pinDetailMsg {
  std::string source;
  std::string code;
  part::Part part;
  Err err;
};
struct exportDoneMsg {
  std::string path;
  Err err;
};
struct savedMsg {
  std::string path;
  kicad::WriteResult res;
  Err err;
  std::vector<itemChoice> saved;  // every item's choices as the save found them
  kicad::CodeMap codes;           // the codes it wrote, by footprint
  bool reload = false;            // the board had changed on disk: read it again
};
// The board changed on disk under choices a save would write: what moved, to ask before writing.
struct saveReviewMsg {
  std::string path;
  std::vector<kicad::Drift> drift;
  kicad::FileStamp stamp;
};
// The watch on the open board ended: it changed on disk (`seen` is how), or its time ran out.
struct boardWatchMsg {
  int gen = 0;
  bool changed = false;
  kicad::FileStamp seen;
};
// The bill of materials with the codes of a csv design was written (or not) to `path`.
struct bomSavedMsg {
  std::string path;
  Err err;
  std::vector<itemChoice> saved;  // every item's choices as written
};
// A notice on the bottom bar has been up long enough; `seq` tells whether it is still the same.
struct noticeExpiryMsg {
  int seq = 0;
};
// A replaced design's memory is free: time to hand it back to the system, once the new design's
// first frame is on screen.
struct memoryFreedMsg {};
struct renderDoneMsg {
  std::string side;
  std::string path;
  Err err;
};
struct diffDoneMsg {
  kicad::SchDiff res;
  Err err;
};

// Paste events are deliberately not among these: pasted text is ignored.
using Msg = std::variant<term::KeyMsg, term::MouseMsg, term::SizeMsg, term::SpinnerTickMsg, term::TaskErrorMsg,
                         projectLoadedMsg, searchDoneMsg, searchDebounceMsg, partsDoneMsg, partsDebounceMsg,
                         catsLoadedMsg, autoAssignedMsg, detailDoneMsg, refreshDoneMsg, asmDoneMsg, asmResumeMsg,
                         footprintDoneMsg, padResumeMsg, pinDetailMsg, exportDoneMsg, savedMsg, saveReviewMsg,
                         boardWatchMsg, renderDoneMsg, diffDoneMsg, noticeExpiryMsg, bomSavedMsg,
                         memoryFreedMsg>;

using Cmd = term::Cmd<Msg>;

}  // namespace tui
