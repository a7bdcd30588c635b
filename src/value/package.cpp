#include "value/package.hpp"

#include <re2/re2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/strings.hpp"

namespace value {

namespace {

re2::StringPiece piece(std::string_view s) { return {s.data(), s.size()}; }

// Arrays and networks hold several parts in one body: their names give one part's size.
bool several(std::string_view name) {
  static const RE2 re(R"((?i)array|network|(?:^|[:_])rn\d)");
  return RE2::PartialMatch(piece(name), re);
}

struct sizeMM {
  double a = 0, b = 0;
};

// Imperial chip size codes and their bodies in mm.
bool chipSize(std::string_view name, sizeMM& out) {
  static const RE2 re(R"((?:^|[^0-9.])(01005|0201|0402|0603|0805|1206|1210|1806|1812|2010|2220|2512)(?:[^0-9.]|$))");
  std::string code;
  if (!RE2::PartialMatch(piece(name), re, &code)) return false;
  static const struct {
    const char* code;
    double a, b;
  } bodies[] = {{"01005", 0.4, 0.2}, {"0201", 0.6, 0.3}, {"0402", 1.0, 0.5}, {"0603", 1.6, 0.8},
                {"0805", 2.0, 1.25}, {"1206", 3.2, 1.6}, {"1210", 3.2, 2.5}, {"1806", 4.5, 1.6},
                {"1812", 4.5, 3.2},  {"2010", 5.0, 2.5}, {"2220", 5.7, 5.0}, {"2512", 6.4, 3.2}};
  for (const auto& b : bodies)
    if (code == b.code) out = {b.a, b.b};
  return true;
}

// Metric codes, tenths of a millimetre: "SMD3225-4P", "EIA-3528", "CASE-B_3528", "3216Metric".
bool metricCode(std::string_view name, sizeMM& out) {
  static const RE2 re(R"((?i)(?:SMD[-_]?|EIA-|CASE-[A-Z][-_])(\d{4})(?:[^0-9]|$)|(?:^|[^0-9])(\d{4})Metric)");
  std::string a, b;
  if (!RE2::PartialMatch(piece(name), re, &a, &b)) return false;
  const std::string& code = a.empty() ? b : a;
  out = {std::stoi(code.substr(0, 2)) / 10.0, std::stoi(code.substr(2, 2)) / 10.0};
  return true;
}

// A size written out: "3.2x2.5mm", "D6.3xL7.7mm", "(5x5)", and the bare "10x10" of an
// electrolytic capacitor. Other bare pairs count rows and columns of pins ("1x04").
bool writtenSize(std::string_view name, sizeMM& out) {
  static const RE2 re(R"((?i)(\()?[DLW]?(\d+(?:\.\d+)?)\s*[x×*]\s*[DLHW]?(\d+(?:\.\d+)?)(\s*mm|\))?)");
  const bool elec = base::ContainsFold(name, "elec");
  re2::StringPiece rest = piece(name);
  std::string open, a, b, close;
  while (RE2::FindAndConsume(&rest, re, &open, &a, &b, &close)) {
    bool paren = !open.empty() && close == ")";
    bool mm = close.find_first_not_of(' ') != std::string::npos && close != ")";
    bool decimal = a.find('.') != std::string::npos || b.find('.') != std::string::npos;
    if (paren || mm || decimal || elec) {
      out = {std::stod(a), std::stod(b)};
      return true;
    }
  }
  return false;
}

// Families in one spelling, with the names catalogs and libraries give them.
void readFamily(std::string_view name, Package& p) {
  static const RE2 re(
      R"((?i)(?:^|[^A-Z0-9])(SOT-?223|SOT-?23|SOT-?89|SOT-?323|SOT-?363|SOT-?353|SOT-?563|SOD-?123F?|SOD-?323F?|SOD-?523|SOD-?923|DO-?214A[ABC]|TO-?252|TO-?263|D2PAK|DPAK|TSSOP|SSOP|MSOP|SOIC|SOP|SO|VQFN|WQFN|UQFN|QFN|DFN|LQFP|TQFP)(?:-(\d+))?(?:[^A-Z0-9]|$))");
  std::string family, pins;
  if (!RE2::PartialMatch(piece(name), re, &family, &pins)) return;
  std::string f;
  for (char c : family)
    if (c != '-') f += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (f == "DPAK") f = "TO252";
  if (f == "D2PAK") f = "TO263";
  static const struct {
    const char* from;
    const char* to;
  } same[] = {{"SOIC", "SO"},  {"SOP", "SO"},     {"VQFN", "QFN"},   {"WQFN", "QFN"},  {"UQFN", "QFN"},
              {"LQFP", "QFP"}, {"TQFP", "QFP"},   {"SOD123F", "SOD123"}, {"SOD323F", "SOD323"}};
  for (const auto& s : same)
    if (f == s.from) f = s.to;
  // One spelling, the usual one: "SOT-23", "TO-252", "DO-214AC".
  if (size_t digit = f.find_first_of("0123456789"); digit != std::string::npos && digit > 0) f.insert(digit, "-");
  p.Family = f;
  p.Pins = pins.empty() ? 0 : std::stoi(pins);
  // Three pins unless a count says otherwise.
  if (f == "SOT-23" && p.Pins == 0) p.Pins = 3;
}

}  // namespace

Package ReadPackage(std::string_view name) {
  Package p;
  name = base::TrimSpace(name);
  if (name.empty() || several(name)) return p;
  sizeMM s;
  if (chipSize(name, s) || metricCode(name, s) || writtenSize(name, s)) {
    p.Long = std::max(s.a, s.b);
    p.Short = std::min(s.a, s.b);
  }
  readFamily(name, p);
  return p;
}

bool PackagesDiffer(const Package& footprint, const Package& part) {
  // Names round sizes their own ways (0805 is 2.0 × 1.25, its metric name 2012 says 1.2).
  constexpr double kSlack = 0.25;
  if (footprint.HasSize() && part.HasSize() &&
      (std::abs(footprint.Long - part.Long) > kSlack || std::abs(footprint.Short - part.Short) > kSlack))
    return true;
  if (footprint.Family.empty() || part.Family.empty()) return false;
  if (footprint.Family != part.Family) return true;
  return footprint.Pins > 0 && part.Pins > 0 && footprint.Pins != part.Pins;
}

std::string Describe(const Package& p) {
  std::string out;
  if (!p.Family.empty()) {
    out = p.Family;
    if (p.Pins > 0) out += "-" + std::to_string(p.Pins);
  }
  if (p.HasSize()) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g × %g mm", p.Long, p.Short);
    out += (out.empty() ? "" : " ") + std::string(buf);
  }
  return out;
}

}  // namespace value
