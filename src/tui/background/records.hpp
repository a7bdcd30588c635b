#pragma once
// Keeping the parts of a loaded design current in the background: the catalog record of every
// coded line item after a load (prefill), the same bypassing the fresh cache on request
// (refresh), and what the assembler's own library says about each code (at most three look-ups
// at once, two attempts per code, a pause for everyone when the vendor signals rate limiting).
#include <memory>
#include <string>
#include <string_view>

#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"
#include "verdict/preflight.hpp"

namespace tui {

// The first source whose Detail answers from the assembler's library, or null.
std::shared_ptr<part::Provider> asmProvider(const Model& m);
// One look-up for a code, or none (no provider, in flight, tried enough, answered, paused); it
// is given up when the assembler never answers within the look-ups' time bound.
Cmd asmCmd(Model& m, const std::string& code);
// The look-ups to start now, keeping at most three in flight.
Cmd asmCmds(Model& m);
// One prefill task: the record of item i's code from the active source.
Cmd detailCmd(const Model& m, int i, const std::string& code);
// One refresh task: the record of item i's code, never from the fresh cache.
Cmd refreshOne(const Model& m, int i, const std::string& code);

// Why item codes have no catalog record yet: asked and not answered, refused, answered in a
// reply that could not be read, answered without one, or nothing to ask.
inline constexpr std::string_view checkingReason = "checking…";
inline constexpr std::string_view unreachableReason = "catalog unreachable";
inline constexpr std::string_view refusedReason = "catalog refused the look-up";  // then the status
inline constexpr std::string_view unreadableReason = "catalog reply could not be read";  // then what was wrong
inline constexpr std::string_view notInCatalogReason = "not in the catalog";
inline constexpr std::string_view noSourceReason = "no catalog source";
std::string_view uncheckedReason(const Model& m, const std::string& code);
// Why the assembler's library has not confirmed a code yet, while it is asked and after it could
// not be reached; empty when it answered, or when no source asks it.
inline constexpr std::string_view asmUnreachableReason = "the assembly library could not be reached";
std::string_view asmUncheckedReason(const Model& m, const std::string& code);

// What the assembler's library has told about the codes of the active line items.
verdict::AsmTally asmCounts(const Model& m, const verdict::Lines& ls);

}  // namespace tui
