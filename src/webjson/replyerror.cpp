// How a reply failed: not JSON, refused, rate limited or unreadable, and the words a catalog's
// failure is told to the user in.
#include "base/format.hpp"
#include "webjson/client.hpp"

namespace webjson {

base::Error HTTPError(int status, long long bytes) {
  base::Error e = base::Errorf("server replied %d with %d bytes of non-json", status, bytes);
  e.HTTP = base::HTTPDetail{status, bytes};
  return e;
}

base::Error RateLimitError(int status, long long bytes) {
  base::Error e = base::Errorf("server replied %d: rate limited", status);
  e.HTTP = base::HTTPDetail{status, bytes};
  return e;
}

bool RateLimited(const base::Error& err) {
  for (const base::Error* e = &err; e; e = e->Cause())
    if (e->HTTP && (e->HTTP->Status == 403 || e->HTTP->Status == 429)) return true;
  return false;
}

// Marks a copy, so the caller's own error stays unmarked.
base::Error UnreadableReply(const base::Error& what) {
  base::Error e = what;
  e.Unreadable = true;
  return e;
}

// Returns the marked link itself, not the outermost error, so that its own message can be quoted.
// The result may be err itself and must not outlive it.
const base::Error* Unreadable(const base::Error& err) {
  for (const base::Error* e = &err; e; e = e->Cause())
    if (e->Unreadable) return e;
  return nullptr;
}

// The outermost matching link gives the status. A 403 satisfies both this test and RateLimited,
// while a 429 satisfies only RateLimited.
std::optional<int> Refused(const base::Error& err) {
  for (const base::Error* e = &err; e; e = e->Cause())
    if (e->HTTP && (e->HTTP->Status == 403 || e->HTTP->Status == 404 || e->HTTP->Status == 410)) return e->HTTP->Status;
  return std::nullopt;
}

base::Error CatalogFailure(const base::Error& err, std::string_view catalog, std::string_view request) {
  // Refusals are tested first, so an error that holds both a 404 and an unreadable mark is told as
  // a refusal with its status.
  if (std::optional<int> status = Refused(err))
    return base::Error::Wrapping(base::Sprintf("the %s catalog refused %s (HTTP %d): its interface may have changed; "
                                               "the catalog's address can be set in the settings file",
                                               catalog, request, *status),
                                 err);
  if (const base::Error* what = Unreadable(err))
    return base::Error::Wrapping(
        base::Sprintf("the %s catalog's reply to %s could not be read: %s", catalog, request, what->Message()), err);
  // An error of neither kind, such as a 500 without the mark, keeps its own words.
  return err;
}

}  // namespace webjson
