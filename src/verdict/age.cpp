/*
 * Words a stale catalog record's age in its largest whole unit and joins it to a figure, leaving a
 * fresh record's figure untouched.
 */
#include "verdict/age.hpp"

#include <chrono>

#include "base/format.hpp"

namespace verdict {

long long NowSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string AgeText(const part::Part& p, long long now) {
  if (!p.Stale) return "";
  if (p.FetchedAt <= 0) return "old";
  // A fetch time ahead of the clock counts as zero age; 90000 s gives "1 d old".
  long long s = now > p.FetchedAt ? now - p.FetchedAt : 0;
  if (s >= 86400) return base::Sprintf("%d d old", static_cast<int>(s / 86400));
  if (s >= 3600) return base::Sprintf("%d h old", static_cast<int>(s / 3600));
  return base::Sprintf("%d min old", static_cast<int>(s / 60));
}

std::string WithAge(const std::string& figure, const part::Part& p, long long now) {
  std::string age = AgeText(p, now);
  return age.empty() ? figure : figure + " · " + age;
}

}  // namespace verdict
