#include "kicad/kicad.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/pcb.hpp"

namespace kicad {

bool isFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::vector<std::string> listEnding(const std::string& dir, std::string_view suffix) {
  std::vector<std::string> names;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.ends_with(suffix)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

// Length of the UTF-8 white-space character at the start of `s`, 0 when it starts with none.
// Spreadsheets write no-break and other Unicode spaces in front of fields as well as plain ones.
size_t spaceLen(std::string_view s) {
  auto u = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return 0;
  if (base::IsSpace(s[0])) return 1;
  if (s.size() >= 2 && u(0) == 0xC2 && (u(1) == 0x85 || u(1) == 0xA0)) return 2;  // U+0085, U+00A0
  if (s.size() >= 3 && u(0) == 0xE1 && u(1) == 0x9A && u(2) == 0x80) return 3;  // U+1680
  if (s.size() >= 3 && u(0) == 0xE3 && u(1) == 0x80 && u(2) == 0x80) return 3;  // U+3000
  if (s.size() >= 3 && u(0) == 0xE2 && u(1) == 0x80 &&
      (u(2) <= 0x8A || u(2) == 0xA8 || u(2) == 0xA9 || u(2) == 0xAF))  // U+2000..200A, 2028, 2029, 202F
    return 3;
  if (s.size() >= 3 && u(0) == 0xE2 && u(1) == 0x81 && u(2) == 0x9F) return 3;  // U+205F
  return 0;
}

std::string_view trimLeading(std::string_view s) {
  while (size_t n = spaceLen(s)) s.remove_prefix(n);
  return s;
}

// Length of the white-space character at the end of `s`, 0 when it ends with none.
size_t trailingSpaceLen(std::string_view s) {
  for (size_t k = 1; k <= 3 && k <= s.size(); ++k)
    if (spaceLen(s.substr(s.size() - k)) == k) return k;
  return 0;
}

// The text with every "\r\n" read as "\n" and a carriage return at the very end dropped, so
// files saved on any system split into the same lines.
std::string normaliseLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r' || (i + 1 < text.size() && text[i + 1] != '\n')) out += text[i];
  return out;
}

// "line L, column C" of byte `pos`, counted from 1 (columns in bytes), as the board reader
// places its errors.
std::string placeOf(std::string_view text, size_t pos) {
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < pos; ++i)
    if (text[i] == '\n') ++line, lineStart = i + 1;
  return base::Sprintf("line %d, column %d", static_cast<int>(line), static_cast<int>(pos - lineStart + 1));
}

constexpr size_t kNone = std::string_view::npos;

struct csvRecord {
  CSVRow fields;
  int line = 0;          // where it starts, counted from 1
  size_t spans = kNone;  // the opening quote of its first field that runs over a line break
};

// Every record of `text` (line ends already normalised), or `unclosed`: the opening quote of a
// field that reaches the end of the text, or that runs over a line break and has a stray quote
// in it. A stray quote is kept as text only on one line: across lines it means the quotes are
// out of step, and reading on would pair each later quote with the wrong one.
struct csvPass {
  std::vector<csvRecord> records;
  size_t unclosed = kNone;
};

csvPass readRecords(std::string_view text) {
  csvPass pass;
  const size_t n = text.size();
  size_t pos = 0;
  int line = 1;
  auto skipBlanks = [&] {  // leading white space of a field, never its line's end
    while (pos < n && text[pos] != '\n')
      if (size_t k = spaceLen(text.substr(pos))) pos += k;
      else break;
  };
  while (pos < n) {
    if (text[pos] == '\n') {  // a blank line
      ++pos, ++line;
      continue;
    }
    csvRecord record;
    record.line = line;
    for (bool more = true; more;) {
      skipBlanks();
      if (pos == n || text[pos] != '"') {
        size_t end = std::min(text.find_first_of(",\n", pos), n);
        record.fields.emplace_back(text.substr(pos, end - pos));
        more = end < n && text[end] == ',';
        if (end < n && text[end] == '\n') ++line;
        pos = end + 1;
        continue;
      }
      const size_t open = pos++;
      std::string field;
      bool spans = false, stray = false;
      for (;;) {
        size_t q = text.find('"', pos);
        if (q == kNone) {
          pass.unclosed = open;
          return pass;
        }
        std::string_view piece = text.substr(pos, q - pos);
        if (size_t breaks = std::count(piece.begin(), piece.end(), '\n')) {
          spans = true;
          line += static_cast<int>(breaks);
        }
        field.append(piece);
        pos = q + 1;
        if (pos < n && text[pos] == '"') {
          field += '"';
          ++pos;
        } else if (pos == n || text[pos] == ',' || text[pos] == '\n') {
          break;
        } else {
          field += '"';
          stray = true;
        }
      }
      if (spans && stray) {
        pass.unclosed = open;
        return pass;
      }
      if (spans && record.spans == kNone) record.spans = open;
      record.fields.push_back(std::move(field));
      more = pos < n && text[pos] == ',';
      if (pos < n && text[pos] == '\n') ++line;
      ++pos;
    }
    pass.records.push_back(std::move(record));
  }
  return pass;
}

bool blankRecord(const CSVRow& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) { return trimCell(c).empty(); });
}

// Where a file whose fields run over line breaks stops making sense, or kNone when it does:
// such a field is trusted only when every record has as many fields as the header. Otherwise a
// quote left open in one row swallows the rows below it, and their cells become one cell.
size_t outOfStep(const std::vector<csvRecord>& records) {
  const csvRecord* header = nullptr;
  const csvRecord* firstSpan = nullptr;
  for (const csvRecord& r : records)
    if (r.spans != kNone) {
      firstSpan = &r;
      break;
    }
  if (!firstSpan) return kNone;
  for (const csvRecord& r : records) {
    if (blankRecord(r.fields)) continue;
    if (!header) {
      header = &r;
      continue;
    }
    if (r.fields.size() != header->fields.size()) return r.spans != kNone ? r.spans : firstSpan->spans;
  }
  return kNone;
}

}  // namespace

base::Result<std::vector<CSVRow>> parseCSV(std::string_view input, std::vector<int>* lines) {
  const std::string text = normaliseLineEnds(input);
  csvPass pass = readRecords(text);
  size_t bad = pass.unclosed != kNone ? pass.unclosed : outOfStep(pass.records);
  if (bad != kNone) return base::Errorf("%s: unclosed quote", placeOf(text, bad));
  std::vector<CSVRow> records;
  records.reserve(pass.records.size());
  for (csvRecord& r : pass.records) {
    if (lines) lines->push_back(r.line);
    records.push_back(std::move(r.fields));
  }
  return records;
}

base::Result<std::vector<CSVRow>> readCSV(std::string_view path, std::vector<int>* lines) {
  auto expanded = base::ExpandPath(path);
  if (!expanded) return expanded.error();
  auto text = base::ReadFile(*expanded);
  if (!text) return text.error();
  return parseCSV(*text, lines);
}

std::string normHeader(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '#' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z')) {
      out += c;
      continue;
    }
    // Of all non-ASCII letters only two lower to an ASCII one: KELVIN SIGN to k and
    // LATIN CAPITAL LETTER I WITH DOT ABOVE to i (its combining dot is dropped like any other).
    std::string_view rest = text.substr(i);
    if (rest.starts_with("\xE2\x84\xAA")) {
      out += 'k';
      i += 2;
    } else if (rest.starts_with("\xC4\xB0")) {
      out += 'i';
      i += 1;
    }
  }
  return out;
}

int matchCol(const CSVRow& headers, const std::vector<std::string_view>& synonyms) {
  std::vector<std::string> norm;
  norm.reserve(headers.size());
  for (const auto& h : headers) norm.push_back(normHeader(h));
  for (auto syn : synonyms)
    for (size_t i = 0; i < norm.size(); ++i)
      if (norm[i] == syn) return static_cast<int>(i);
  for (auto syn : synonyms)
    for (size_t i = 0; i < norm.size(); ++i)
      if (!norm[i].empty() && norm[i].find(syn) != std::string::npos) return static_cast<int>(i);
  return -1;
}

CSVTable splitHeader(std::vector<CSVRow> records, const std::vector<int>& lines) {
  CSVTable t;
  size_t i = 0;
  while (i < records.size() && blankRecord(records[i])) ++i;
  if (i == records.size()) return t;
  t.hasHeader = true;
  t.header = std::move(records[i]);
  t.headerLast = i + 1 == records.size();
  for (++i; i < records.size(); ++i) {
    if (blankRecord(records[i])) continue;
    t.rows.push_back(std::move(records[i]));
    t.lines.push_back(i < lines.size() ? lines[i] : static_cast<int>(i) + 1);
  }
  return t;
}

std::string_view trimCell(std::string_view text) {
  text = trimLeading(text);
  while (size_t n = trailingSpaceLen(text)) text.remove_suffix(n);
  return text;
}

std::string_view cell(const CSVRow& row, int col) {
  if (col < 0 || static_cast<size_t>(col) >= row.size()) return {};
  return trimCell(row[static_cast<size_t>(col)]);
}

int atoi(std::string_view text) {
  text = trimCell(text);
  long long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
    if (n > 1'000'000'000) return 0;  // not a quantity anyone orders; don't overflow
  }
  return static_cast<int>(n);
}

int truncInt(double v) {
  if (std::isnan(v)) return 0;
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return static_cast<int>(v);
}

double parseFloat(std::string_view text) { return num(text); }

std::optional<double> readNumber(std::string_view text, std::string_view unit) {
  text = trimCell(text);
  if (!unit.empty() && text.size() > unit.size() &&
      base::ToLower(text.substr(text.size() - unit.size())) == base::ToLower(unit))
    text = trimCell(text.substr(0, text.size() - unit.size()));
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return std::nullopt;
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

}  // namespace kicad
