#pragma once
// The JLCPCB assembly parts library as a catalog source: keyword search (optionally the Basic
// library only), look-up by code, library class, assembly minimum and attrition.
#include <memory>
#include <string>

#include "jlcpcb/component.hpp"
#include "part/part.hpp"
#include "webjson/client.hpp"

namespace jlcpcb {

inline constexpr const char* DefaultBaseURL = "https://jlcpcb.com";
inline constexpr const char* DefaultReferer = "https://jlcpcb.com/";
// Where the interface lives under the base address; every call appends its own path to it.
inline constexpr const char* DefaultBasePath = "/api/overseas-pcb-order/v1";

// Holds no state beyond the shared web client; safe to use from many tasks at once.
class Client final : public part::Provider {
 public:
  explicit Client(std::shared_ptr<webjson::Client> web, std::string baseURL = DefaultBaseURL,
                  std::string basePath = DefaultBasePath);

  part::Caps Caps() const override { return {true, true, true}; }
  base::Result<part::Part> Detail(const std::string& code) override { return detail(code, false); }
  std::string ID() const override { return "jlcpcb"; }
  std::string Label() const override { return "JLCPCB"; }
  part::ReadyState Ready() const override { return {}; }
  base::Result<part::Part> Refresh(const std::string& code) override { return detail(code, true); }
  base::Result<part::Result> Search(const part::Query& q) override;

 private:
  struct match {
    component c;
    std::string raw;
  };
  // POST to one API path and check the envelope: the raw "data" of an accepted request.
  base::Result<std::string> call(const std::string& path, const nlohmann::ordered_json& body) const;
  base::Result<match> lookup(const std::string& code) const;
  base::Result<part::Part> detail(const std::string& code, bool refresh) const;

  std::shared_ptr<webjson::Client> web_;
  std::string base_;  // the base address and the base path
};

std::shared_ptr<Client> New(std::shared_ptr<webjson::Client> web, std::string baseURL = DefaultBaseURL,
                            std::string basePath = DefaultBasePath);

}  // namespace jlcpcb
