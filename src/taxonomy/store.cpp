// The stored category list of a source: taldrun/taxonomy/<source>.json in the user's cache folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <ctime>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "base/format.hpp"
#include "base/cachefolder.hpp"
#include "base/paths.hpp"
#include "base/strings.hpp"
#include "taxonomy/taxonomy.hpp"

namespace taxonomy {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;

namespace {

// Reads exactly n digits starting at `at`. On a non-digit it returns false with `out` partly
// built, so callers use `out` only after success.
bool digits(std::string_view s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  out = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    out = out * 10 + (s[i] - '0');
  }
  return true;
}

// Source IDs are ours, but a file name is built from one: keep it a single plain element.
std::string fileName(std::string_view id) {
  std::string name;
  // Slashes and dots become underscores, so "a/b" gives "a_b.json"; IDs that differ only in such
  // characters share one file.
  for (char c : id) name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  return name + ".json";
}

}  // namespace

std::string formatTime(Clock::time_point t) {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ns / 1000000000);
  long frac = static_cast<long>(ns % 1000000000);
  // Division truncates toward zero, so times before 1970 leave a negative remainder: -0.5 s gives
  // 0 and -500000000, corrected to -1 and 500000000.
  if (frac < 0) {
    frac += 1000000000;
    --secs;
  }
  std::tm local{};
  localtime_r(&secs, &local);
  char head[32];
  std::strftime(head, sizeof head, "%Y-%m-%dT%H:%M:%S", &local);
  std::string out = head;
  // Padding to nine digits keeps leading zeros before the trailing ones are cut: 250000000 becomes
  // ".25". A nonzero fraction guarantees that the cutting loop stops.
  if (frac) {
    std::string f = base::Sprintf("%09d", frac);
    while (f.back() == '0') f.pop_back();
    out += "." + f;
  }
  long off = local.tm_gmtoff;
  if (off == 0) return out + "Z";
  // The sign is taken off first so that the divisions work on a positive number: -12600 seconds
  // prints as "-03:30".
  char sign = off < 0 ? '-' : '+';
  off = off < 0 ? -off : off;
  return out + base::Sprintf("%c%02d:%02d", sign, off / 3600, off / 60 % 60);
}

// Checks the fixed-width date and time by position, then walks `i` over an optional fraction and a
// mandatory zone; text left over after the zone is rejected.
std::optional<Clock::time_point> parseTime(std::string_view s) {
  std::tm tm{};
  int y, mo, d, h, mi, se;
  // The length test has to precede the direct indexing of separators; the first 19 characters run
  // through the seconds.
  if (!digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' ||
      !digits(s, 8, 2, d) || (s[10] != 'T' && s[10] != 't') || !digits(s, 11, 2, h) || s[13] != ':' ||
      !digits(s, 14, 2, mi) || s[16] != ':' || !digits(s, 17, 2, se))
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
  size_t i = 19;
  long long frac = 0;
  if (i < s.size() && s[i] == '.') {
    size_t n = 0;
    // Digits beyond the ninth are consumed but dropped, and shorter fractions are scaled up to
    // nanoseconds: ".25" reads as 25 and is padded to 250000000.
    for (++i; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i, ++n)
      if (n < 9) frac = frac * 10 + (s[i] - '0');
    if (n == 0) return std::nullopt;
    for (; n < 9; ++n) frac *= 10;
  }
  long offset = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int oh, om;
    if (!digits(s, i + 1, 2, oh) || i + 3 >= s.size() || s[i + 3] != ':' || !digits(s, i + 4, 2, om))
      return std::nullopt;
    offset = (s[i] == '-' ? -1 : 1) * (oh * 3600L + om * 60L);
    // Steps over the sign, two hour digits, the colon and two minute digits.
    i += 6;
  } else {
    return std::nullopt;
  }
  if (i != s.size()) return std::nullopt;
  tm.tm_year = y - 1900;
  tm.tm_mon = mo - 1;
  tm.tm_mday = d;
  tm.tm_hour = h;
  tm.tm_min = mi;
  tm.tm_sec = se;
  // timegm reads the fields as UTC, where mktime would apply the machine's own zone. Subtracting
  // the offset then gives the true instant: 12:00+02:00 becomes 10:00 UTC.
  std::time_t secs = timegm(&tm) - offset;
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(secs) +
                                                                        std::chrono::nanoseconds(frac)));
}

// The empty result makes read fail with "not found" and write do nothing.
std::string path(std::string_view sourceID) {
  auto dir = base::CacheFolder("taxonomy");
  if (!dir) return "";
  return base::JoinPath(*dir, fileName(sourceID));
}

// Load answers a failure here by harvesting with no old list, and Add by returning just the new
// categories without writing.
base::Result<Stored> read(std::string_view sourceID) {
  std::string p = path(sourceID);
  if (p.empty()) return base::Fail("not found");
  auto text = base::ReadFile(p);
  if (!text) return base::Fail(text.error());
  // The false turns off exceptions, so malformed text comes back as a discarded value, tested
  // next.
  nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return base::Fail(base::Errorf("%s: not a category file", p));
  auto fetched = doc.find("fetched");
  auto cats = doc.find("cats");
  std::optional<Clock::time_point> when;
  if (fetched != doc.end() && fetched->is_string()) when = parseTime(fetched->get_ref<const std::string&>());
  // The timestamp is required because Load judges staleness by it; a null `cats` passes as an
  // empty list.
  if (!when || cats == doc.end() || !(cats->is_array() || cats->is_null()))
    return base::Fail(base::Errorf("%s: not a category file", p));
  Stored st;
  st.Age = Clock::now() - *when;
  if (auto partial = doc.find("partial"); partial != doc.end() && partial->is_boolean()) st.Partial = partial->get<bool>();
  if (cats->is_array())
    for (const auto& c : *cats) {
      if (!c.is_object()) return base::Fail(base::Errorf("%s: not a category file", p));
      // A missing or non-string name stays empty and the entry is kept; only an entry that is not
      // an object rejects the file.
      auto par = c.find("parent"), leaf = c.find("leaf");
      Cat cat;
      if (par != c.end() && par->is_string()) cat.Parent = par->get<std::string>();
      if (leaf != c.end() && leaf->is_string()) cat.Leaf = leaf->get<std::string>();
      st.Cats.push_back(std::move(cat));
    }
  return st;
}

// Best effort: no failure is reported, and until the final rename succeeds the previous file stays
// as it was.
void write(std::string_view sourceID, const std::vector<Cat>& list, bool partial) {
  std::string p = path(sourceID);
  if (p.empty()) return;
  nlohmann::json doc;
  doc["fetched"] = formatTime(Clock::now());
  doc["cats"] = nlohmann::json::array();
  // Written only when true; read takes a missing key as a complete list.
  if (partial) doc["partial"] = true;
  for (const Cat& c : list) doc["cats"].push_back({{"parent", c.Parent}, {"leaf", c.Leaf}});
  std::string text;
  try {
    text = doc.dump();
  } catch (const nlohmann::json::exception&) {
    return;  // a category name that is not UTF-8 is not worth keeping a file over
  }
  // Replaced whole through a temporary file, so a concurrent reader never sees half a list.
  std::string tmp = base::JoinPath(base::DirName(p), ".tmp-XXXXXX");
  // mkstemp fills in the X's in place, hence the writable buffer. The file sits in the target's
  // folder because rename cannot cross file systems.
  int fd = mkstemp(tmp.data());
  if (fd < 0) return;
  // mkstemp creates the file for its owner only, so the cache's mode is set before the rename puts
  // it in place.
  fchmod(fd, base::kCacheFileMode);
  // The leading :: picks the system call over this namespace's own write; a short write counts as
  // failure.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close stands left of && so that the descriptor is released even after a failed write.
  ok = close(fd) == 0 && ok;
  if (!ok || rename(tmp.c_str(), p.c_str()) != 0) unlink(tmp.c_str());
}

}  // namespace taxonomy
