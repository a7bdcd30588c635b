#include "kicad/write.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>

#include "base/format.hpp"
#include "base/leftovers.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "base/uuid.hpp"
#include "kicad/pcb.hpp"
#include "kicad/seating.hpp"

namespace kicad {

namespace {

constexpr std::string_view kExcludeBOM = "exclude_from_bom";
constexpr std::string_view kExcludePos = "exclude_from_pos_files";
constexpr std::string_view kRotProp = "taldrun_rot";
constexpr std::string_view kTempPrefix = ".taldrun-";
constexpr std::string_view kTempSuffix = ".tmp";

bool equalFold(std::string_view a, std::string_view b) {
  return a.size() == b.size() && base::ToLower(a) == base::ToLower(b);
}

// Child number k of a list, or an absent node.
Node kid(Node list, size_t k) {
  for (Node c : list.Children())
    if (k-- == 0) return c;
  return {};
}

bool hasAtLeast(Node list, size_t n) { return n == 0 || kid(list, n - 1); }

template <class Map>
bool anyIdentified(const Map& m) {
  return std::any_of(m.begin(), m.end(), [](const auto& e) { return e.first.Identified(); });
}

// Every edit lies inside a footprint, so only footprints are parsed element by element; other
// top-level lists (zones, drawings: half of a board) are only checked for balance, as in loading.
bool footprintList(std::string_view head) { return head == "footprint" || head == "module"; }

size_t childCount(Node list) {
  auto kids = list.Children();
  return static_cast<size_t>(std::distance(kids.begin(), kids.end()));
}

bool isPartCodeName(std::string_view name) {
  return base::ContainsFold(name, "lcsc") || base::ContainsFold(name, "jlc");
}

// The first property named exactly `name` with a value element.
Node ownProp(Node footprint, std::string_view name) {
  for (Node p : footprint.Children())
    if (p.Head() == "property" && p.Arg(1) == name && hasAtLeast(p, 3)) return p;
  return {};
}

// The line break the file uses at `pos`: CR LF when the line holding it ends so, else LF.
std::string_view lineBreakAt(std::string_view text, size_t pos) {
  size_t nl = text.find('\n', pos);
  return nl != std::string_view::npos && nl > 0 && text[nl - 1] == '\r' ? "\r\n" : "\n";
}

// The blanks that start the line holding `pos`.
std::string_view indentOf(std::string_view text, size_t pos) {
  size_t line = pos == 0 ? std::string_view::npos : text.rfind('\n', pos - 1);
  line = line == std::string_view::npos ? 0 : line + 1;
  size_t end = line;
  while (end < text.size() && (text[end] == ' ' || text[end] == '\t')) ++end;
  return text.substr(line, end - line);
}

// A new line right after `anchor` holding `element`, indented by `indent`, with the line break the
// file uses there (so a file with CR LF line ends keeps them on every line).
edit lineAfter(std::string_view text, Node anchor, std::string_view indent, std::string_view element) {
  size_t at = anchor.End();
  std::string line(lineBreakAt(text, at));
  line += indent;
  line += element;
  return {at, at, std::move(line)};
}

// A new line right after `anchor`, indented like the anchor's own line.
edit lineAfterLike(std::string_view text, Node anchor, std::string_view element) {
  return lineAfter(text, anchor, indentOf(text, anchor.Start()), element);
}

std::string propertyText(std::string_view name, std::string_view value) {
  return "(property " + quoteAtom(name) + " " + quoteAtom(value) + ")";
}

// A footprint written by KiCad 6 or 7: its designator is in a text entry, and its properties are
// bare name-value pairs kept sorted by name.
bool olderForm(Node footprint) { return static_cast<bool>(textEntries(footprint).Reference); }

// Where KiCad 6 and 7 would put a new property: after the last one whose name sorts before it
// (KiCad sorts them by name, byte by byte), else just before the first one, else after the
// footprint's heading entries (placement, description, tags).
Node sortedPropertySlot(Node footprint, std::string_view name) {
  Node prev, beforeFirst, lastSmaller, heading;
  bool seen = false;
  for (Node k : footprint.Children()) {
    std::string_view h = k.Head();
    if (h == "property") {
      if (!seen) beforeFirst = prev;
      seen = true;
      if (k.Arg(1) < name) lastSmaller = k;
    } else if (h == "layer" || h == "tedit" || h == "tstamp" || h == "uuid" || h == "at" || h == "descr" ||
               h == "tags") {
      heading = k;
    }
    prev = k;
  }
  if (lastSmaller) return lastSmaller;
  return seen ? beforeFirst : heading;
}

// Where KiCad 8 and later put a user field added to a footprint: after its last field (the
// filters of its symbol, written after the fields, do not count).
Node lastField(Node footprint) {
  Node last;
  for (Node k : footprint.Children())
    if (k.Head() == "property" && k.Arg(1) != "ki_fp_filters") last = k;
  return last;
}

// A new property in the form the footprint's KiCad version writes: a hidden field after the last
// field in KiCad 8 and later, indented like it; in KiCad 6 and 7 a bare pair in its sorted place,
// indented like its neighbours. Absent when there is nowhere to put it.
std::optional<edit> newProperty(std::string_view text, Node footprint, bool fields, std::string_view name,
                                std::string_view value) {
  if (fields) {
    Node last = lastField(footprint);
    if (!last) return std::nullopt;
    std::string_view indent = indentOf(text, last.Start());
    return lineAfter(text, last, indent, hiddenField(text, footprint, indent, name, value));
  }
  Node slot = sortedPropertySlot(footprint, name);
  if (!slot) return std::nullopt;
  return lineAfterLike(text, slot, propertyText(name, value));
}

// The angle of a field added to the footprint. A hidden field's angle shows nowhere, and KiCad's
// own differ between versions and between fields made before or after a footprint was turned or
// flipped; so the footprint's other hidden fields at its anchor give it, spelled as they spell it.
// Without one: the footprint's angle on the top, turned a half turn on the bottom (where KiCad
// sees the footprint mirrored), in (-180, 180] as KiCad spells a placement.
std::string fieldAngle(Node footprint, bool bottom) {
  for (Node k : footprint.Children()) {
    if (k.Head() != "property" || k.Child("hide").Arg(1) != "yes") continue;
    Node at = k.Child("at");
    if (num(at.Arg(1)) == 0 && num(at.Arg(2)) == 0 && !at.Arg(3).empty()) return std::string(at.Arg(3));
  }
  std::string_view own = footprint.Child("at").Arg(3);
  if (!bottom) return own.empty() ? "0" : std::string(own);
  double a = -std::remainder(-(num(own) + 180.0), 360.0);  // (-180, 180]
  if (a == 0) a = 0;                                        // no "-0"
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, a).ptr);
}

// A field of the footprint written out in full (more than its name and value), whose layout a
// new field copies; absent when it has none.
Node fullField(Node footprint) {
  for (Node k : footprint.Children())
    if (k.Head() == "property" && hasAtLeast(k, 4)) return k;
  return {};
}

// Removes an element with the blanks that indent it and the line break before them, so the
// neighbouring lines stay as they were.
edit removeLine(std::string_view text, Node element) {
  size_t at = element.Start();
  while (at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\t')) --at;
  if (at > 0 && text[at - 1] == '\n') {
    --at;
    if (at > 0 && text[at - 1] == '\r') --at;
  }
  return {at, element.End(), ""};
}

edit replaceValue(Node prop, std::string_view value) {
  Node v = kid(prop, 2);
  return {v.Start(), v.End(), quoteAtom(value)};
}

// The permission bits deny the user writing (checked on the bits, since the superuser's access()
// would allow it): the rename would replace a file its owner protected.
bool readOnly(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  if (::geteuid() == st.st_uid) return (st.st_mode & S_IWUSR) == 0;
  bool member = ::getegid() == st.st_gid;
  if (!member) {
    int n = ::getgroups(0, nullptr);
    std::vector<gid_t> groups(n > 0 ? static_cast<size_t>(n) : 0);
    if (n > 0 && ::getgroups(n, groups.data()) == n)
      member = std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
  }
  return (st.st_mode & (member ? S_IWGRP : S_IWOTH)) == 0;
}

}  // namespace

std::string hiddenField(std::string_view text, Node footprint, std::string_view indent, std::string_view name,
                        std::string_view value) {
  // KiCad styles a field it adds from the board's defaults for the fab layer: 1 mm text, 0.15 mm
  // strokes, not kept upright (so "unlocked"); a bottom footprint's is on B.Fab, mirrored.
  const bool bottom = footprint.Child("layer").Arg(1).starts_with("B.");
  std::vector<std::string> font = {"(size 1 1)", "(thickness 0.15)"};
  std::vector<std::string> parts = {"(at 0 0 " + fieldAngle(footprint, bottom) + ")", "(unlocked yes)",
                                    std::string("(layer \"") + (bottom ? "B" : "F") + ".Fab\")", "(hide yes)",
                                    "(uuid \"" + base::NewUUID() + "\")"};
  std::string head = "(property " + quoteAtom(name) + " " + quoteAtom(value);
  Node like = fullField(footprint);
  std::string_view shape = like ? text.substr(like.Start(), like.End() - like.Start()) : "\n";
  if (shape.find('\n') == std::string_view::npos) {
    std::string out = head;
    for (const std::string& p : parts) out += " " + p;
    out += " (effects (font " + font[0] + " " + font[1] + ")";
    if (bottom) out += " (justify mirror)";
    return out + "))";
  }
  // One element a line, each level one step deeper; the step is the one the fields already use.
  std::string_view step = "\t";
  if (like) {
    Node inner = kid(like, 3);
    std::string_view own = indentOf(text, like.Start()), deeper = indentOf(text, inner.Start());
    if (deeper.size() > own.size() && deeper.starts_with(own)) step = deeper.substr(own.size());
  }
  std::string_view nl = lineBreakAt(text, like ? like.Start() : 0);
  auto at = [&](int depth) {
    std::string pad(nl);
    pad += indent;
    for (int i = 0; i < depth; ++i) pad += step;
    return pad;
  };
  std::string out = head;
  for (const std::string& p : parts) out += at(1) + p;
  out += at(1) + "(effects" + at(2) + "(font" + at(3) + font[0] + at(3) + font[1] + at(2) + ")";
  if (bottom) out += at(2) + "(justify mirror)";
  return out + at(1) + ")" + at(0) + ")";
}

std::string quoteAtom(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";  // KiCad's own form; a raw line break would read as a string left open
      continue;
    }
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string_view propValue(Node footprint, std::string_view name) {
  for (Node p : footprint.Children())
    if (p.Head() == "property" && hasAtLeast(p, 3) && equalFold(p.Arg(1), name)) return p.Arg(2);
  return {};
}

Node lcscProp(Node footprint) {
  Node first, lastFilled;
  for (Node p : footprint.Children()) {
    if (p.Head() != "property" || !hasAtLeast(p, 3) || !isPartCodeName(p.Arg(1))) continue;
    if (!first) first = p;
    if (!p.Arg(2).empty()) lastFilled = p;
  }
  return lastFilled ? lastFilled : first;
}

std::optional<edit> attrEdit(std::string_view text, Node footprint, bool exclude) {
  // KiCad 6 and 7 write the attributes after the footprint's properties and path, just before its
  // text entries, and the two exclusion words in the order "exclude_from_pos_files
  // exclude_from_bom", after the mounting type and before the later flags.
  const bool older = olderForm(footprint);
  Node attr = footprint.Child("attr");
  if (!attr) {
    if (!exclude) return std::nullopt;
    if (older) {
      Node before;
      for (Node k : footprint.Children()) {
        if (k.Head() == "fp_text") break;
        before = k;
      }
      return lineAfterLike(text, before, "(attr " + std::string(kExcludePos) + " " + std::string(kExcludeBOM) + ")");
    }
    Node layer = footprint.Child("layer");
    if (!layer) return std::nullopt;
    return lineAfter(text, layer, "\t\t", "(attr " + std::string(kExcludeBOM) + " " + std::string(kExcludePos) + ")");
  }
  // Elements other than the two exclusion words are kept exactly as written.
  std::vector<std::string_view> words;
  bool hasBOM = false, hasPos = false, head = true;
  for (Node w : attr.Children()) {
    if (head) {
      head = false;
      continue;
    }
    bool isWord = !w.IsList();
    if (isWord && w.Atom() == kExcludeBOM) hasBOM = true;
    if (isWord && w.Atom() == kExcludePos) hasPos = true;
    words.push_back(text.substr(w.Start(), w.End() - w.Start()));
  }
  auto exclusionWord = [](std::string_view w) { return w == kExcludeBOM || w == kExcludePos; };
  if (exclude) {
    if (hasBOM && hasPos) return std::nullopt;
    if (older) {
      std::erase_if(words, exclusionWord);
      auto later = std::find_if(words.begin(), words.end(),
                                [](std::string_view w) { return w == "allow_missing_courtyard" || w == "dnp"; });
      words.insert(later, {kExcludePos, kExcludeBOM});
    } else {
      if (!hasBOM) words.push_back(kExcludeBOM);
      if (!hasPos) words.push_back(kExcludePos);
    }
  } else {
    if (!hasBOM && !hasPos) return std::nullopt;
    std::erase_if(words, exclusionWord);
    // KiCad 6 and 7 leave out an attribute list with nothing in it.
    if (older && words.empty()) return removeLine(text, attr);
  }
  std::string out = "(attr";
  for (std::string_view w : words) {
    out += ' ';
    out += w;
  }
  out += ')';
  return edit{attr.Start(), attr.End(), std::move(out)};
}

std::string_view footprintRef(Node footprint) {
  if (Node entry = textEntries(footprint).Reference) return entry.Arg(2);
  return propValue(footprint, "reference");
}

base::Result<std::string> applyEdits(std::string_view text, std::vector<edit> edits, size_t topLevel) {
  // One forward pass instead of splicing edit by edit: boards are large. At one offset an
  // insertion goes before a replacement starting there, which is what applying the edits from
  // the end of the file backwards (replacements first) gives.
  std::stable_sort(edits.begin(), edits.end(),
                   [](const edit& a, const edit& b) { return a.at != b.at ? a.at < b.at : a.end < b.end; });
  std::string out;
  size_t extra = 0;
  for (const edit& e : edits) extra += e.text.size();
  out.reserve(text.size() + extra);
  size_t cursor = 0;
  for (const edit& e : edits) {
    if (e.at < cursor || e.end < e.at || e.end > text.size())
      return base::Errorf("edit would corrupt the pcb, aborting: overlapping edits at byte %d", e.at);
    out.append(text.substr(cursor, e.at - cursor));
    out += e.text;
    cursor = e.end;
  }
  out.append(text.substr(cursor));
  auto check = parseSexp(out, footprintList);
  if (!check) return base::Wrapf(check.error(), "edit would corrupt the pcb, aborting: %w");
  // An edit that swallowed the end of its footprint can still leave balanced text behind.
  if (size_t now = childCount(check->Root()); now != topLevel)
    return base::Errorf("edit would corrupt the pcb, aborting: %d top-level elements instead of %d", now, topLevel);
  return out;
}

base::Result<WriteResult> WriteBack(const std::string& boardPath, const CodeMap& codes,
                                    const ExclusionMap& exclusions, const RotationMap& rotations,
                                    const FileStamp& expected, const OffsetMap& offsets, bool hideBare) {
  auto text = base::ReadFile(boardPath);
  if (!text) return text.error();
  FileStamp read = StampOf(boardPath, *text);
  if (expected.Size >= 0 && read.Hash != expected.Hash) return base::Fail(std::string(kChangedMeanwhile));
  auto tree = parseSexp(*text, [](std::string_view head) { return footprintList(head) || head == "version"; });
  if (!tree) return base::Wrapf(tree.error(), "parse pcb: %s: %w", base::BaseName(boardPath));
  int version = 0;
  if (Node v = tree->Root().Child("version")) version = plainInt(v.Arg(1)).value_or(0);

  // Choices follow footprints by identity, so a footprint re-annotated since they were made still
  // gets its own. Only keys made by designator alone (by hand, or for footprints without an
  // identity) find theirs by designator.
  const bool byDesignator = !anyIdentified(codes) && !anyIdentified(exclusions) && !anyIdentified(rotations) &&
                            !anyIdentified(offsets);
  WriteResult res;
  res.Board = read;
  std::vector<edit> edits;
  std::map<std::string, int> uses, idUses;
  for (Node fp : tree->Root().Children()) {
    if (!footprintList(fp.Head())) continue;
    std::string designator(footprintRef(fp));
    if (designator.empty()) continue;
    std::string id(footprintID(fp));
    FootprintKey ref = !id.empty() && !byDesignator ? FootprintKey{id, designator, idUses[id]++}
                                                    : FootprintKey{designator, uses[designator]++};
    const bool fields = fieldForm(version, fp);
    const bool hiding = hideBare && fields;
    // Bare properties already rewritten whole (or removed) by a choice, by where they start.
    std::set<size_t> rewritten;
    auto setValue = [&](Node prop, std::string_view value) {
      if (hiding && isBareOwnProperty(prop)) {
        rewritten.insert(prop.Start());
        ++res.Hidden;
        edits.push_back({prop.Start(), prop.End(), hiddenField(*text, fp, indentOf(*text, prop.Start()), prop.Arg(1), value)});
        return;
      }
      edits.push_back(replaceValue(prop, value));
    };

    if (auto c = codes.find(ref); c != codes.end() && c->second.empty()) {
      bool cleared = false;
      for (Node p : fp.Children())
        if (p.Head() == "property" && hasAtLeast(p, 3) && isPartCodeName(p.Arg(1)) && !p.Arg(2).empty()) {
          setValue(p, "");
          cleared = true;
        }
      res.CodesCleared += cleared ? 1 : 0;
    } else if (c != codes.end()) {
      const std::string& code = c->second;
      if (Node prop = lcscProp(fp)) {
        if (prop.Arg(2) != code) {
          setValue(prop, code);
          ++res.CodesUpdated;
        }
      } else if (auto e = newProperty(*text, fp, fields, "LCSC", code)) {
        edits.push_back(std::move(*e));
        ++res.CodesInserted;
      }
    }

    if (auto x = exclusions.find(ref); x != exclusions.end()) {
      if (auto e = attrEdit(*text, fp, x->second)) {
        edits.push_back(std::move(*e));
        ++(x->second ? res.Excluded : res.Included);
      }
    }

    // A property of the program's own: set to `want`, or removed when there is none.
    auto ownEdit = [&](std::string_view name, const std::optional<std::string>& want, int& set, int& cleared) {
      Node prop = ownProp(fp, name);
      if (want) {
        if (!prop) {
          if (auto e = newProperty(*text, fp, fields, name, *want)) {
            edits.push_back(std::move(*e));
            ++set;
          }
        } else if (prop.Arg(2) != *want) {
          setValue(prop, *want);
          ++set;
        }
      } else if (prop) {
        rewritten.insert(prop.Start());
        edits.push_back(removeLine(*text, prop));
        ++cleared;
      }
    };
    if (auto r = rotations.find(ref); r != rotations.end())
      ownEdit(kRotProp, r->second ? std::optional(std::to_string(*r->second)) : std::nullopt, res.RotSet,
              res.RotCleared);
    if (auto o = offsets.find(ref); o != offsets.end())
      ownEdit(kPartOffsetProperty, o->second ? std::optional(FormatPartOffset(*o->second)) : std::nullopt,
              res.OffsetSet, res.OffsetCleared);

    if (!hiding) continue;
    for (Node p : fp.Children()) {
      if (!isBareOwnProperty(p) || rewritten.contains(p.Start())) continue;
      edits.push_back({p.Start(), p.End(), hiddenField(*text, fp, indentOf(*text, p.Start()), p.Arg(1), p.Arg(2))});
      ++res.Hidden;
    }
  }
  if (edits.empty()) return res;
  if (readOnly(boardPath)) return base::Fail("board is read-only");

  auto edited = applyEdits(*text, std::move(edits), childCount(tree->Root()));
  if (!edited) return edited.error();
  if (auto st = WriteFileAtomic(boardPath, *edited); !st) return st.error();
  res.Board = StampOf(boardPath, *edited);
  return res;
}

namespace {

// 0, or the errno of the failed write.
int writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

void ClearLeftovers(const std::string& dir) { base::RemoveLeftovers(dir, kTempPrefix, kTempSuffix); }

base::Status WriteFileAtomic(const std::string& path, std::string_view bytes) {
  // Renaming over a symbolic link would replace the link itself with a plain file.
  std::string target = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real) == nullptr)
      return base::Errorf("resolve %s: %s", path, base::SystemError(errno));
    target = real;
  }
  std::string dir = base::DirName(target);
  // A save killed half-way leaves its temporary file; the next one clears those of dead runs.
  ClearLeftovers(dir);
  std::string tmp = base::OwnedPattern(dir, kTempPrefix, kTempSuffix);
  int fd = ::mkostemps(tmp.data(), static_cast<int>(kTempSuffix.size()), O_CLOEXEC);
  if (fd < 0) return base::Errorf("createtemp %s: %s", base::JoinPath(dir, ".taldrun-*.tmp"), base::SystemError(errno));

  auto fail = [&](std::string_view op, int err) {
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    return base::Errorf("%s %s: %s", op, tmp, base::SystemError(err));
  };
  if (int err = writeAll(fd, bytes)) return fail("write", err);
  // The new content must be on disk before the rename makes it the board.
  if (::fsync(fd) != 0) return fail("sync", errno);
  if (::stat(target.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) != 0) return fail("chmod", errno);
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("close", errno);
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return base::Errorf("rename %s %s: %s", tmp, target, base::SystemError(err));
  }
  // The rename is only durable once the folder's entry for it is.
  base::SyncFolder(dir);
  return {};
}

}  // namespace kicad
