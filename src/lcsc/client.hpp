#pragma once
// The LCSC web shop's catalog API: keyword search and one product by code.
#include <memory>
#include <string>

#include "lcsc/model.hpp"
#include "webjson/client.hpp"

namespace lcsc {

inline constexpr const char* DefaultBaseURL = "https://wmsc.lcsc.com";
inline constexpr const char* DefaultReferer = "https://www.lcsc.com/";
// Where the interface lives under the base address; every call appends its own path to it.
inline constexpr const char* DefaultBasePath = "/ftps/wm";
// The shop's name as the user reads it, in the source list and in its failures.
inline constexpr const char* catalogLabel = "LCSC";

// Holds no state beyond the shared web client; safe to use from many tasks at once.
class Client {
 public:
  explicit Client(std::shared_ptr<webjson::Client> web, std::string baseURL = DefaultBaseURL,
                  std::string basePath = DefaultBasePath);

  base::Result<SearchPage> Search(const std::string& keyword, int page, int size) const;
  // One product by code; answers from a fresh cache entry when there is one.
  base::Result<Part> Detail(const std::string& code) const { return detail(code, false); }
  // Like Detail, but always asks the shop.
  base::Result<Part> Refresh(const std::string& code) const { return detail(code, true); }

 private:
  // Fetch, then the envelope: the raw payload of a reply whose code is 200.
  base::Result<std::string> callRaw(std::string_view method, const std::string& url,
                                    const nlohmann::ordered_json* body) const;
  base::Result<Part> detail(const std::string& code, bool refresh) const;

  std::shared_ptr<webjson::Client> web_;
  std::string base_;  // the base address and the base path
};

}  // namespace lcsc
