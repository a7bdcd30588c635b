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

// The next line of `rest`, with its line feed; empty at the end.
std::string_view nextLine(std::string_view& rest) {
  size_t nl = rest.find('\n');
  size_t n = nl == std::string_view::npos ? rest.size() : nl + 1;
  std::string_view line = rest.substr(0, n);
  rest.remove_prefix(n);
  return line;
}

size_t newlineLen(std::string_view line) { return line.ends_with('\n') ? 1 : 0; }

}  // namespace

base::Result<std::vector<CSVRow>> parseCSV(std::string_view input, std::vector<int>* lines) {
  std::vector<CSVRow> records;
  const std::string text = normaliseLineEnds(input);
  std::string_view rest = text;
  int lineNo = 0;
  auto next = [&] {
    ++lineNo;
    return nextLine(rest);
  };
  for (;;) {
    std::string_view line;
    do {
      line = next();
    } while (line == "\n");
    if (line.empty()) break;
    if (lines) lines->push_back(lineNo);

    CSVRow record;
    for (bool more = true; more;) {
      line = trimLeading(line);
      if (line.empty() || line.front() != '"') {
        size_t comma = line.find(',');
        if (comma == std::string_view::npos) {
          record.emplace_back(line.substr(0, line.size() - newlineLen(line)));
          more = false;
        } else {
          record.emplace_back(line.substr(0, comma));
          line.remove_prefix(comma + 1);
        }
        continue;
      }
      // A quoted field runs to a quote followed by a comma or the line's end, across lines.
      std::string field;
      const int quoteLine = lineNo;
      line.remove_prefix(1);
      for (;;) {
        size_t q = line.find('"');
        if (q != std::string_view::npos) {
          field.append(line.substr(0, q));
          line.remove_prefix(q + 1);
          if (line.starts_with('"')) {
            field += '"';
            line.remove_prefix(1);
          } else if (line.starts_with(',')) {
            line.remove_prefix(1);
            break;
          } else if (newlineLen(line) == line.size()) {
            more = false;
            break;
          } else {
            field += '"';  // a stray quote is kept
          }
        } else if (!line.empty()) {
          field.append(line);
          line = next();
        } else {
          // The text ended inside the quotes. Reading the field to the end would swallow every
          // row below it, or make designators of its pieces.
          return base::Errorf("line %d, column %d: unclosed quote", quoteLine, static_cast<int>(record.size()) + 1);
        }
      }
      record.push_back(std::move(field));
    }
    records.push_back(std::move(record));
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

namespace {
bool blankRow(const CSVRow& row) {
  return std::all_of(row.begin(), row.end(), [](const std::string& c) { return trimCell(c).empty(); });
}
}  // namespace

CSVTable splitHeader(std::vector<CSVRow> records, const std::vector<int>& lines) {
  CSVTable t;
  size_t i = 0;
  while (i < records.size() && blankRow(records[i])) ++i;
  if (i == records.size()) return t;
  t.hasHeader = true;
  t.header = std::move(records[i]);
  t.headerLast = i + 1 == records.size();
  for (++i; i < records.size(); ++i) {
    if (blankRow(records[i])) continue;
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
