#pragma once
// Writes part codes, exclusion attributes and rotation overrides back into a board file.
//
// The board belongs to KiCad, so the file is never re-serialised: it is parsed only to locate
// things, a handful of small text edits are spliced into the bytes as read, the result must parse
// again, and only then is the file replaced atomically. Every byte outside the edits is kept.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "kicad/pcb.hpp"
#include "kicad/sexp.hpp"

namespace kicad {

// How many footprints each kind of change touched.
struct WriteResult {
  int CodesUpdated = 0;   // an existing part-code property got a new value
  int CodesInserted = 0;  // a new "LCSC" property was added
  int Excluded = 0;       // exclusion attributes added
  int Included = 0;       // exclusion attributes removed
  int RotSet = 0;         // "taldrun_rot" inserted or changed
  int RotCleared = 0;     // "taldrun_rot" removed
  int OffsetSet = 0;      // "taldrun_offset" inserted or changed
  int OffsetCleared = 0;  // "taldrun_offset" removed
  FileStamp Board;        // the board file as the write-back left it (read, or written)
  // Equal counts; where the file ended up is not compared.
  bool operator==(const WriteResult& o) const {
    return CodesUpdated == o.CodesUpdated && CodesInserted == o.CodesInserted && Excluded == o.Excluded &&
           Included == o.Included && RotSet == o.RotSet && RotCleared == o.RotCleared &&
           OffsetSet == o.OffsetSet && OffsetCleared == o.OffsetCleared;
  }
};

// Keyed by footprint (designator, and which of the footprints sharing it). Empty codes are
// ignored. Exclusions: true excludes, false includes again. Rotations: a value sets the override,
// no value removes it. Footprints absent from a map are left alone.
using CodeMap = std::map<FootprintKey, std::string>;
using ExclusionMap = std::map<FootprintKey, bool>;
using RotationMap = std::map<FootprintKey, std::optional<int>>;
// Part offsets (kicad::FormatPartOffset): a value sets the property, no value removes it.
using OffsetMap = std::map<FootprintKey, std::optional<Point>>;

// The error of a save whose board is no longer the one expected.
inline constexpr std::string_view kChangedMeanwhile = "the board changed on disk meanwhile";

// Each choice goes to the footprint of its key's identity, whatever designator it has now (keys
// without an ID are matched by designator). A board the user may not write is refused ("board is
// read-only") rather than replaced. With `expected` given, a board whose bytes are no longer those
// is left alone (kChangedMeanwhile).
base::Result<WriteResult> WriteBack(const std::string& boardPath, const CodeMap& codes,
                                    const ExclusionMap& exclusions, const RotationMap& rotations,
                                    const FileStamp& expected = {}, const OffsetMap& offsets = {});

// One splice into the file: the bytes [at, end) are replaced by text (at == end inserts).
struct edit {
  size_t at = 0;
  size_t end = 0;
  std::string text;
};

// The edited text: every edit applied to `text`. It must still parse, with as many top-level
// elements as the original had (`topLevel`). Error: "edit would corrupt the pcb, aborting: %w".
base::Result<std::string> applyEdits(std::string_view text, std::vector<edit> edits, size_t topLevel);

// The designator the board reader gives a footprint: its text entry in the KiCad 6 and 7 form,
// else its Reference property; empty when it has neither.
std::string_view footprintRef(Node footprint);
// The value of the footprint's first property named `name` (any letter case); empty when none.
std::string_view propValue(Node footprint, std::string_view name);
// The part-code property (name mentions "lcsc" or "jlc") the board reader takes the code from:
// the last with a non-empty value, else the first; absent when there is none.
Node lcscProp(Node footprint);
// The property new ones are inserted after: the first "value", else the last "reference".
Node anchorProp(Node footprint);

// The edit that adds (exclude) or removes the exclusion attributes of a footprint, if one is needed.
// `text` is the source the footprint was parsed from.
std::optional<edit> attrEdit(std::string_view text, Node footprint, bool exclude);

// `text` as a double-quoted S-expression string (backslashes and quotes escaped).
std::string quoteAtom(std::string_view text);

// Replaces `path` with `bytes` through a temporary file beside it, keeping the permission bits;
// nothing is left behind on failure. A symbolic link is followed, so the file it names is replaced.
base::Status WriteFileAtomic(const std::string& path, std::string_view bytes);
// Removes from `dir` the temporary files of saves whose process was killed before it could.
void ClearLeftovers(const std::string& dir);

}  // namespace kicad
