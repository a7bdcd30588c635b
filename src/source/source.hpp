#pragma once
// The catalog sources in their fixed order (LCSC first, the fallback; then JLCPCB) and the
// choice of the one to open with.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.hpp"
#include "part/part.hpp"

namespace source {

using Registry = std::vector<std::shared_ptr<part::Provider>>;

// Each source over its own freshly made web client, at the addresses the settings name.
Registry New(const config::Config& cfg);
// The same with the settings file read now.
Registry New();

// Position of the source whose ID is `name` (case and surrounding blanks ignored), or -1.
int Index(const Registry& reg, std::string_view name);

// The first source that knows the assembler's own parts library, or null when none does.
std::shared_ptr<part::Provider> Assembly(const Registry& reg);

struct Choice {
  int Index = 0;
  std::string Unknown;  // the name given when it named no source; "" otherwise
};
// The source named on the command line, else the settings' default, else the first.
Choice Start(const Registry& reg, const config::Config& cfg, std::string_view name);

}  // namespace source
