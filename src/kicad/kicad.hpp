#pragma once
// Helpers shared by the csv and schematic readers: file-system checks, and reading csv files
// whose columns are found by header text rather than by position.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace kicad {

using CSVRow = std::vector<std::string>;

// True when `path` names something that is not a folder.
bool isFile(const std::string& path);
// The names in `dir` ending in `suffix` (letter case as written), in name order.
std::vector<std::string> listEnding(const std::string& dir, std::string_view suffix);

// Splits csv text into records. The separator is always a comma; records may have any number of
// fields; quotes are lenient on one line (a quote inside an unquoted field is an ordinary
// character, a stray quote inside a quoted field is kept); leading white space of each field is
// dropped; blank lines are skipped. A quoted field may run over line breaks only when it holds no
// stray quote and every record then has as many fields as the header (the first record with a
// non-blank cell). Anything else is a quote left open ("line 4, column 7: unclosed quote", the
// column in bytes, at the quote): read on, it would swallow the rows below and make cells of
// their pieces.
// `lines`, when given, receives the line each record starts on (counted from 1).
base::Result<std::vector<CSVRow>> parseCSV(std::string_view text, std::vector<int>* lines = nullptr);
// Reads a csv file (path as typed) with parseCSV.
base::Result<std::vector<CSVRow>> readCSV(std::string_view path, std::vector<int>* lines = nullptr);

// A header cell reduced to what identifies it: lower case, only "#", digits and a-z kept
// ("LCSC Part #" -> "lcscpart#", "Center-X(mm)" -> "centerxmm"; a byte-order mark vanishes).
std::string normHeader(std::string_view text);
// The column of the first synonym equal to a normalised header, else of the first synonym a
// header contains; -1 when neither pass finds one. Synonym order beats column order.
int matchCol(const CSVRow& headers, const std::vector<std::string_view>& synonyms);

// A csv file split into its header row and the data rows below it. The header is the first row
// with a non-blank cell; data rows made only of blank cells are dropped.
struct CSVTable {
  bool hasHeader = false;
  bool headerLast = false;  // no record at all follows the header
  CSVRow header;
  std::vector<CSVRow> rows;
  std::vector<int> lines;  // the line of the file each row starts on
};
// `lines` as parseCSV gives them; without them a row's line is taken to be its record number.
CSVTable splitHeader(std::vector<CSVRow> records, const std::vector<int>& lines = {});
// The text without white space at either end, Unicode spaces (no-break and the like) included:
// spreadsheets write them around cells, and "R1" followed by one must still be R1.
std::string_view trimCell(std::string_view text);
// The trimmed cell of column `col`; empty when the column is absent (-1) or the row is short.
std::string_view cell(const CSVRow& row, int col);

// A number read from a file truncated towards zero, clamped to the int range (NaN gives 0).
int truncInt(double v);

// Leading decimal digits of the trimmed text ("4 pcs" -> 4); no sign; none gives 0.
int atoi(std::string_view text);
// The whole trimmed text as a decimal number; anything else (a unit suffix included) gives 0.
double parseFloat(std::string_view text);
// The whole trimmed text as a finite decimal number, optionally followed by `unit` (any letter
// case, blanks allowed before it); absent for anything else, the empty text included.
std::optional<double> readNumber(std::string_view text, std::string_view unit = {});

}  // namespace kicad
