/*
 * Appends one CSV record to the caller's string, leaving a field bare unless its content calls for
 * quotes.
 */
#include "export/csv.hpp"

#include "base/strings.hpp"

namespace exporter {

namespace {

bool needsQuotes(std::string_view field) {
  if (field.empty()) return false;
  return base::IsSpace(field.front()) || field.find_first_of(",\"\r\n") != std::string_view::npos;
}

}  // namespace

void appendCSVRecord(std::string& out, const std::vector<std::string>& fields) {
  bool first = true;
  for (const std::string& f : fields) {
    if (!first) out += ',';
    first = false;
    if (!needsQuotes(f)) {
      out += f;
      continue;
    }
    out += '"';
    for (char c : f) {
      // Doubles an inner quote: the field 5" disc is written as "5"" disc".
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += '\n';
}

}  // namespace exporter
