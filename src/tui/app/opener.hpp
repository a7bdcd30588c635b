#pragma once
// Handing a file or a web address to the system's default application (datasheets, rendered
// images), without waiting for it.
#include <string>

#include "base/error.hpp"
#include "part/part.hpp"

namespace tui {

// Opens an http(s) address or an existing file with the system's opener (xdg-open, or open on
// macOS). Anything else is refused: the target never reaches a shell or reads as an option.
base::Status openExternal(const std::string& target);
// The same with a given opener program, looked up on PATH when it names no folder.
base::Status openExternalWith(const std::string& program, const std::string& target);
// Opens an address from vendor data (a datasheet): http(s) only. A reply naming a local file, or
// any other scheme, must not make the desktop open it.
base::Status openWebAddress(const std::string& address);
base::Status openWebAddressWith(const std::string& program, const std::string& address);
// Opens a part's datasheet; what to tell the user when it cannot ("" when it was opened).
std::string openDatasheetOf(const part::Part* p);

}  // namespace tui
