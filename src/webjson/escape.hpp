#pragma once
// Outside text placed into a web address: it can fill its own slot and nothing else.
#include <string>
#include <string_view>

namespace webjson {

// A query component: blank as "+", every byte but ASCII letters, digits and "-_.~" percent-encoded.
std::string QueryEscape(std::string_view s);
// One path segment: every byte but ASCII letters, digits and "-_~" percent-encoded. Dots are
// encoded too, so "." and ".." cannot become dot-segments that move the request elsewhere.
std::string PathEscape(std::string_view s);

}  // namespace webjson
