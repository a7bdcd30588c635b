#pragma once
// Writing comma-separated files the way spreadsheet tools and the assembler read them.
#include <string>
#include <string_view>
#include <vector>

namespace exporter {

// Appends one record: fields joined with commas, a line feed at the end. A field is quoted (inner
// quotes doubled) only when it holds a comma, a quote or a line break, or begins with white space.
void appendCSVRecord(std::string& out, const std::vector<std::string>& fields);

}  // namespace exporter
