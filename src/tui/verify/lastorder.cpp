// Orders written earlier beside the design and the BOM inside them. The BOM entry of a zip is
// streamed into a temporary csv with a hard size limit, so a hostile or broken archive can
// neither fill the memory nor leave files behind.
#include "tui/verify/lastorder.hpp"

#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

#include "base/format.hpp"
#include "base/leftovers.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "kicad/bom.hpp"
#include "tui/verify/verify.hpp"

namespace tui {

namespace {

// One deleter serves both handle types. zip_discard closes the archive without writing anything
// back, which suits archives opened for reading.
struct zipCloser {
  void operator()(zip_t* z) const { zip_discard(z); }
  void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using zipArchive = std::unique_ptr<zip_t, zipCloser>;
using zipEntryFile = std::unique_ptr<zip_file_t, zipCloser>;

// A temporary file removed when it goes out of scope, whatever happened meanwhile.
class tempFile {
 public:
  tempFile() = default;
  // Two copies would close the same descriptor and remove the same file twice.
  tempFile(const tempFile&) = delete;
  tempFile& operator=(const tempFile&) = delete;
  // path_ is set after the file exists, so a failed create leaves nothing to close or remove.
  ~tempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  base::Status create(std::string_view prefix, std::string_view suffix) {
    // A comparison killed half-way leaves its copy; the next one clears those of dead runs.
    std::string dir = base::TempDir();
    base::RemoveLeftovers(dir, prefix, suffix);
    std::string pattern = base::OwnedPattern(dir, prefix, suffix);
    // mkstemps fills in the placeholder within pattern itself, so the real name is known after
    // this call. It needs the suffix length to find the placeholder in front of ".csv".
    fd_ = ::mkstemps(pattern.data(), static_cast<int>(suffix.size()));
    if (fd_ < 0) return base::Errorf("temporary file: %s", base::SystemError(errno));
    path_ = pattern;
    return {};
  }
  // write may take fewer bytes than offered: if 40000 of 65536 go out, the loop moves on and
  // offers the other 25536. An interrupted call is repeated.
  base::Status write(const char* data, size_t n) {
    while (n > 0) {
      ssize_t w = ::write(fd_, data, n);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return base::Errorf("write %s: %s", path_, base::SystemError(errno));
      data += w;
      n -= static_cast<size_t>(w);
    }
    return {};
  }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

std::string zipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  // Copied before zip_error_fini, which frees the text.
  std::string text = base::ToLower(zip_error_strerror(&err));
  zip_error_fini(&err);
  return text;
}

base::Result<zipArchive> openZip(const std::string& path) {
  int code = 0;
  zipArchive z(zip_open(path.c_str(), ZIP_RDONLY, &code));
  if (!z) return base::Errorf("open %s: %s", base::BaseName(path), zipErrorText(code));
  return z;
}

// The index of the BOM entry, or -1.
zip_int64_t bomIndex(zip_t* z) {
  // An exact bom.csv ends the search at once, wherever it stands; otherwise the first csv with
  // "bom" in its name is kept. For out/my_bom.csv followed by out/BOM.csv the answer is 1.
  zip_int64_t n = zip_get_num_entries(z, 0);
  zip_int64_t candidate = -1;
  for (zip_int64_t i = 0; i < n; ++i) {
    const char* raw = zip_get_name(z, static_cast<zip_uint64_t>(i), 0);
    // A string_view must not be built from a null pointer.
    if (raw == nullptr) continue;
    std::string_view name(raw);
    if (name.ends_with('/')) continue;
    // Judged by the last path component, so bom/parts.csv does not count for its folder's name.
    std::string base = base::ToLower(name.substr(name.find_last_of('/') == std::string_view::npos
                                                    ? 0
                                                    : name.find_last_of('/') + 1));
    if (base == "bom.csv") return i;
    if (candidate < 0 && base.ends_with(".csv") && base.find("bom") != std::string::npos) candidate = i;
  }
  return candidate;
}

std::string tooLarge() {
  return base::Sprintf("the bom csv inside that zip is larger than %d MiB", static_cast<int>(maxOrderBOMBytes >> 20));
}

// Streams the entry into `out`, refusing it as soon as it claims or inflates past the limit.
base::Status copyEntry(zip_t* z, zip_int64_t index, tempFile& out) {
  zip_stat_t st;
  zip_stat_init(&st);
  // The recorded size allows an early refusal, but it may be absent or too low, so the loop below
  // counts as well.
  if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE) != 0 &&
      st.size > static_cast<zip_uint64_t>(maxOrderBOMBytes))
    return base::Error(tooLarge());
  zipEntryFile f(zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0));
  if (!f) return base::Errorf("read the bom csv inside that zip: %s", base::ToLower(zip_strerror(z)));
  std::vector<char> buf(1 << 16);
  // Bytes really inflated, whatever the archive recorded.
  long long total = 0;
  for (;;) {
    zip_int64_t got = zip_fread(f.get(), buf.data(), buf.size());
    if (got < 0)
      return base::Errorf("read the bom csv inside that zip: %s", base::ToLower(zip_file_strerror(f.get())));
    if (got == 0) return {};
    total += got;
    // Checked before the write, so the temporary file itself stays within the limit.
    if (total > maxOrderBOMBytes) return base::Error(tooLarge());
    if (auto st = out.write(buf.data(), static_cast<size_t>(got)); !st) return st;
  }
}

// ext has to be lower case, since just the path's side is lowered.
bool hasExtension(std::string_view path, std::string_view ext) {
  return base::ToLower(base::Extension(base::BaseName(path))) == ext;
}

const char* const monthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Taking the focus away lets the keys that follow work as commands of the view.
void putPath(textfield& f, const std::string& path) {
  f.SetValue(path);
  f.Blur();
}

}  // namespace

std::optional<std::string> zipBOM(const std::string& zipPath) {
  auto z = openZip(zipPath);
  if (!z) return std::nullopt;
  zip_int64_t i = bomIndex(z->get());
  if (i < 0) return std::nullopt;
  // Copied out, because the name belongs to the archive, which closes on return.
  return std::string(zip_get_name(z->get(), static_cast<zip_uint64_t>(i), 0));
}

bool hasBOM(const std::string& zipPath) { return zipBOM(zipPath).has_value(); }

base::Result<std::vector<kicad::Item>> importOrderBOM(const std::string& path) {
  // Anything but a zip goes to ImportBOM with the path as given.
  if (!hasExtension(path, ".zip")) return kicad::ImportBOM(path);
  // libzip takes a path literally, so it is expanded first.
  auto expanded = base::ExpandPath(path);
  if (!expanded) return expanded.error();
  auto z = openZip(*expanded);
  if (!z) return z.error();
  zip_int64_t i = bomIndex(z->get());
  if (i < 0) return base::Error("no bom csv inside that zip");
  tempFile tmp;
  if (auto st = tmp.create("taldrun-order-", ".csv"); !st) return st.error();
  if (auto st = copyEntry(z->get(), i, tmp); !st) return st.error();
  // The bytes were written unbuffered, so they can be read by name while tmp is still open. The
  // file goes when tmp leaves scope, after the rows have been built.
  return kicad::ImportBOM(tmp.path());
}

std::vector<orderFile> orderZips(const std::string& source) {
  if (source.empty()) return {};
  std::string folder = base::DirName(source);
  std::vector<orderFile> found;
  std::error_code ec;
  // With ec given, a folder that cannot be opened yields no entries instead of an exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    // The match is case-sensitive: board-order-2.zip passes, Board-ORDER.zip does not.
    if (fnmatch("*order*.zip", name.c_str(), 0) != 0) continue;
    struct stat st {};
    std::string path = base::JoinPath(folder, name);
    // lstat does not follow links, so a symbolic link fails the regular-file test.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    found.push_back({path, static_cast<long long>(st.st_mtime)});
  }
  std::stable_sort(found.begin(), found.end(), [](const orderFile& a, const orderFile& b) { return a.When > b.When; });
  // Cutting before the archives are opened bounds the work to the newest eight. If three of those
  // hold no BOM, five are returned and older zips are not tried in their place.
  if (static_cast<int>(found.size()) > orderLimit) found.resize(orderLimit);
  std::erase_if(found, [](const orderFile& o) { return !hasBOM(o.Path); });
  return found;
}

std::optional<orderFile> lastOrder(const std::string& source) {
  std::vector<orderFile> all = orderZips(source);
  if (all.empty()) return std::nullopt;
  return all.front();
}

std::string orderTime(const orderFile& o) {
  std::time_t t = static_cast<std::time_t>(o.When);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm_mon counts from 0, as the table does.
  return base::Sprintf("%d %s %02d:%02d", tm.tm_mday, monthNames[tm.tm_mon % 12], tm.tm_hour, tm.tm_min);
}

void openVerify(Model& m) {
  m.mode = modeDiff;
  m.diff.orders = orderZips(m.sourcePath());
  // Fills an empty field and leaves a path already there alone, so coming back to the view keeps
  // it.
  if (m.diff.field.runes.empty() && !m.diff.orders.empty()) m.diff.field.SetValue(m.diff.orders.front().Path);
  m.diff.field.Blur();
}

// Scans the folder again, so i counts in the list as it is now.
Cmd pickOrder(Model& m, int i) {
  m.diff.orders = orderZips(m.sourcePath());
  if (m.diff.orders.empty()) {
    m.diff.err = "no exported order beside this design to compare against";
    return {};
  }
  // With three orders an i of 3 becomes 2, so stepping past the end stays on the oldest.
  const orderFile& o = m.diff.orders[std::clamp(i, 0, static_cast<int>(m.diff.orders.size()) - 1)];
  // Has to precede startDiff, which reads its path from the field.
  putPath(m.diff.field, o.Path);
  m.flash = "comparing against " + o.Name() + " · " + orderTime(o);
  return startDiff(m);
}

Cmd usePrevOrder(Model& m) {
  std::vector<orderFile> all = orderZips(m.sourcePath());
  std::string typed(base::TrimSpace(m.diff.field.Value()));
  auto at = std::find_if(all.begin(), all.end(), [&](const orderFile& o) { return o.Path == typed; });
  // A path that is not in the list starts over at the newest. One found at index 1 leads to 2, and
  // an index past the end is left for pickOrder to clamp.
  int next = at == all.end() ? 0 : static_cast<int>(at - all.begin()) + 1;
  return pickOrder(m, next);
}

namespace {

// A BOM to compare: a csv, or an order zip holding one.
bool isBOMPathCandidate(const fsEntry& e) { return hasExtension(e.name, ".csv") || hasExtension(e.name, ".zip"); }

}  // namespace

dirListing diffCandidates(const std::string& text) {
  dirListing l = listDir(text, completionLimit);
  // Folders stay in, so the user can work down to a file inside them.
  std::erase_if(l.entries, [](const fsEntry& e) { return !e.isDir && !isBOMPathCandidate(e); });
  if (l.entries.size() > 60) l.entries.resize(60);
  return l;
}

// Uses the same file test as diffCandidates, so tab completes the kinds of file that the list
// shows.
completion completeBOMPath(const std::string& text) { return complete(text, isBOMPathCandidate); }

}  // namespace tui
