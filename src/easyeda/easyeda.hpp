#pragma once
// The vendor's land pattern for a part code, from the EasyEDA component service, as the same
// land records the board reader produces.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "config/config.hpp"
#include "kicad/pcb.hpp"
#include "webjson/client.hpp"

namespace easyeda {

inline constexpr const char* DefaultBaseURL = "https://easyeda.com";
inline constexpr const char* DefaultReferer = "https://easyeda.com/";
// Footprints rarely change.
inline constexpr std::chrono::hours kCacheTTL{24 * 30};
// One service unit is 10 mil.
inline constexpr double kUnitMM = 0.254;

struct Footprint {
  std::string Code;     // trimmed part code it was fetched for
  std::string Package;  // the head's "package" parameter, "" when absent
  std::vector<kicad::Land> Lands;  // never empty
};

// Holds no state beyond its web client; safe to use from many tasks at once.
class Client {
 public:
  Client(std::shared_ptr<webjson::Client> web, std::string baseURL);
  base::Result<Footprint> Fetch(const std::string& code) const;

 private:
  std::shared_ptr<webjson::Client> web_;
  std::string base_;
};

// A client with its own web client, talking to `baseURL` with `referer`.
std::shared_ptr<Client> New(std::string baseURL = DefaultBaseURL, std::string referer = DefaultReferer);
// A client for the service the settings name (the vendor's own unless overridden).
std::shared_ptr<Client> New(const config::Config& cfg);

// A "result" payload to a footprint.
base::Result<Footprint> parse(std::string_view code, std::string_view payload);

struct Pad {
  kicad::Land Land;
  bool IsPad = false;
};
// One shape string, relative to the footprint origin.
Pad parsePad(std::string_view text, double originX, double originY);

// A trimmed decimal text; 0 when it does not parse or is not finite.
double num(std::string_view text);

}  // namespace easyeda
