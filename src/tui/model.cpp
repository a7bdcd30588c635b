/*
 * Holds the model's basic lookups, its construction and the verdict on each line item. The cursor
 * counts rows of `view`, which sel() turns into an index into `items`; other code should go
 * through it. stateOf() combines exclusion, footprint, assembly record, stock and value into one
 * state, and counts() sums those states up.
 */
#include "tui/model.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "tui/valuememo.hpp"
#include "tui/views.hpp"

namespace tui {

// Twelve frames a second, so the ten frames take about 0.83 s for one turn.
term::Spinner newSpinner() {
  return term::Spinner({"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"},
                       std::chrono::nanoseconds(std::chrono::seconds(1)) / 12);
}

int Model::sel() const {
  if (cursor < 0 || cursor >= static_cast<int>(view.size())) return -1;
  return view[cursor];
}

std::string Model::selCode() const {
  int i = sel();
  if (i < 0 || i >= static_cast<int>(items.size())) return {};
  return items[i].LCSC;
}

int Model::activeCount() const {
  int n = 0;
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (!isExcluded(i)) ++n;
  return n;
}

// Four cells go to the surroundings: 80 columns leave 76. The lower bounds keep layouts from
// getting zero or negative sizes.
int Model::contentW() const { return std::max(w - 4, 24); }
int Model::contentH() const { return std::max(h - 4, 4); }

// The pointer is borrowed from `srcs`, which keeps ownership; null means no source is chosen.
part::Provider* Model::src() const {
  if (srcIdx < 0 || srcIdx >= static_cast<int>(srcs.size())) return nullptr;
  return srcs[srcIdx].get();
}

std::string Model::srcID() const {
  part::Provider* p = src();
  return p ? p->ID() : std::string();
}

std::string Model::srcLabel() const {
  part::Provider* p = src();
  return p ? p->Label() : std::string("no source");
}

Model New(std::string_view projectPath, std::string_view cplPath, std::string_view sourceName) {
  config::Config cfg = config::Load();
  return New(projectPath, cplPath, sourceName, cfg, source::New(cfg), easyeda::New(cfg));
}

Model New(std::string_view projectPath, std::string_view cplPath, std::string_view sourceName,
          const config::Config& cfg, source::Registry srcs, std::shared_ptr<easyeda::Client> eda) {
  Model m;
  m.srcs = std::move(srcs);
  m.eda = std::move(eda);
  m.cplArg = std::string(cplPath);
  m.load.field.SetValue(projectPath);
  m.load.field.Focus();
  // Needs `srcs` filled, since the choice is an index into it; `srcIdx` must be set before srcID()
  // names it in the message.
  source::Choice choice = source::Start(m.srcs, cfg, sourceName);
  m.srcIdx = choice.Index;
  if (!choice.Unknown.empty()) {
    std::vector<std::string> ids;
    for (const auto& p : m.srcs) ids.push_back(p->ID());
    m.err = base::Sprintf("unknown source %q — using %s (have: %s)", choice.Unknown, m.srcID(), base::Join(ids, ", "));
  }
  return m;
}

// The first failing test decides, so the order is the priority: a wrong footprint hides a stock
// shortage.
itemState stateOf(const Model& m, int i) {
  if (i < 0 || i >= static_cast<int>(m.items.size())) return stateUnassigned;
  if (m.isExcluded(i)) return stateExcluded;
  const kicad::Item& item = m.items[i];
  if (item.LCSC.empty()) return stateUnassigned;
  if (!landFit(m, i).fits) return stateWrongFootprint;
  auto rec = m.asm_.find(item.LCSC);
  // Only a record that says "not found" counts here; having no record yet does not.
  if (rec != m.asm_.end() && !rec->second.Found) return stateNoAsm;
  if (i >= static_cast<int>(m.assigned.size()) || !m.assigned[i]) return stateOK;
  const part::Part& p = *m.assigned[i];
  // The assembly record's stock takes precedence over the part's own.
  int stock = rec != m.asm_.end() ? rec->second.Stock : p.Stock;
  if (stock <= 0) return stateOutOfStock;
  if (stockShort(m, i).isShort) return stateShort;
  std::string partText = !p.Desc.empty() ? p.Desc : !p.MPN.empty() ? p.MPN : "—";
  return valueMatches(item.Value, partText) ? stateOK : stateMismatch;
}

itemCounts counts(const Model& m) {
  itemCounts c;
  for (int i = 0; i < static_cast<int>(m.items.size()); ++i) {
    itemState s = stateOf(m, i);
    // Relies on the order of the enum's values. One item can count in both sums, such as an
    // assigned part that is out of stock.
    if (s >= stateNoAsm && s <= stateOK) ++c.assigned;
    if (s < stateOK) ++c.warnings;
  }
  return c;
}

}  // namespace tui
