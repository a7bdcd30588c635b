#pragma once
// The pre-flight checks before an order, the manifest of the order package and the assembly
// library summary, as facts and worded lines; a view or a headless run only presents them.
#include <string>
#include <vector>

#include "verdict/line.hpp"

namespace verdict {

enum class checkKind { passed, failed, note };

// One line of the pre-flight list. A note's text carries its own leading "– " or "· ".
struct checkLine {
  checkKind kind = checkKind::note;
  std::string text;
  bool operator==(const checkLine&) const = default;
};

// "1 part", "3 parts".
std::string countOf(int n, const std::string& singular, const std::string& plural);

// What the assembler's library has answered about the active items' codes.
struct asmTally {
  bool provider = false;  // some catalog source can ask the assembler at all
  int ok = 0;             // codes it has
  int bad = 0;            // codes it does not have
  int pending = 0;        // codes not answered yet, with an attempt left
  int unreached = 0;      // codes whose attempts all ended without an answer: unchecked, not refused
};
// The assembler's answers over the active items' codes, each code once: found or not. Codes not
// answered are left to the caller, who knows whether an answer is still to come (`pending`).
asmTally asmAnswers(const Lines& lines, bool provider);

// The assembly-library line; none without a provider or any answer to give.
std::vector<checkLine> asmCheck(const asmTally& t);

// The fit lines from the vendor-footprint tallies; `vendorWaiting` while the vendor is waited out.
std::vector<checkLine> fitCheck(const fitCounts& f, bool vendorWaiting);

// How the user asks for a real run, on the screen; a command line says it its own way.
inline constexpr const char* screenBoardCountHint = "press q to check a real run";

// The stock lines for the board count asked for (`target`, 0 while unset); `hint` follows "one
// board — " while no real run was asked for.
std::vector<checkLine> stockCheck(const Lines& lines, int target, const std::string& hint = screenBoardCountHint);

// What the checks know of the design beyond its line items.
struct designFacts {
  bool fromBoard = false;
  bool outline = false;  // the board drawing has an outline
  double boardW = 0, boardH = 0;
  bool kicadCLI = false;
  int placements = 0;
  std::string cplName;  // the placement file of a csv design
  fitCounts fits;
  bool vendorWaiting = false;
  asmTally asmLib;
  std::string boardCountHint = screenBoardCountHint;
};

// Every pre-flight check, in order.
std::vector<checkLine> preflightChecks(const Lines& lines, int target, const designFacts& d);

enum class gerberSource { noBoard, kicadCLI, missingTool };

struct manifest {
  int bomLines = 0;      // active line items
  int placed = 0;        // placements of active line items (or of none)
  int leftOut = 0;       // placements of excluded line items
  int components = 0;    // every placement
  gerberSource gerbers = gerberSource::noBoard;
};
manifest manifestOf(const Lines& lines, const std::vector<kicad::Placement>& placements, bool fromBoard,
                    bool kicadCLI);

// The assembler's library classes of the active items' parts.
struct libraryTally {
  int basic = 0, preferred = 0, extended = 0;
  int unknown = 0;  // nothing assigned, or no class known
  bool anyKnown() const { return basic + preferred + extended > 0; }
};
libraryTally libraryOf(const Lines& lines);

}  // namespace verdict
