#pragma once
// The LCSC catalog as a catalog source: no library classes, no basic filter, no assembly data.
#include <memory>

#include "lcsc/client.hpp"
#include "part/part.hpp"

namespace lcsc {

class provider final : public part::Provider {
 public:
  explicit provider(Client c) : c_(std::move(c)) {}
  part::Caps Caps() const override { return {}; }
  base::Result<part::Part> Detail(const std::string& code) override;
  std::string ID() const override { return "lcsc"; }
  std::string Label() const override { return catalogLabel; }
  part::ReadyState Ready() const override { return {}; }
  base::Result<part::Part> Refresh(const std::string& code) override;
  base::Result<part::Result> Search(const part::Query& q) override;

 private:
  Client c_;
};

std::shared_ptr<part::Provider> NewProvider(Client c);

}  // namespace lcsc
