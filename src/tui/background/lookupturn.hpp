#pragma once
// What the background look-ups (vendor footprints, the assembler's library) do when an answer
// comes and when a pause ends: both keep their attempts in a webjson::Lookups and refill the same
// way.
#include <string>

#include "tui/app/model.hpp"
#include "tui/app/msg.hpp"
#include "webjson/lookups.hpp"

namespace tui {

// The look-ups' own batch of what may start now.
using refillFn = Cmd (*)(Model&);

// Ends attempt `ticket` of `code`. Nothing follows when it is no longer the code's attempt in
// flight; a refusal starts one pause that ends with `resume`; anything else starts the next
// batch while the background filling is on.
Cmd afterLookup(Model& m, webjson::Lookups& lookups, const std::string& code, int ticket, const Err& err,
                const Msg& resume, refillFn refill);
// The pause is over: the filling goes on.
Cmd resumeLookups(Model& m, webjson::Lookups& lookups, refillFn refill);

}  // namespace tui
