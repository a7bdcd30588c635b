/*
 * Builds the list of part providers and picks entries from it by ID, by capability or by start-up
 * preference. New gives each provider its own web client, set offline or not before the provider
 * is built on it. Positions in the list serve as handles: Index returns one and Start wraps one in
 * a Choice, so reordering the list changes what a fallback to 0 selects.
 */
#include "source/source.hpp"

#include "base/strings.hpp"
#include "jlcpcb/client.hpp"
#include "lcsc/provider.hpp"
#include "webjson/client.hpp"

namespace source {

Registry New(const config::Config& cfg) {
  Registry reg;
  auto lcscWeb = webjson::New("lcsc", lcsc::DefaultReferer);
  lcscWeb->SetOffline(cfg.Offline);
  // An empty URL means the default, but a path is replaced only when unset, so an empty path in
  // the settings is kept.
  reg.push_back(lcsc::NewProvider(lcsc::Client(lcscWeb, cfg.LCSCURL.empty() ? lcsc::DefaultBaseURL : cfg.LCSCURL,
                                               cfg.LCSCPath.value_or(lcsc::DefaultBasePath))));
  auto jlcWeb = webjson::New("jlcpcb", jlcpcb::DefaultReferer);
  jlcWeb->SetOffline(cfg.Offline);
  reg.push_back(jlcpcb::New(jlcWeb, cfg.JLCPCBURL.empty() ? jlcpcb::DefaultBaseURL : cfg.JLCPCBURL,
                            cfg.JLCPCBPath.value_or(jlcpcb::DefaultBasePath)));
  return reg;
}

Registry New() { return New(config::Load()); }

// Only the given name is lowercased, so a provider whose ID has capitals would never match.
int Index(const Registry& reg, std::string_view name) {
  std::string want = base::ToLower(base::TrimSpace(name));
  if (want.empty()) return -1;
  for (size_t i = 0; i < reg.size(); ++i)
    if (reg[i]->ID() == want) return static_cast<int>(i);
  return -1;
}

std::shared_ptr<part::Provider> Assembly(const Registry& reg) {
  for (const auto& p : reg)
    if (p->Caps().Assembly) return p;
  return nullptr;
}

Choice Start(const Registry& reg, const config::Config& cfg, std::string_view name) {
  if (!name.empty())
    if (int i = Index(reg, name); i >= 0) return {i, ""};
  int i = Index(reg, cfg.DefaultSource);
  return {i >= 0 ? i : 0, std::string(name)};
}

}  // namespace source
