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
  int CodesCleared = 0;   // the part code the board held was emptied
  int Excluded = 0;       // exclusion attributes added
  int Included = 0;       // exclusion attributes removed
  int RotSet = 0;         // "taldrun_rot" inserted or changed
  int RotCleared = 0;     // "taldrun_rot" removed
  int OffsetSet = 0;      // "taldrun_offset" inserted or changed
  int OffsetCleared = 0;  // "taldrun_offset" removed
  int Hidden = 0;         // own properties rewritten from the bare form as hidden fields
  FileStamp Board;        // the board file as the write-back left it (read, or written)
  // Equal counts; where the file ended up is not compared.
  bool operator==(const WriteResult& o) const {
    return CodesUpdated == o.CodesUpdated && CodesInserted == o.CodesInserted && CodesCleared == o.CodesCleared &&
           Excluded == o.Excluded &&
           Included == o.Included && RotSet == o.RotSet && RotCleared == o.RotCleared &&
           OffsetSet == o.OffsetSet && OffsetCleared == o.OffsetCleared && Hidden == o.Hidden;
  }
};

// Keyed by footprint (designator, and which of the footprints sharing it). An empty code clears
// the footprint's part code: every part-code property the reader could take one from is emptied,
// each keeping its own form. Exclusions: true excludes, false includes again. Rotations: a value sets the override,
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
//
// A new property takes the form the board's KiCad version writes: a bare name-value pair in its
// sorted place on KiCad 6 and 7 boards, a hidden user field on the fab layer after the last field
// on boards of KiCad 8 and later (kFieldFormVersion). An existing one keeps its form; only its
// value changes. With `hideBare`, every property of the program's own that a board of KiCad 8 or
// later holds in the bare form (which KiCad shows as text) is rewritten as a hidden field.
base::Result<WriteResult> WriteBack(const std::string& boardPath, const CodeMap& codes,
                                    const ExclusionMap& exclusions, const RotationMap& rotations,
                                    const FileStamp& expected = {}, const OffsetMap& offsets = {},
                                    bool hideBare = false);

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

// The edit that adds (exclude) or removes the exclusion attributes of a footprint, if one is needed.
// `text` is the source the footprint was parsed from.
std::optional<edit> attrEdit(std::string_view text, Node footprint, bool exclude);

// The property `name` = `value` as KiCad 8 and later write a hidden user field of `footprint`
// (`text` its source): on the footprint's fab layer at its anchor, in the fab layer's default
// style, laid out like the footprint's other fields (each element on its own line below `indent`,
// or all on one line). The first line's indent is the caller's.
std::string hiddenField(std::string_view text, Node footprint, std::string_view indent, std::string_view name,
                        std::string_view value);

// `text` as a double-quoted S-expression string (backslashes and quotes escaped).
std::string quoteAtom(std::string_view text);

// Replaces `path` with `bytes` through a temporary file beside it, keeping the permission bits;
// nothing is left behind on failure. A symbolic link is followed, so the file it names is replaced.
base::Status WriteFileAtomic(const std::string& path, std::string_view bytes);
// Removes from `dir` the temporary files of saves whose process was killed before it could.
void ClearLeftovers(const std::string& dir);

}  // namespace kicad
