#include "config/config.hpp"

#include <nlohmann/json.hpp>

#include "base/paths.hpp"
#include "base/strings.hpp"

namespace config {
namespace {

using json = nlohmann::json;

// An optional text member: absent or null leaves `out` empty; any other type makes the whole
// file unusable.
bool readOptionalText(const json& doc, const char* key, std::optional<std::string>& out) {
  auto it = doc.find(key);
  if (it == doc.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

// A text member: absent or null keeps `out`; any other type makes the whole file unusable.
bool readText(const json& doc, const char* key, std::string& out) {
  std::optional<std::string> text;
  if (!readOptionalText(doc, key, text)) return false;
  if (text) out = std::move(*text);
  return true;
}

bool readKeys(const json& doc, std::map<std::string, std::string>& out) {
  auto it = doc.find("keys");
  if (it == doc.end() || it->is_null()) return true;
  if (!it->is_object()) return false;
  for (const auto& [name, value] : it->items()) {
    if (value.is_null()) {
      out[name];
      continue;
    }
    if (!value.is_string()) return false;
    out[name] = value.get<std::string>();
  }
  return true;
}

// A base address from the file: surrounding blanks and trailing slashes removed, so the request
// paths can be appended as they are. Anything but a web address is ignored.
std::string baseURL(std::string_view text) {
  std::string url(base::TrimSpace(text));
  while (url.ends_with('/')) url.pop_back();
  std::string lower = base::ToLower(url);
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) return "";
  return url;
}

// A path from the file: surrounding blanks and trailing slashes removed, so the request paths
// can be appended as they are ("/" leaves the root). Anything but a path is ignored.
std::optional<std::string> basePath(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string path(base::TrimSpace(*text));
  if (!path.starts_with('/') || path.find_first_of("?# \t") != std::string::npos) return std::nullopt;
  while (path.ends_with('/')) path.pop_back();
  return path;
}

}  // namespace

std::string Dir() {
  auto dir = base::ConfigDir();
  if (!dir || dir->empty()) return "";
  return base::JoinPath(*dir, "taldrun");
}

std::string Path() {
  std::string dir = Dir();
  return dir.empty() ? "" : base::JoinPath(dir, "config.json");
}

Config Load() {
  std::string path = Path();
  if (path.empty()) return Config{};
  return loadFrom(path);
}

Config loadFrom(const std::string& path) {
  auto text = base::ReadFile(path);
  if (!text) return Config{};
  json doc = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  if (doc.is_discarded() || !(doc.is_object() || doc.is_null())) return Config{};
  Config c;
  c.DefaultSource.clear();
  if (doc.is_object()) {
    bool ok = readText(doc, "default_source", c.DefaultSource) && readKeys(doc, c.Keys) &&
              readText(doc, "lcsc_url", c.LCSCURL) && readText(doc, "jlcpcb_url", c.JLCPCBURL) &&
              readText(doc, "easyeda_url", c.EasyEDAURL) && readOptionalText(doc, "lcsc_path", c.LCSCPath) &&
              readOptionalText(doc, "jlcpcb_path", c.JLCPCBPath) && readText(doc, "theme", c.Theme);
    if (!ok) return Config{};
  }
  if (c.DefaultSource.empty()) c.DefaultSource = "lcsc";
  c.LCSCURL = baseURL(c.LCSCURL);
  c.JLCPCBURL = baseURL(c.JLCPCBURL);
  c.EasyEDAURL = baseURL(c.EasyEDAURL);
  c.LCSCPath = basePath(c.LCSCPath);
  c.JLCPCBPath = basePath(c.JLCPCBPath);
  return c;
}

}  // namespace config
