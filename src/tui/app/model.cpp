/*
 * Answers the views' questions about the model and builds its first state. The cursor leads
 * through view to an item index, and srcIdx leads through srcHandle to the active catalog source;
 * an index out of range gives -1, null or an empty string. Verdicts are worked out on request from
 * lines.cpp, using the placement results that reseat last stored.
 */
#include "tui/app/model.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "base/strings.hpp"
#include "tui/app/lines.hpp"

namespace tui {

term::Spinner newSpinner() {
  // The second is converted to nanoseconds before the division, because 1 / 12 in whole seconds
  // would be zero.
  return term::Spinner({"⠋", "⠙", "⠹", "⠸", "⠼", "⠴", "⠦", "⠧", "⠇", "⠏"},
                       std::chrono::nanoseconds(std::chrono::seconds(1)) / 12);
}

// The cursor counts displayed rows: with view {4, 7}, cursor 1 selects item 7.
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

// The lower bounds hold before the first size message too: w = 0 gives 24, not -4.
int Model::contentW() const { return std::max(w - 4, 24); }
int Model::contentH() const { return std::max(h - 4, 4); }

std::shared_ptr<part::Provider> Model::srcHandle() const {
  if (srcIdx < 0 || srcIdx >= static_cast<int>(srcs.size())) return nullptr;
  return srcs[srcIdx];
}

// The temporary handle ends here, but srcs still shares ownership, so the pointer lasts as long as
// that entry does.
part::Provider* Model::src() const { return srcHandle().get(); }

bool Model::srcHasBasic() const {
  part::Provider* p = src();
  return p && p->Caps().BasicFilter;
}

bool Model::srcHasLibrary() const {
  part::Provider* p = src();
  return p && p->Caps().Library;
}

bool Model::offerBasic() {
  if (srcHasBasic()) return true;
  flash = base::Sprintf("%s has no basic library — switch source with o", srcLabel());
  return false;
}

bool Model::cycleSrc() {
  if (srcs.size() < 2) return false;
  // Wraps round: with three sources, index 2 is followed by 0.
  srcIdx = (srcIdx + 1) % static_cast<int>(srcs.size());
  flash = "source → " + srcLabel();
  return true;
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
  Model m = New(projectPath, cplPath, sourceName, cfg, source::New(cfg), easyeda::New(cfg));
  // The program watches the open board on disk; models built for tests run their tasks to the
  // end one after another, and a watch only ends when the board changes or a minute passes.
  m.watch.enabled = true;
  return m;
}

Model New(std::string_view projectPath, std::string_view cplPath, std::string_view sourceName,
          const config::Config& cfg, source::Registry srcs, std::shared_ptr<easyeda::Client> eda) {
  Model m;
  m.srcs = std::move(srcs);
  m.eda = std::move(eda);
  m.cplArg = std::string(cplPath);
  m.load.field.SetValue(projectPath);
  m.load.field.Focus();
  // Reads m.srcs because the parameter has already been moved from.
  source::Choice choice = source::Start(m.srcs, cfg, sourceName);
  m.srcIdx = choice.Index;
  if (!choice.Unknown.empty()) {
    std::vector<std::string> ids;
    for (const auto& p : m.srcs) ids.push_back(p->ID());
    m.err = base::Sprintf("unknown source %q — using %s (have: %s)", choice.Unknown, m.srcID(), base::Join(ids, ", "));
  }
  return m;
}

ItemState stateOf(const Model& m, int i) {
  // lineOf requires an existing item, so other indices must stop here.
  if (i < 0 || i >= static_cast<int>(m.items.size())) return stateUnassigned;
  return verdict::StateOf(lineOf(m, i), boardCount(m));
}

ItemCounts counts(const Model& m) { return verdict::Counts(lines(m), boardCount(m)); }

}  // namespace tui
