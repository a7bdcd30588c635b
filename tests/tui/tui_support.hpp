#pragma once
// Building models and messages for the application's tests, and reading styled frames back.
#include <string>
#include <vector>

#include "config/config.hpp"
#include "easyeda/easyeda.hpp"
#include "source/source.hpp"
#include "text/text.hpp"
#include "tui/app/app.hpp"
#include "tui/components/save.hpp"

namespace tuitest {

// Settings that point every vendor at a closed local port: nothing here may reach the internet.
inline config::Config offlineConfig(std::string defaultSource = "lcsc") {
  config::Config cfg;
  cfg.DefaultSource = std::move(defaultSource);
  cfg.LCSCURL = cfg.JLCPCBURL = cfg.EasyEDAURL = "http://127.0.0.1:9";
  return cfg;
}

inline tui::Model fresh(const std::string& project = "", const std::string& source = "",
                        const config::Config& cfg = offlineConfig()) {
  return tui::New(project, "", source, cfg, source::New(cfg), easyeda::New(cfg));
}

inline tui::Msg key(const std::string& name, const std::string& typed = "") { return term::KeyMsg{name, typed}; }
// A printable key: its name is what it types.
inline tui::Msg typed(const std::string& s) { return term::KeyMsg{s, s}; }
inline tui::Msg size(int w, int h) { return term::SizeMsg{w, h}; }
inline tui::Msg click(int x, int y) {
  return term::MouseMsg{x, y, term::MouseButton::Left, term::MouseAction::Press};
}

// The assembler's library answers for every code with a catalog record, as it would once asked:
// found, with the record's stock and class. Until it answers, a code is still being checked.
inline void assemblerAnswers(tui::Model& m) {
  for (size_t i = 0; i < m.items.size() && i < m.assigned.size(); ++i)
    if (const auto& p = m.assigned[i]; p && !m.items[i].LCSC.empty() && !m.asmRecords.count(m.items[i].LCSC))
      m.asmRecords[m.items[i].LCSC] = verdict::AsmRecord{true, p->Stock, p->Lib, p->MPN};
}

// Gives every coded line item without one a catalog record that matches its value and is in
// stock, as if the catalog had answered.
inline void confirmCodes(tui::Model& m) {
  for (size_t i = 0; i < m.items.size(); ++i) {
    if (m.items[i].LCSC.empty() || m.assigned[i]) continue;
    part::Part p;
    p.Code = m.items[i].LCSC;
    p.Desc = "RES 10kΩ ±1% 0402";
    p.Stock = 1000;
    m.assigned[i] = p;
  }
  assemblerAnswers(m);
}

// A design of n line items, the first `coded` of them with part codes.
inline void loadItems(tui::Model& m, int n, int coded) {
  m.items.clear();
  for (int i = 0; i < n; ++i) {
    kicad::Item it;
    it.Designators = {"R" + std::to_string(i + 1)};
    it.Bases = it.Designators;
    it.Members = {kicad::FootprintKey(it.Designators[0])};
    it.Value = "10k";
    it.Footprint = "R_0402";
    it.Quantity = 1;
    if (i < coded) it.LCSC = "C" + std::to_string(25744 + i);
    m.items.push_back(it);
  }
  m.assigned.assign(n, std::nullopt);
  m.excluded.assign(n, false);
  tui::markSaved(m);  // as the board holds them
  m.name = "demo";
  m.pcbPath = "/boards/demo.kicad_pcb";
  m.view.clear();
  for (int i = 0; i < n; ++i) m.view.push_back(i);
}

inline std::vector<std::string> rows(const text::Block& b) {
  std::vector<std::string> out;
  for (const text::Line& l : b) out.push_back(l.Plain());
  return out;
}

// The style of the cell at column `col`, or nullopt past the end of the line.
inline std::optional<text::Style> styleAt(const text::Line& line, int col) {
  int x = 0;
  for (const text::Span& s : line.Spans()) {
    std::optional<text::Style> found;
    text::ForEachCluster(s.Text, [&](const text::Cluster& c) {
      if (col >= x && col < x + c.Width) {
        found = s.Style;
        return false;
      }
      x += c.Width;
      return true;
    });
    if (found) return found;
  }
  return std::nullopt;
}

// Cell column of the first occurrence of `needle` in the line's plain text, or -1.
inline int columnOf(const text::Line& line, const std::string& needle) {
  std::string plain = line.Plain();
  size_t at = plain.find(needle);
  if (at == std::string::npos) return -1;
  return text::Width(std::string_view(plain).substr(0, at));
}

}  // namespace tuitest
