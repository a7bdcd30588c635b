// Parts pricing of the model's line items.
#include "tui/lines.hpp"
#include "tui/views.hpp"
#include "verdict/pricing.hpp"

namespace tui {

costEstimate totalCost(const Model& m) { return verdict::totalCost(lines(m)); }

}  // namespace tui
