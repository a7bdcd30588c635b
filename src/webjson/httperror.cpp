/*
 * Builds errors for replies that bring no usable JSON, keeping status and size in the HTTP detail,
 * and later recognises rate limiting by walking the causes until a link holds 403 or 429.
 */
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

}  // namespace webjson
