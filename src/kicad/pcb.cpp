#include "kicad/pcb.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <future>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <type_traits>
#include <unordered_map>

#include "base/format.hpp"
#include "base/mappedfile.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/dnp.hpp"
#include "kicad/seating.hpp"
#include "kicad/sexp.hpp"

namespace kicad {

namespace {

// Plain decimals such as -12.7 or 0.25 are nearly every number in a board. With at most 15
// significant digits and 22 decimals, the digits and the power of ten are both exact doubles, so
// one division gives the correctly rounded value; anything else takes the general route.
std::optional<double> simpleDecimal(std::string_view t) {
  static constexpr double pow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                     1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  size_t i = 0;
  bool negative = !t.empty() && t[0] == '-';
  if (negative) ++i;
  uint64_t digits = 0;
  int count = 0, decimals = 0;
  bool point = false, any = false;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      any = true;
      if (digits == 0 && c == '0' && !point) continue;  // leading zeros add nothing
      digits = digits * 10 + static_cast<uint64_t>(c - '0');
      if (++count > 15) return std::nullopt;
      if (point) ++decimals;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (!any || decimals > 22) return std::nullopt;
  double v = static_cast<double>(digits) / pow10[decimals];
  return negative ? -v : v;
}

}  // namespace

double num(std::string_view text) {
  text = base::TrimSpace(text);
  if (auto v = simpleDecimal(text)) return *v;
  // from_chars takes no leading plus; a sign after it ("+-1") is not a number.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) return 0;
  }
  double v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return 0;
  // "nan" and "inf" parse, but are no length or angle: they would poison every sum and
  // conversion downstream.
  return std::isfinite(v) ? v : 0;
}

namespace {

// A designator as natural order sees it: the letters before its first ASCII digit, the number
// after (0 when the rest is not a plain integer), and the whole text between equal ones.
struct refKey {
  std::string_view prefix;
  unsigned long long number = 0;
  std::string_view whole;
  auto operator<=>(const refKey&) const = default;
};

refKey refKeyOf(std::string_view ref) {
  size_t i = 0;
  while (i < ref.size() && !(ref[i] >= '0' && ref[i] <= '9')) ++i;
  std::string_view rest = ref.substr(i);
  unsigned long long n = 0;
  auto [p, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n);
  if (ec != std::errc() || p != rest.data() + rest.size()) n = 0;
  return {ref.substr(0, i), n, ref};
}

}  // namespace

std::optional<int> plainInt(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty() || !(text.front() >= '0' && text.front() <= '9')) return std::nullopt;
  long long v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return std::nullopt;
  if (negative) v = -v;
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(v);
}

std::string_view refPrefix(std::string_view ref) { return refKeyOf(ref).prefix; }

bool refLess(std::string_view a, std::string_view b) { return refKeyOf(a) < refKeyOf(b); }

void sortRefs(std::vector<std::string>& refs) {
  auto less = [](const std::string& a, const std::string& b) { return refLess(a, b); };
  if (!std::is_sorted(refs.begin(), refs.end(), less)) std::stable_sort(refs.begin(), refs.end(), less);
}

base::Result<std::string> resolvePCB(std::string_view typed) {
  auto expanded = base::ExpandPath(typed);
  if (!expanded) return expanded;
  const std::string& path = *expanded;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return base::Fail("stat " + path + ": " + base::SystemError(errno));
  if (S_ISDIR(st.st_mode)) {
    std::vector<std::string> boards, projects;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(path, ec)) {
      std::string name = e.path().filename().string();
      if (name.ends_with(".kicad_pro")) projects.push_back(name.substr(0, name.size() - 3) + "pcb");
      // KiCad's autosave copy and editor leftovers are never the board the user means, and a
      // save into one would be lost.
      if (name.ends_with(".kicad_pcb") && !name.starts_with("_autosave-") && !name.starts_with("~"))
        boards.push_back(name);
    }
    if (ec) return base::Fail("open " + path + ": " + base::SystemError(ec.value()));
    if (boards.empty()) return base::Errorf("no .kicad_pcb in %s", base::BaseName(path));
    std::sort(boards.begin(), boards.end());
    std::sort(projects.begin(), projects.end());
    // The board of the folder's project first, then the one named like the folder, else the first.
    projects.push_back(base::BaseName(path) + ".kicad_pcb");
    for (const std::string& wanted : projects)
      if (std::binary_search(boards.begin(), boards.end(), wanted)) return base::JoinPath(path, wanted);
    return base::JoinPath(path, boards.front());
  }
  std::string ext = base::Extension(path);
  if (ext == ".kicad_pro" || ext == ".kicad_sch") {
    std::string board = path.substr(0, path.size() - ext.size()) + ".kicad_pcb";
    if (::stat(board.c_str(), &st) == 0) return board;
    return base::Errorf("no matching .kicad_pcb next to %s", base::BaseName(path));
  }
  return path;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Reader {
  std::string_view source;  // the board's source, to tell a quoted name from a number
  Project p;
  // The board's net table as far as this reader met it; a pad that names its net by number alone
  // is resolved against the whole table once every reader is done (pendingNet).
  std::unordered_map<long long, std::string> netNames;
  struct pendingNet {
    size_t component, land;
    long long id;
  };
  std::vector<pendingNet> pending;
  std::vector<pendingNet> pendingHere;  // of the footprint being read

  // KiCad 6 writes the plot setting as true/false, KiCad 8 as yes/no.
  void placeOrigin(Node setup) {
    Point aux;
    bool hasAux = point(setup, "aux_axis_origin", aux);
    std::string_view use = setup.Child("pcbplotparams").Child("useauxorigin").Arg(1);
    if (hasAux && (use == "yes" || use == "true")) p.PlaceOrigin = {aux, true};
  }

  static bool point(Node item, std::string_view head, Point& out) {
    Node n = item.Child(head);
    if (!n) return false;
    out = {num(n.Arg(1)), num(n.Arg(2))};
    return true;
  }

  void circle(Point c, double r) {
    Point prev{c.X + r, c.Y};
    for (int i = 1; i <= 48; ++i) {
      double t = i * 2 * kPi / 48;
      Point next{c.X + r * std::cos(t), c.Y + r * std::sin(t)};
      p.Outline.push_back({prev, next, 0});
      prev = next;
    }
  }

  // An arc whose circle cannot be found is drawn as its two chords.
  void chords(Point s, Point m, Point e) {
    p.Outline.push_back({s, m, 0});
    p.Outline.push_back({m, e, 0});
  }

  void arc(Point s, Point m, Point e) {
    double d = 2 * (s.X * (m.Y - e.Y) + m.X * (e.Y - s.Y) + e.X * (s.Y - m.Y));
    if (std::abs(d) < 1e-9) return chords(s, m, e);
    double s1 = s.X * s.X + s.Y * s.Y, s2 = m.X * m.X + m.Y * m.Y, s3 = e.X * e.X + e.Y * e.Y;
    double cx = (s1 * (m.Y - e.Y) + s2 * (e.Y - s.Y) + s3 * (s.Y - m.Y)) / d;
    double cy = (s1 * (e.X - m.X) + s2 * (s.X - e.X) + s3 * (m.X - s.X)) / d;
    double r = std::hypot(s.X - cx, s.Y - cy);
    double a0 = std::atan2(s.Y - cy, s.X - cx);
    double am = std::atan2(m.Y - cy, m.X - cx);
    double a1 = std::atan2(e.Y - cy, e.X - cx);
    auto wrap = [](double a) {
      a = std::fmod(a, 2 * kPi);
      if (a < 0) a += 2 * kPi;
      return a >= 2 * kPi ? 0.0 : a;
    };
    if (wrap(am - a0) < wrap(a1 - a0)) {
      if (a1 <= a0) a1 += 2 * kPi;
    } else {
      if (a1 >= a0) a1 -= 2 * kPi;
    }
    double sweep = a1 - a0;
    // Points far beyond any board overflow the centre.
    if (!std::isfinite(sweep) || !std::isfinite(r)) return chords(s, m, e);
    int n = static_cast<int>(std::floor(std::abs(sweep) / (kPi / 24))) + 2;
    Point prev = s;
    for (int j = 1; j <= n; ++j) {
      double t = a0 + sweep * j / n;
      Point next{cx + r * std::cos(t), cy + r * std::sin(t)};
      p.Outline.push_back({prev, next, 0});
      prev = next;
    }
  }

  void outline(Node item, std::string_view head) {
    if (item.Child("layer").Arg(1) != "Edge.Cuts") return;
    Point a, b, c;
    if (head == "gr_line") {
      if (point(item, "start", a) && point(item, "end", b)) p.Outline.push_back({a, b, 0});
    } else if (head == "gr_rect") {
      if (!point(item, "start", a) || !point(item, "end", b)) return;
      Point tr{b.X, a.Y}, bl{a.X, b.Y};
      p.Outline.push_back({a, tr, 0});
      p.Outline.push_back({tr, b, 0});
      p.Outline.push_back({b, bl, 0});
      p.Outline.push_back({bl, a, 0});
    } else if (head == "gr_circle") {
      if (point(item, "center", a) && point(item, "end", b)) circle(a, std::hypot(b.X - a.X, b.Y - a.Y));
    } else if (head == "gr_arc") {
      if (point(item, "start", a) && point(item, "mid", b) && point(item, "end", c)) arc(a, b, c);
    } else if (head == "gr_poly") {
      polygon(item.Child("pts"));
    }
  }

  // A closed polygon: its corners in order, joined back to the first. KiCad 7 and later may
  // write a rounded side as an (arc ...) among the corners, running from its start to its end.
  void polygon(Node pts) {
    Point first, prev, a, b, c;
    bool any = false;
    auto corner = [&](Point q) {
      if (!any) first = q;
      else if (q != prev) p.Outline.push_back({prev, q, 0});
      any = true;
      prev = q;
    };
    for (Node k : pts.Children()) {
      std::string_view h = k.Head();
      if (h == "xy") {
        corner({num(k.Arg(1)), num(k.Arg(2))});
      } else if (h == "arc" && point(k, "start", a) && point(k, "mid", b) && point(k, "end", c)) {
        corner(a);
        arc(a, b, c);
        prev = c;
      }
    }
    if (any && prev != first) p.Outline.push_back({prev, first, 0});
  }

  // A pad's net: (net 3 "GND"), or the number alone to be looked up in the board's net table
  // (left pending); KiCad 10 writes the name alone, quoted: (net "GND").
  std::string padNet(Node net, const Component& comp) {
    if (std::string_view name = net.Arg(2); !name.empty()) return std::string(name);
    Node first;  // the element after the head
    int seen = 0;
    for (Node k : net.Children())
      if (seen++ == 1) first = k;
    if (first && !first.IsList() && first.Start() < source.size() && source[first.Start()] == '"') return std::string(first.Atom());
    double id = num(net.Arg(1));
    if (std::abs(id) < 9e18) pendingHere.push_back({p.Components.size(), comp.Lands.size(), static_cast<long long>(id)});
    return {};
  }

  void net(Node n) {
    std::string_view name = n.Arg(2);
    double id = num(n.Arg(1));
    if (!name.empty() && std::isfinite(id) && std::abs(id) < 9e18) netNames[static_cast<long long>(id)] = name;
  }

  Land pad(Node n, Component& comp) {
    Land l;
    l.Name = n.Arg(1);
    l.Hole = n.Arg(2).find("thru_hole") != std::string_view::npos;
    l.NPTH = n.Arg(2) == "np_thru_hole";
    std::string_view shape = n.Arg(3);
    l.Round = shape.starts_with("circle") || shape.starts_with("oval");
    double angle = 0;
    bool haveAt = false, haveSize = false, haveNet = false;
    for (Node k : n.Children()) {
      if (!k.IsList()) continue;
      std::string_view h = k.Head();
      if (h == "at" && !haveAt) {
        haveAt = true;
        l.X = num(k.Arg(1));
        l.Y = num(k.Arg(2));
        angle = num(k.Arg(3));
      } else if (h == "size" && !haveSize) {
        haveSize = true;
        l.W = num(k.Arg(1));
        l.H = num(k.Arg(2));
      } else if (h == "net" && !haveNet) {
        haveNet = true;
        l.Net = padNet(k, comp);
      } else if (h == "property") {
        l.Fiducial = l.Fiducial || k.Arg(1).starts_with("pad_prop_fiducial");
      }
    }
    double a = std::fmod(std::abs(angle), 180.0);
    if (a > 45 && a < 135) std::swap(l.W, l.H);
    l.First = l.Name == "1" || l.Name == "A1";
    if (!l.Net.empty() && std::find(comp.Nets.begin(), comp.Nets.end(), l.Net) == comp.Nets.end())
      comp.Nets.push_back(l.Net);
    return l;
  }

  void footprint(Node fp) {
    pendingHere.clear();
    Component c;
    bool linked = false;
    bool netTie = false;
    std::string dnpFieldReason;
    std::string_view id = fp.Arg(1);
    if (size_t colon = id.rfind(':'); colon != std::string_view::npos) {
      c.FootprintLib = id.substr(0, colon);
      c.Footprint = id.substr(colon + 1);
    } else {
      c.Footprint = id;
    }
    // One allocation for the pads rather than one per doubling: parts run to hundreds of pins.
    size_t pads = 0;
    for (Node k : fp.Children()) pads += k.IsList() && k.Head() == "pad";
    c.Lands.reserve(pads);
    for (Node k : fp.Children()) {
      if (!k.IsList()) continue;
      std::string_view h = k.Head();
      if (h == "at") {
        c.X = num(k.Arg(1));
        c.Y = num(k.Arg(2));
        c.Rot = num(k.Arg(3));
      } else if (h == "layer") {
        if (k.Arg(1).starts_with("B.")) c.Layer = "bottom";
      } else if (h == "attr") {
        bool first = true;
        for (Node w : k.Children()) {
          if (first) { first = false; continue; }
          if (w.IsList()) continue;
          if (w.Atom() == "dnp") c.DNP = true;
          else if (w.Atom() == "exclude_from_bom") c.ExcludeBOM = true;
          else if (w.Atom() == "exclude_from_pos_files") c.ExcludePos = true;
          else if (w.Atom() == "board_only") c.BoardOnly = true;
        }
      } else if (h == "property") {
        std::string name = base::ToLower(k.Arg(1));
        std::string_view value = k.Arg(2);
        c.BareOwnProperties += isBareOwnProperty(k);
        if (name == "reference") {
          c.Ref = value;
        } else if (name == "value") {
          c.Value = value;
        } else if (name.find("lcsc") != std::string::npos || name.find("jlc") != std::string::npos) {
          if (!value.empty()) c.LCSC = value;
        } else if (name == "taldrun_rot") {
          if (auto v = plainInt(base::TrimSpace(value))) {
            c.RotOverride = *v;
            c.HasRotOverride = true;
          }
        } else if (name == kPartOffsetProperty) {
          c.PartOffset = ParsePartOffset(value);
        } else if (std::string why = dnpField(k.Arg(1), value); !why.empty() && dnpFieldReason.empty()) {
          dnpFieldReason = std::move(why);
        }
      } else if (h == "pad") {
        c.Lands.push_back(pad(k, c));
      } else if (h == "path") {
        linked = true;
      } else if (h == "net_tie_pad_groups") {
        netTie = true;
      }
    }
    TextEntries text = textEntries(fp);
    if (text.Reference) c.Ref = text.Reference.Arg(2);
    if (text.Value) c.Value = text.Value.Arg(2);
    if (c.Ref.empty()) return;
    // KiCad 6 and 7 footprints keep bare properties, hidden; the board's version is read on
    // another thread and settles the rest after the merge.
    if (text.Reference) c.BareOwnProperties = 0;
    c.ID = footprintID(fp);
    // A footprint placed on the board alone (a logo, KiCad's "REF**") has no symbol to link to.
    if (!linked) c.BoardOnly = true;
    c.DNPReason = c.DNP ? std::string(dnpAttributeReason) : !dnpFieldReason.empty() ? dnpFieldReason : dnpValue(c.Value);
    c.DNP = !c.DNPReason.empty();
    c.NothingToPlace = nothingToPlace(c, netTie);
    if (!c.Lands.empty()) {
      double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
      for (const Land& l : c.Lands) {
        x0 = std::min(x0, l.X - l.W / 2);
        x1 = std::max(x1, l.X + l.W / 2);
        y0 = std::min(y0, l.Y - l.H / 2);
        y1 = std::max(y1, l.Y + l.H / 2);
      }
      c.BodyW = x1 - x0;
      c.BodyH = y1 - y0;
    }
    p.Components.push_back(std::move(c));
    pending.insert(pending.end(), pendingHere.begin(), pendingHere.end());
  }

  // Tracks are the bulk of a board: one pass over each segment's children, and the layer's list
  // found without building a string.
  void segment(Node n) {
    Node start, end, layer;
    for (Node k : n.Children()) {
      std::string_view h = k.Head();
      if (h == "start" && !start) start = k;
      else if (h == "end" && !end) end = k;
      else if (h == "layer" && !layer) layer = k;
    }
    if (!start || !end) return;
    std::string_view name = layer.Arg(1);
    auto it = p.tracks.find(name);
    if (it == p.tracks.end()) it = p.tracks.emplace(std::string(name), std::vector<Segment>{}).first;
    it->second.push_back({{num(start.Arg(1)), num(start.Arg(2))}, {num(end.Arg(1)), num(end.Arg(2))}, 0});
  }
};

// The top-level lists the board model is built from.
bool boardUses(std::string_view head) {
  static constexpr std::string_view used[] = {"version", "net",     "footprint", "module", "via",
                                              "segment", "setup",   "layers",    "gr_line", "gr_rect",
                                              "gr_circle", "gr_arc", "gr_poly"};
  for (std::string_view u : used)
    if (head == u) return true;
  return false;
}

// Inside those, the lists no reader of the board looks at: a footprint's drawing and 3D model,
// the font and stroke of every text and line, custom pad shapes, and the settings of pads and
// footprints that say nothing of where a part goes or what it is. They are most of a footprint's
// bytes, so the tree is built without their elements.
bool boardUsesInside(std::string_view head) {
  static constexpr std::string_view unused[] = {  // in byte order, for the binary search
      "chamfer",          "chamfer_ratio",        "clearance",          "descr",
      "die_length",       "drill",                "effects",            "embedded_fonts",
      "fp_arc",           "fp_circle",            "fp_curve",           "fp_line",
      "fp_poly",          "fp_rect",              "fp_text_box",        "group",
      "keep_end_layers",  "layers",               "model",              "options",
      "pinfunction",      "pintype",              "primitives",         "private_layers",
      "rect_delta",       "remove_unused_layers", "roundrect_rratio",   "sheetfile",
      "sheetname",        "solder_mask_margin",   "solder_paste_margin", "solder_paste_margin_ratio",
      "stroke",           "tags",                 "teardrops",          "thermal_bridge_angle",
      "thermal_gap",      "thermal_width",        "zone",               "zone_connect"};
  static_assert(std::is_sorted(std::begin(unused), std::end(unused)));
  return !std::binary_search(std::begin(unused), std::end(unused), head);
}

}  // namespace

std::string_view footprintID(Node footprint) {
  std::string_view tstamp;
  for (Node k : footprint.Children()) {
    std::string_view h = k.Head();
    if (h == "uuid") return k.Arg(1);
    if (h == "tstamp" && tstamp.empty()) tstamp = k.Arg(1);
  }
  return tstamp;
}

bool fieldForm(int version, Node footprint) {
  return version > 0 ? version >= kFieldFormVersion : !textEntries(footprint).Reference;
}

bool isBareOwnProperty(Node property) {
  if (property.Head() != "property") return false;
  std::string_view name = property.Arg(1);
  if (name != "LCSC" && name != "taldrun_rot" && name != kPartOffsetProperty) return false;
  size_t n = 0;
  for (Node k : property.Children()) {
    (void)k;
    ++n;
  }
  return n == 3;
}

TextEntries textEntries(Node footprint) {
  TextEntries t;
  if (footprint.Head() != "footprint") return t;
  for (Node k : footprint.Children()) {
    if (k.Head() != "fp_text") continue;
    std::string_view kind = k.Arg(1);
    if (kind == "reference" && !t.Reference) t.Reference = k;
    else if (kind == "value" && !t.Value) t.Value = k;
  }
  return t;
}

namespace {

// The board's top-level elements, in file order, across the trees of its parse.
class boardElements {
 public:
  explicit boardElements(const std::vector<Tree>& trees) : trees_(trees) {
    for (const Tree& t : trees) ends_.push_back((ends_.empty() ? 0 : ends_.back()) + t.TopLevelSize());
  }
  size_t size() const { return ends_.empty() ? 0 : ends_.back(); }
  Tree::TopLevelEntry operator[](size_t i) const {
    size_t k = 0;
    while (i >= ends_[k]) ++k;
    return trees_[k].TopLevel(k == 0 ? i : i - ends_[k - 1]);
  }

 private:
  const std::vector<Tree>& trees_;
  std::vector<size_t> ends_;  // of each tree's elements
};

// Reads the top-level elements [from, to) of a board into `r`.
void readElements(Reader& r, const boardElements& elements, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    Node n = elements[i].node;
    if (!n.IsList()) continue;
    std::string_view h = n.Head();
    if (h == "footprint" || h == "module") {
      r.footprint(n);
    } else if (h == "version") {
      r.p.Version = plainInt(n.Arg(1)).value_or(0);
    } else if (h == "net") {
      r.net(n);
    } else if (h == "via") {
      if (Point at; Reader::point(n, "at", at)) r.p.vias.push_back(at);
    } else if (h == "segment") {
      r.segment(n);
    } else if (h == "setup") {
      r.placeOrigin(n);
    } else if (h == "layers") {
      for (Node l : n.Children())
        if (l.Arg(1).ends_with(".Cu")) ++r.p.Layers;
    } else if (h == "gr_line" || h == "gr_rect" || h == "gr_circle" || h == "gr_arc" || h == "gr_poly") {
      r.outline(n, h);
    }
  }
}


// Pads that named their net by number alone, named from the whole net table now; their
// footprints' nets are taken again in pad order, as reading them in one go would have.
void resolvePendingNets(Reader& r) {
  std::vector<size_t> touched;
  for (const Reader::pendingNet& n : r.pending) {
    auto it = r.netNames.find(n.id);
    if (it == r.netNames.end()) continue;
    r.p.Components[n.component].Lands[n.land].Net = it->second;
    touched.push_back(n.component);
  }
  for (size_t i : touched) {
    Component& c = r.p.Components[i];
    c.Nets.clear();
    for (const Land& l : c.Lands)
      if (!l.Net.empty() && std::find(c.Nets.begin(), c.Nets.end(), l.Net) == c.Nets.end()) c.Nets.push_back(l.Net);
  }
}

// The runs read in turn, as one reader that read them all: the first, with the others added in
// file order (room for everything made first, so each list grows once). In two halves that touch
// different lists, so that two threads may take one each: the drawing (outline, vias, tracks), the
// bulk of the copying, and the parts, with pending nets named.
void mergeDrawing(std::vector<Reader>& runs) {
  Project& p = runs.front().p;
  size_t outline = 0, vias = 0;
  std::map<std::string, size_t, std::less<>> segments;
  for (const Reader& run : runs) {
    outline += run.p.Outline.size();
    vias += run.p.vias.size();
    for (const auto& [layer, segs] : run.p.tracks) segments[layer] += segs.size();
  }
  p.Outline.reserve(outline);
  p.vias.reserve(vias);
  for (const auto& [layer, n] : segments) p.tracks[layer].reserve(n);
  for (size_t k = 1; k < runs.size(); ++k) {
    Project& q = runs[k].p;
    p.Outline.insert(p.Outline.end(), q.Outline.begin(), q.Outline.end());
    p.vias.insert(p.vias.end(), q.vias.begin(), q.vias.end());
    for (auto& [layer, segs] : q.tracks) {
      std::vector<Segment>& mine = p.tracks[layer];
      mine.insert(mine.end(), segs.begin(), segs.end());
      std::vector<Segment>().swap(segs);
    }
  }
}

void mergeParts(std::vector<Reader>& runs) {
  Reader& r = runs.front();
  Project& p = r.p;
  size_t components = 0;
  for (const Reader& run : runs) components += run.p.Components.size();
  p.Components.reserve(components);
  for (size_t k = 1; k < runs.size(); ++k) {
    Reader& later = runs[k];
    Project& q = later.p;
    for (Reader::pendingNet& n : later.pending) {
      n.component += p.Components.size();
      r.pending.push_back(n);
    }
    for (auto& [id, name] : later.netNames) r.netNames[id] = std::move(name);
    p.Components.insert(p.Components.end(), std::make_move_iterator(q.Components.begin()),
                        std::make_move_iterator(q.Components.end()));
    p.Layers += q.Layers;
    if (q.Version > 0) p.Version = q.Version;
    if (q.PlaceOrigin.Aux) p.PlaceOrigin = q.PlaceOrigin;
  }
  resolvePendingNets(r);
}

// A footprint's place among those sharing its identity (the uuid, else the designator), in file order.
void numberSharedIdentities(std::vector<Component>& components) {
  std::unordered_map<std::string_view, int> byID, byRef;
  for (Component& c : components) c.Nth = (c.ID.empty() ? byRef[c.Ref] : byID[c.ID])++;
}

// Natural designator order, equal designators in file order: each designator is split once, not
// at every comparison, and each component moved once.
void sortByRef(std::vector<Component>& components) {
  std::vector<std::pair<refKey, size_t>> order;
  order.reserve(components.size());
  for (size_t i = 0; i < components.size(); ++i) order.emplace_back(refKeyOf(components[i].Ref), i);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Component> sorted;
  sorted.reserve(components.size());
  for (const auto& [key, i] : order) sorted.push_back(std::move(components[i]));
  components = std::move(sorted);
}

// Where to cut `elements` into `parts` runs of about equal reading work: the bytes of the lists
// read in full (a skipped one, kept without children, costs next to nothing). parts + 1 bounds.
std::vector<size_t> workBounds(const boardElements& elements, size_t parts) {
  auto work = [](const Tree::TopLevelEntry& e) { return e.elements ? e.end - e.start : 0; };
  size_t total = 0;
  for (size_t i = 0; i < elements.size(); ++i) total += work(elements[i]);
  std::vector<size_t> bounds{0};
  size_t done = 0;
  for (size_t i = 0; i < elements.size() && bounds.size() < parts; ++i) {
    done += work(elements[i]);
    if (done * parts >= total * bounds.size()) bounds.push_back(i + 1);
  }
  bounds.push_back(elements.size());
  return bounds;
}

// Runs of elements read by two threads, each taking the next run when done with its last: a
// board's footprints, the bulk of the reading, come together in its first part.
constexpr size_t kReadRuns = 16;

}  // namespace

base::Result<Project> parseProject(std::string_view text, const std::string& path, const base::MappedFile* mapped) {
  auto trees = parseSexpHalves(text, boardUses, boardUsesInside);
  if (!trees) return base::Wrapf(trees.error(), "parse pcb: %s: %w", base::BaseName(path));
  boardElements elements(*trees);
  // Zone fills are often a third of a board's bytes, and were only checked for balance.
  if (mapped)
    for (size_t i = 0; i < elements.size(); ++i)
      if (Tree::TopLevelEntry e = elements[i]; !e.elements) mapped->Forget(text.substr(e.start, e.end - e.start));
  // A text worth parsing in halves is worth reading on two threads.
  const bool twoThreads = trees->size() == 2;
  std::vector<size_t> bounds = workBounds(elements, twoThreads ? kReadRuns : 1);
  std::vector<Reader> runs(bounds.size() - 1);
  for (Reader& run : runs) run.source = text;
  std::atomic<size_t> next{0};
  auto readRuns = [&] {
    for (size_t k; (k = next++) < runs.size();)
      readElements(runs[k], elements, bounds[k], bounds[k + 1]);
  };
  if (twoThreads) {
    auto helper = std::async(std::launch::async, readRuns);
    readRuns();
    helper.get();
  } else {
    readRuns();
  }
  // The tree is done with: its records go before the merge makes room for the model.
  trees->clear();
  Project& p = runs.front().p;
  auto drawing = twoThreads ? std::async(std::launch::async, [&runs] { mergeDrawing(runs); }) : std::future<void>();
  if (!twoThreads) mergeDrawing(runs);
  mergeParts(runs);
  numberSharedIdentities(p.Components);
  if (p.Version > 0 && p.Version < kFieldFormVersion)
    for (Component& c : p.Components) c.BareOwnProperties = 0;
  sortByRef(p.Components);
  if (drawing.valid()) drawing.get();
  if (p.Components.empty()) return base::Errorf("no components found in %s", base::BaseName(path));

  std::string base = base::BaseName(path);
  constexpr std::string_view ending = ".kicad_pcb";
  p.Name = base.size() > ending.size() && base.ends_with(ending) ? base.substr(0, base.size() - ending.size()) : base;
  p.PCBPath = path;

  const double inf = std::numeric_limits<double>::infinity();
  Point lo{inf, inf}, hi{-inf, -inf};
  auto widen = [](Point& a, Point& b, Point q) {
    a = {std::min(a.X, q.X), std::min(a.Y, q.Y)};
    b = {std::max(b.X, q.X), std::max(b.Y, q.Y)};
  };
  for (const Segment& s : p.Outline) widen(lo, hi, s.A), widen(lo, hi, s.B);
  if (!p.Outline.empty()) {
    p.BoardW = hi.X - lo.X;
    p.BoardH = hi.Y - lo.Y;
  }
  for (const Component& c : p.Components) widen(lo, hi, {c.X, c.Y});
  for (const auto& [layer, segs] : p.tracks)
    for (const Segment& s : segs) widen(lo, hi, s.A), widen(lo, hi, s.B);
  if (lo.X == inf) lo = hi = {0, 0};
  p.Min = lo;
  p.Max = hi;
  return std::move(p);
}

base::Result<Project> LoadProject(std::string_view path) {
  auto resolved = resolvePCB(path);
  if (!resolved) return base::Fail(resolved.error());
  auto file = base::MappedFile::Open(*resolved);
  if (!file) return base::Fail(file.error());
  // The stamp hashes every byte: on a large board that is worth a thread beside the parse.
  auto stamp = std::async(std::launch::async, [&] { return StampOf(*resolved, file->Text()); });
  auto p = parseProject(file->Text(), *resolved, &*file);
  FileStamp read = stamp.get();
  // What was read of a file cut short under the mapping is not the board, whatever it parsed as.
  if (!file->Intact()) return base::Errorf("read %s: the file was cut short while it was read; open it again", *resolved);
  if (p) p->Stamp = read;
  return p;
}

NetNumbers numberNets(const std::vector<Component>& components) {
  NetNumbers n;
  std::unordered_map<std::string_view, uint32_t> seen;
  for (const Component& c : components)
    for (const std::string& name : c.Nets) {
      auto [it, added] = seen.try_emplace(name, static_cast<uint32_t>(n.names.size()));
      if (added) n.names.push_back(name);
      n.of.push_back(it->second);
    }
  return n;
}

std::vector<Net> Project::Nets() const {
  // Each net counted first, so that its list of designators is made once at its size: a large
  // board's ground net runs to thousands.
  NetNumbers numbered = numberNets(Components);
  std::vector<size_t> refs(numbered.names.size());
  for (uint32_t id : numbered.of) ++refs[id];
  std::vector<Net> nets(refs.size());
  for (size_t i = 0; i < nets.size(); ++i) {
    nets[i].Name = numbered.names[i];
    nets[i].Refs.reserve(refs[i]);
  }
  auto next = numbered.of.begin();
  for (const Component& c : Components)
    for (size_t k = 0; k < c.Nets.size(); ++k) nets[*next++].Refs.push_back(c.Ref);
  for (Net& n : nets) sortRefs(n.Refs);
  std::stable_sort(nets.begin(), nets.end(), [](const Net& a, const Net& b) {
    if (a.Refs.size() != b.Refs.size()) return a.Refs.size() > b.Refs.size();
    return base::LessFold(a.Name, b.Name);
  });
  return nets;
}

namespace {

// The board drawing of a project, its tracks copied or moved as `Tracks` is a const or a plain
// reference to the project's.
template <class Tracks>
kicad::Board boardOf(const Project& p, Tracks& tracks) {
  kicad::Board b;
  b.Outline = p.Outline;
  b.Min = p.Min;
  b.Max = p.Max;
  for (auto& [layer, segs] : tracks) {
    GerberLayer g;
    g.File = layer;
    g.Role = "copper";
    g.Function = layer.starts_with("F.") ? "Top" : layer.starts_with("B.") ? "Bottom" : "Inner";
    if constexpr (std::is_const_v<Tracks>) g.Segments = segs;
    else g.Segments = std::move(segs);
    b.Layers.push_back(std::move(g));
  }
  if (!p.vias.empty()) {
    GerberLayer g;
    g.File = "vias";
    g.Role = "via";
    for (Point v : p.vias) g.Pads.push_back({v, 0.4, 0.4, true});
    b.Layers.push_back(std::move(g));
  }
  return b;
}

}  // namespace

kicad::Board Project::Board() const& { return boardOf(*this, tracks); }

kicad::Board Project::Board() && {
  kicad::Board b = boardOf(*this, tracks);
  tracks.clear();
  return b;
}

}  // namespace kicad
