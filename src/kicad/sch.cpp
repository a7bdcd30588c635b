#include "kicad/sch.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <map>
#include <cstdlib>
#include <unordered_map>

#include "base/format.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/dnp.hpp"
#include "kicad/kicad.hpp"
#include "kicad/pcb.hpp"

namespace kicad {

bool Symbol::Bommable() const {
  return InBOM && !Ref.empty() && Ref.front() != '#' && !base::ToLower(LibID).starts_with("power:");
}

namespace {

std::string replaceExt(const std::string& path, const std::string& ext, std::string_view with) {
  return path.substr(0, path.size() - ext.size()) + std::string(with);
}

// The folder's root sheet: the one named after its only project file, else the first by name.
base::Result<std::string> rootSheetIn(const std::string& dir) {
  std::vector<std::string> sheets = listEnding(dir, ".kicad_sch");
  if (sheets.empty()) return base::Errorf("no .kicad_sch in %s", base::BaseName(dir));
  if (sheets.size() > 1) {
    std::vector<std::string> projects = listEnding(dir, ".kicad_pro");
    if (projects.size() == 1) {
      std::string want = replaceExt(projects.front(), ".kicad_pro", ".kicad_sch");
      if (std::find(sheets.begin(), sheets.end(), want) != sheets.end()) return base::JoinPath(dir, want);
    }
  }
  return base::JoinPath(dir, sheets.front());
}

// The key a sheet file is remembered by: its real path, so that a file reached through a link or
// a ".." is still read only once and a sheet that includes itself cannot loop.
std::string visitKey(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf)) return buf;
  return base::CleanPath(path);
}

}  // namespace

base::Result<std::string> resolveSch(std::string_view typed) {
  auto expanded = base::ExpandPath(typed);
  if (!expanded) return expanded;
  const std::string& path = *expanded;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return base::Fail("stat " + path + ": " + base::SystemError(errno));
  if (S_ISDIR(st.st_mode)) return rootSheetIn(path);

  std::string ext = base::Extension(path);
  std::string lower = base::ToLower(ext);
  if (lower == ".kicad_sch") return path;
  if (lower == ".kicad_pcb" || lower == ".kicad_pro") {
    std::string sch = replaceExt(path, ext, ".kicad_sch");
    if (!isFile(sch)) return base::Errorf("no .kicad_sch beside %s", base::BaseName(path));
    return sch;
  }
  return base::Errorf("%s is not a kicad schematic", base::BaseName(path));
}

std::string sheetFile(Node sheet) {
  for (Node p : sheet.ChildrenWith("property")) {
    std::string name = base::ToLower(p.Arg(1));
    if (name == "sheetfile" || name == "sheet file") return std::string(p.Arg(2));
  }
  return "";
}

bool instanceRef(Node instances, std::string& ref, int& unit) {
  for (Node project : instances.ChildrenWith("project")) {
    for (Node path : project.ChildrenWith("path")) {
      std::string_view r = path.Child("reference").Arg(1);
      if (r.empty()) continue;
      ref = r;
      unit = truncInt(num(path.Child("unit").Arg(1)));
      return true;
    }
  }
  return false;
}

namespace {

// A footprint identifier without its library: the text after the last colon.
std::string footprintName(std::string_view id) {
  size_t colon = id.rfind(':');
  return std::string(colon == std::string_view::npos ? id : id.substr(colon + 1));
}

// KiCad 6 and 7 number a symbol's fields: 0 to 2 are its reference, value and footprint, and a
// designer's own field of the same name (one schematic keeps distributor numbers in a second
// "Value") has a higher number. Fields without numbers (KiCad 8 and later) are taken as named.
bool isSymbolField(Node property, std::string_view lowerName) {
  Node id = property.Child("id");
  if (!id) return true;
  int want = lowerName == "reference" ? 0 : lowerName == "value" ? 1 : lowerName == "footprint" ? 2 : -1;
  return want < 0 || truncInt(num(id.Arg(1))) == want;
}

}  // namespace

bool parseSymbol(Node node, Symbol& out) {
  Symbol s;
  for (Node child : node.Children()) {
    std::string_view head = child.Head();
    if (head == "lib_id") {
      s.LibID = child.Arg(1);
    } else if (head == "unit") {
      s.Unit = truncInt(num(child.Arg(1)));
    } else if (head == "in_bom") {
      s.InBOM = child.Arg(1) == "yes";
    } else if (head == "on_board") {
      s.OnBoard = child.Arg(1) != "no";
    } else if (head == "dnp") {
      s.DNP = s.DNP || child.Arg(1) == "yes";
    } else if (head == "property") {
      std::string name = base::ToLower(child.Arg(1));
      std::string_view value = child.Arg(2);
      if (!isSymbolField(child, name)) continue;
      if (name == "reference") {
        s.Ref = value;
      } else if (name == "value") {
        s.Value = value;
      } else if (name == "footprint") {
        s.Footprint = footprintName(value);
      } else if ((name.find("lcsc") != std::string::npos || name.find("jlc") != std::string::npos) &&
                 !value.empty()) {
        s.LCSC = value;
      } else if (!dnpField(child.Arg(1), value).empty()) {
        s.DNP = true;
      }
    } else if (head == "instances") {
      std::string ref;
      int unit = 0;
      if (instanceRef(child, ref, unit)) {
        s.Ref = std::move(ref);
        if (unit > 0) s.Unit = unit;
      }
    }
  }
  if (s.Ref.empty()) return false;
  out = std::move(s);
  return true;
}

namespace {

// One (path "…" (reference "…") (unit …)) entry, kept when it names a reference.
void addInstance(Node path, std::vector<SymbolInstance>& out) {
  if (std::string_view r = path.Child("reference").Arg(1); !r.empty())
    out.push_back({std::string(path.Arg(1)), std::string(r), truncInt(num(path.Child("unit").Arg(1))),
                   std::string(path.Child("value").Arg(1)), std::string(path.Child("footprint").Arg(1))});
}

}  // namespace

std::vector<SymbolInstance> instancesOf(Node instances) {
  std::vector<SymbolInstance> out;
  for (Node project : instances.ChildrenWith("project"))
    for (Node path : project.ChildrenWith("path")) addInstance(path, out);
  return out;
}

std::vector<SymbolInstance> symbolInstancesTable(Node table) {
  std::vector<SymbolInstance> out;
  for (Node path : table.ChildrenWith("path")) addInstance(path, out);
  return out;
}

namespace {

// What one sheet file holds, parsed once however often the file is used.
struct SheetFile {
  std::string uuid;
  struct Entry {
    bool isSheet = false;
    std::string sheetName, sheetUUID;  // a sub-sheet
    Symbol symbol;                     // a placed symbol, with the reference of its first instance
    std::string symbolUUID;
    std::vector<SymbolInstance> instances;
  };
  std::vector<Entry> entries;  // file order
  // KiCad 6 keeps the references of the whole hierarchy in the root file, keyed by the sheet path
  // (without the root) and the symbol's uuid: "/sheet-uuid/symbol-uuid".
  std::unordered_map<std::string, SymbolInstance> table;
};

base::Result<SheetFile> parseSheetFile(const std::string& file) {
  auto text = base::ReadFile(file);
  if (!text) return text.error();
  auto tree = parseSexp(*text);
  if (!tree) return base::Wrapf(tree.error(), "parse %s: %w", base::BaseName(file));

  Node root = tree->Root();
  size_t kids = 0;
  Node only;
  for (Node k : root.Children())
    if (++kids == 1) only = k;
  if (kids == 1 && only.Head() == "kicad_sch") root = only;
  if (root.Head() != "kicad_sch") return base::Errorf("%s is not a schematic", base::BaseName(file));

  SheetFile f;
  f.uuid = root.Child("uuid").Arg(1);
  for (Node child : root.Children()) {
    std::string_view head = child.Head();
    SheetFile::Entry e;
    if (head == "sheet") {
      e.isSheet = true;
      e.sheetName = sheetFile(child);
      e.sheetUUID = child.Child("uuid").Arg(1);
      if (e.sheetName.empty()) continue;
    } else if (head == "symbol") {
      if (!parseSymbol(child, e.symbol)) continue;
      e.symbolUUID = child.Child("uuid").Arg(1);
      e.instances = instancesOf(child.Child("instances"));
    } else if (head == "symbol_instances") {
      for (SymbolInstance& in : symbolInstancesTable(child)) f.table.try_emplace(in.Path, std::move(in));
      continue;
    } else {
      continue;
    }
    f.entries.push_back(std::move(e));
  }
  return f;
}

// Walks the sheet hierarchy. Each file is read and parsed once, but a file used by several
// sheets is walked once per use: each use places its own parts, and a symbol's instance list
// says which reference it has under which sheet path. A file that includes itself (directly
// or further down) is not walked again inside itself.
class SheetWalker {
 public:
  explicit SheetWalker(Schematic& out) : out_(out) {}

  base::Status walk(const std::string& file, const std::string& parentPath, std::string_view sheetUUID) {
    std::string key = visitKey(file);
    if (std::find(ancestors_.begin(), ancestors_.end(), key) != ancestors_.end()) return {};
    auto cached = cache_.find(key);
    if (cached == cache_.end()) cached = cache_.emplace(key, parseSheetFile(file)).first;
    if (!cached->second) return cached->second.error();
    const SheetFile& f = *cached->second;

    if (parentPath.empty()) table_ = &f.table;
    std::string path = parentPath + "/" + std::string(parentPath.empty() ? f.uuid : sheetUUID);
    // The same sheet path as KiCad 6 writes it in the root's table: without the root's uuid.
    size_t belowRoot = path.find('/', 1);
    std::string tablePath = belowRoot == std::string::npos ? "" : path.substr(belowRoot);
    std::string dir = base::DirName(file);
    ancestors_.push_back(key);
    for (const auto& e : f.entries) {
      if (!e.isSheet) {
        Symbol s = e.symbol;
        auto own = std::find_if(e.instances.begin(), e.instances.end(),
                                [&](const SymbolInstance& in) { return in.Path == path; });
        const SymbolInstance* in = own != e.instances.end() ? &*own : nullptr;
        if (!in && table_) {
          auto row = table_->find(tablePath + "/" + e.symbolUUID);
          if (row != table_->end()) in = &row->second;
        }
        if (in) {
          s.Ref = in->Ref;
          if (in->Unit > 0) s.Unit = in->Unit;
          // KiCad 6 lets each use of a symbol have its own value and footprint; the symbol's own
          // fields hold them only when the use leaves them blank.
          if (!in->Value.empty()) s.Value = in->Value;
          if (!in->Footprint.empty()) s.Footprint = footprintName(in->Footprint);
        }
        out_.Symbols.push_back(std::move(s));
        continue;
      }
      std::string sub = base::JoinPath(dir, e.sheetName);
      struct stat st {};
      if (::stat(sub.c_str(), &st) != 0 || ++uses_ > kMaxSheetUses) {
        out_.Skipped.push_back(e.sheetName);
        continue;
      }
      out_.Sheets.push_back(e.sheetName);
      // Only plain files are read: a sheet name leading to a device or a pipe would never end.
      if (!S_ISREG(st.st_mode) || !walk(sub, path, e.sheetUUID)) out_.Skipped.push_back(e.sheetName);
    }
    ancestors_.pop_back();
    return {};
  }

 private:
  // Sheets used inside reused sheets multiply; a crafted file could ask for billions of uses.
  static constexpr int kMaxSheetUses = 10000;
  Schematic& out_;
  std::map<std::string, base::Result<SheetFile>> cache_;
  const std::unordered_map<std::string, SymbolInstance>* table_ = nullptr;  // the root file's
  std::vector<std::string> ancestors_;
  int uses_ = 0;
};

}  // namespace

void Schematic::dedupeUnits() {
  std::vector<Symbol> kept;
  std::unordered_map<std::string, size_t> byRef;
  for (Symbol& s : Symbols) {
    auto [it, isNew] = byRef.try_emplace(s.Ref, kept.size());
    if (isNew) {
      kept.push_back(std::move(s));
      continue;
    }
    Symbol& first = kept[it->second];
    if (first.Footprint.empty()) first.Footprint = s.Footprint;
    if (first.Value.empty()) first.Value = s.Value;
  }
  std::stable_sort(kept.begin(), kept.end(), [](const Symbol& a, const Symbol& b) { return refLess(a.Ref, b.Ref); });
  // A value read from an instance table (KiCad 6) may be the one that says "not fitted".
  for (Symbol& s : kept) s.DNP = s.DNP || !dnpValue(s.Value).empty();
  Symbols = std::move(kept);
}

base::Result<Schematic> LoadSchematic(std::string_view path) {
  auto resolved = resolveSch(path);
  if (!resolved) return resolved.error();
  Schematic s;
  s.Path = *resolved;
  if (auto st = SheetWalker(s).walk(s.Path, "", ""); !st) return st.error();
  s.dedupeUnits();
  return s;
}

}  // namespace kicad
