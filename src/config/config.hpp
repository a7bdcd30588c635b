#pragma once
// The settings file: taldrun/config.json in the per-user configuration folder. The program only
// reads it; anything missing, unreadable or malformed means the defaults.
#include <map>
#include <optional>
#include <string>

namespace config {

struct Config {
  std::string DefaultSource = "lcsc";        // "default_source"
  std::map<std::string, std::string> Keys;   // "keys": carried along, read by nothing yet
  // Base addresses of the vendor services ("lcsc_url", "jlcpcb_url", "easyeda_url"); empty means
  // the vendor's own. Users behind a mirror, and the offline fake service, set these.
  std::string LCSCURL;
  std::string JLCPCBURL;
  std::string EasyEDAURL;
  // The path under the base address where each catalog's interface lives ("lcsc_path",
  // "jlcpcb_path"), for when a catalog moves it; absent means the one the catalog uses today.
  // "/" is the address's root.
  std::optional<std::string> LCSCPath;
  std::optional<std::string> JLCPCBPath;
  // "light" or "dark" forces the screen's theme; anything else follows the terminal's background.
  std::string Theme;  // "theme"
  // Answer from the disk cache only and never reach a vendor. Asked for on the command line
  // (the check command's -offline), never read from the file.
  bool Offline = false;
};

// The settings folder, or "" when the system names no configuration folder.
std::string Dir();
// Dir() joined with config.json, or "" when Dir() is "".
std::string Path();
// The settings, or the defaults when there is no usable file.
Config Load();
// The settings in one file, or the defaults when it cannot be read or decoded.
Config loadFrom(const std::string& path);

}  // namespace config
