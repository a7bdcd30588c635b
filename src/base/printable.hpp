#pragma once
// Text from a design or a vendor on its way to a terminal or a log: a raw control character in a
// value could move the cursor, clear the screen or fake a line of the report.
#include <string>
#include <string_view>

namespace base {

// `s` with every character that is not printable escaped the way "%q" writes it (a line feed as
// \n, an escape as \x1b, a C1 control as \u0085, a byte that is not UTF-8 as \xff); printable
// text, non-ASCII letters included, is kept as it is.
std::string Printable(std::string_view s);

}  // namespace base
