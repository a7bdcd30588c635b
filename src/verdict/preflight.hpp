#pragma once
// The pre-flight checks before an order, the manifest of the order package and the assembly
// library summary, as facts and worded lines; a view or a headless run only presents them.
#include <string>
#include <vector>

#include "verdict/line.hpp"

namespace verdict {

enum class CheckKind { Passed, Failed, Note };

// One line of the pre-flight list. A note's text carries its own leading "– " or "· ".
struct CheckLine {
  CheckKind Kind = CheckKind::Note;
  std::string Text;
  bool operator==(const CheckLine&) const = default;
};

// "1 part", "3 parts".
std::string CountOf(int n, const std::string& singular, const std::string& plural);

// What the assembler's library has answered about the active items' codes.
struct AsmTally {
  bool Provider = false;  // some catalog source can ask the assembler at all
  int OK = 0;             // codes it has
  int Bad = 0;            // codes it does not have
  int Pending = 0;        // codes not answered yet, with an attempt left
  int Unreached = 0;      // codes whose attempts all ended without an answer: unchecked, not refused
};
// The assembler's answers over the active items' codes, each code once: found or not. Codes not
// answered are left to the caller, who knows whether an answer is still to come (`Pending`).
AsmTally AsmAnswers(const Lines& lines, bool provider);

// The assembly-library line; none without a provider or any answer to give.
std::vector<CheckLine> AsmCheck(const AsmTally& t);

// The fit lines from the vendor-footprint tallies; `vendorWaiting` while the vendor is waited out.
std::vector<CheckLine> FitCheck(const FitCounts& f, bool vendorWaiting);

// How the order's placements seat on their lands (verdict::ReviewPlacements).
struct SeatingTally {
  int Checked = 0;  // seated from their vendor pads
  int Failing = 0;  // of those, parts whose pads miss their lands
  int NoPads = 0;   // placed, but with no vendor pads to seat
};
// The placement-check lines; none while no placed part has an assigned part.
std::vector<CheckLine> SeatingCheck(const SeatingTally& t);

// How the user asks for a real run, on the screen; a command line says it its own way.
inline constexpr const char* ScreenBoardCountHint = "press q to check a real run";

// The stock lines for the board count asked for (`target`, 0 while unset); `hint` follows "one
// board — " while no real run was asked for.
std::vector<CheckLine> StockCheck(const Lines& lines, int target, const std::string& hint = ScreenBoardCountHint);

// What the checks know of the design beyond its line items.
struct DesignFacts {
  bool FromBoard = false;
  bool Outline = false;  // the board drawing has an outline
  double BoardW = 0, BoardH = 0;
  bool KicadCLI = false;
  int Placements = 0;
  std::string CPLName;  // the placement file of a csv design
  FitCounts Fits;
  SeatingTally Seating;
  bool VendorWaiting = false;
  AsmTally AsmLib;
  std::string BoardCountHint = ScreenBoardCountHint;
};

// Every pre-flight check, in order.
std::vector<CheckLine> PreflightChecks(const Lines& lines, int target, const DesignFacts& d);

enum class GerberSource { NoBoard, KicadCLI, MissingTool };

struct Manifest {
  int BOMLines = 0;      // active line items: the rows of bom.csv
  int Placed = 0;        // the rows of positions.csv
  int LeftOut = 0;       // placements with no row: of excluded items, or left out of position files
  int Components = 0;    // every placement
  // Designators in bom.csv with no row in positions.csv: the assembler will not place them.
  std::vector<std::string> ListedNotPlaced;
  GerberSource Gerbers = GerberSource::NoBoard;
};
Manifest ManifestOf(const Lines& lines, const std::vector<kicad::Placement>& placements, bool fromBoard,
                    bool kicadCLI);
// "165 placed · 45 excluded", the positions.csv row of the manifest.
std::string PositionsText(const Manifest& m);
// "3 listed but not placed: J1, J2, MH1" (the first few named), or "" when every one is placed.
std::string NotPlacedText(const Manifest& m);

// The assembler's library classes of the active items' parts.
struct LibraryTally {
  int Basic = 0, Preferred = 0, Extended = 0;
  int Unknown = 0;  // nothing assigned, or no class known
  bool AnyKnown() const { return Basic + Preferred + Extended > 0; }
};
LibraryTally LibraryOf(const Lines& lines);

}  // namespace verdict
