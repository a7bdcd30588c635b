#pragma once
// Keeping the parts of a loaded design current in the background: the catalog record of every
// coded line item after a load (prefill), the same bypassing the fresh cache on request
// (refresh), and what the assembler's own library says about each code (at most three look-ups
// at once, two attempts per code, a pause for everyone when the vendor signals rate limiting).
#include <chrono>
#include <memory>
#include <string>

#include "tui/model.hpp"
#include "tui/msg.hpp"
#include "verdict/preflight.hpp"

namespace tui {

inline constexpr int asmInFlight = 3;
inline constexpr int asmAttempts = 2;
inline constexpr std::chrono::seconds asmPause{20};

// The first source whose Detail answers from the assembler's library, or null.
std::shared_ptr<part::Provider> asmProvider(const Model& m);
// One look-up for a code, or none (no provider, in flight, tried enough, answered, paused).
Cmd asmCmd(Model& m, const std::string& code);
// The look-ups to start now, keeping at most three in flight.
Cmd asmCmds(Model& m);
// One prefill task: the record of item i's code from the active source.
Cmd detailCmd(const Model& m, int i, const std::string& code);
// One refresh task: the record of item i's code, never from the fresh cache.
Cmd refreshOne(const Model& m, int i, const std::string& code);

// What the assembler's library has told about the codes of the active line items.
verdict::asmTally asmCounts(const Model& m);

}  // namespace tui
