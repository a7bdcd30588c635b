/*
 * Writes each record to a stream through a PrintTo overload in the record's own namespace. Larger
 * records reuse the overloads of their parts: a line prints its spans, a span its style, a style
 * its colours, and a segment its two end points. The functions only read the record and append
 * text without a line break, so they can be nested. A change to an inner format therefore also
 * shows in the records built on it.
 */
#pragma once
// How the program's records read in a failed assertion: by their fields, not as raw bytes.
// GoogleTest finds these by argument-dependent lookup, so a test that compares one of these
// records includes this header.
#include <ostream>

#include "base/error.hpp"
#include "export/rotation.hpp"
#include "kicad/landfit.hpp"
#include "kicad/pcb.hpp"
#include "kicad/write.hpp"
#include "part/part.hpp"
#include "taxonomy/taxonomy.hpp"
#include "term/events.hpp"
#include "term/spinner.hpp"
#include "text/line.hpp"
#include "text/style.hpp"
#include "verdict/preflight.hpp"

namespace base {
inline void PrintTo(const Error& e, std::ostream* os) { *os << "error \"" << e.Message() << '"'; }
}  // namespace base

namespace exporter {
inline void PrintTo(const RotationFix& f, std::ostream* os) {
  *os << f.Designator << " (" << f.Footprint << ") " << f.From << "° → " << f.To << "°"
      << (f.Manual ? " manual" : "");
}
}  // namespace exporter

namespace kicad {
inline void PrintTo(const WriteResult& r, std::ostream* os) {
  *os << "codes updated " << r.CodesUpdated << ", inserted " << r.CodesInserted << "; excluded " << r.Excluded
      << ", included " << r.Included << "; rotations set " << r.RotSet << ", cleared " << r.RotCleared;
}
inline void PrintTo(const Point& p, std::ostream* os) { *os << '(' << p.X << ", " << p.Y << ')'; }
inline void PrintTo(const Segment& s, std::ostream* os) {
  PrintTo(s.A, os);
  *os << "–";
  PrintTo(s.B, os);
  *os << " width " << s.Width;
}
// The reason is joined on only when the fit failed, so a Reason left in a fitting record does not
// appear.
inline void PrintTo(const Fit& f, std::ostream* os) { *os << (f.Fits ? "fits" : "does not fit: " + f.Reason); }
}  // namespace kicad

namespace part {
inline void PrintTo(const Price& p, std::ostream* os) { *os << "from " << p.Ladder << " at $" << p.USD; }
inline void PrintTo(const Param& p, std::ostream* os) { *os << p.Name << '=' << p.Value; }
// Prices are only counted and Lib is shown as its number, so two parts that differ in one price
// alone print alike.
inline void PrintTo(const Part& p, std::ostream* os) {
  *os << p.Source << ' ' << p.Code << " (" << p.MPN << ", " << p.Brand << ", " << p.Package << ") stock " << p.Stock
      << ", min buy " << p.MinBuy << ", " << p.Prices.size() << " price breaks, library " << static_cast<int>(p.Lib)
      << ", \"" << p.Desc << '"';
}
}  // namespace part

namespace taxonomy {
inline void PrintTo(const Cat& c, std::ostream* os) { *os << c.Parent << " › " << c.Leaf; }
}  // namespace taxonomy

namespace term {
// Text is left out when empty: a typed a reads key a "a", while ctrl+c without text reads key
// ctrl+c.
inline void PrintTo(const KeyMsg& k, std::ostream* os) {
  *os << "key " << k.Name << (k.Text.empty() ? "" : " \"" + k.Text + '"');
}
inline void PrintTo(const MouseMsg& m, std::ostream* os) {
  *os << "mouse at " << m.X << ',' << m.Y << " button " << static_cast<int>(m.Button) << " action "
      << static_cast<int>(m.Action) << (m.Alt ? " alt" : "") << (m.Ctrl ? " ctrl" : "") << (m.Shift ? " shift" : "");
}
inline void PrintTo(const SizeMsg& s, std::ostream* os) { *os << "size " << s.Width << "×" << s.Height; }
inline void PrintTo(const PasteMsg& p, std::ostream* os) { *os << "paste \"" << p.Text << '"'; }
inline void PrintTo(const TaskErrorMsg& e, std::ostream* os) { *os << "task error \"" << e.Message << '"'; }
inline void PrintTo(const SpinnerTickMsg& t, std::ostream* os) { *os << "spinner tick " << t.ID << '/' << t.Tag; }
}  // namespace term

namespace text {
inline void PrintTo(const RGB& c, std::ostream* os) {
  static const char* hex = "0123456789abcdef";
  *os << '#';
  // Each byte gives two digits, high half first: 167 is 10 * 16 + 7, so it prints as a7. A leading
  // zero stays, as in 05 for 5.
  for (std::uint8_t v : {c.R, c.G, c.B}) *os << hex[v >> 4] << hex[v & 15];
}
inline void PrintTo(const Style& s, std::ostream* os) {
  *os << "fg ";
  // An unset colour prints as default, which keeps it apart from a black that was set, printed as
  // #000000.
  if (s.Fg) {
    PrintTo(*s.Fg, os);
  } else {
    *os << "default";
  }
  *os << " bg ";
  if (s.Bg) {
    PrintTo(*s.Bg, os);
  } else {
    *os << "default";
  }
  *os << (s.Bold ? " bold" : "") << (s.Underline ? " underline" : "") << (s.Italic ? " italic" : "")
      << (s.Reverse ? " reverse" : "");
}
inline void PrintTo(const Span& s, std::ostream* os) {
  *os << '"' << s.Text << "\" in ";
  PrintTo(s.Style, os);
}
inline void PrintTo(const Line& l, std::ostream* os) {
  for (size_t i = 0; i < l.Spans().size(); ++i) {
    // The separator shows where one span ends, so lines with the same text but different splits
    // read differently. A line without spans prints nothing.
    if (i > 0) *os << " + ";
    PrintTo(l.Spans()[i], os);
  }
}
}  // namespace text

namespace verdict {
// Kinds other than Passed and Failed all read as note.
inline void PrintTo(const CheckLine& c, std::ostream* os) {
  *os << (c.Kind == CheckKind::Passed ? "passed " : c.Kind == CheckKind::Failed ? "failed " : "note ") << c.Text;
}
}  // namespace verdict
