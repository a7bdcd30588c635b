/*
 * Reads JSON replies in two ways. Parse builds a nlohmann document whose members Fields copies
 * into typed variables; its chained calls share one error, so a caller can read everything first
 * and check Status once at the end. RawMember and RawElements instead walk the text with simdjson
 * and return slices of it as written, because dumping a parsed document again could change spacing
 * or number forms.
 */
#include "webjson/decode.hpp"

#include <simdjson.h>

#include <cmath>
#include <limits>

#include "base/format.hpp"
#include "base/strings.hpp"

namespace webjson {

namespace {

using json = nlohmann::json;

// A value's kind as a reply's reader would name it, with its article ("an array").
const char* typeName(const json& v) {
  switch (v.type()) {
    case json::value_t::null: return "null";
    case json::value_t::object: return "an object";
    case json::value_t::array: return "a list";
    case json::value_t::string: return "a text";
    case json::value_t::boolean: return "true or false";
    case json::value_t::binary: return "binary data";
    case json::value_t::discarded: return "nothing";
    // The signed, unsigned and floating kinds all end here.
    default: return "a number";
  }
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; ours are plain.
std::string plainMessage(const char* what) {
  std::string_view s = what;
  if (s.starts_with("[json.exception.")) {
    size_t close = s.find("] ");
    if (close != std::string_view::npos) s.remove_prefix(close + 2);
  }
  return std::string(s);
}

std::string_view trimRaw(std::string_view s) { return base::TrimSpace(s); }

// The exact text of the value the iterator stands on.
simdjson::error_code rawOf(simdjson::ondemand::value v, std::string_view& out) {
  // An object or array has to be walked to find where it ends, while a scalar is a single token
  // that may carry trailing blanks, hence the trim. The view points into the parser's input, so
  // callers copy it before that buffer goes.
  simdjson::ondemand::json_type t;
  if (auto e = v.type().get(t)) return e;
  if (t == simdjson::ondemand::json_type::object) {
    simdjson::ondemand::object o;
    if (auto e = v.get_object().get(o)) return e;
    if (auto e = o.raw_json().get(out)) return e;
  } else if (t == simdjson::ondemand::json_type::array) {
    simdjson::ondemand::array a;
    if (auto e = v.get_array().get(a)) return e;
    if (auto e = a.raw_json().get(out)) return e;
  } else {
    out = v.raw_json_token();
  }
  out = trimRaw(out);
  return simdjson::SUCCESS;
}

base::Failure rawFailure(simdjson::error_code e) {
  return base::Fail(base::Sprintf("json: %s", base::ToLower(simdjson::error_message(e))));
}

}  // namespace

base::Result<json> Parse(std::string_view text) {
  try {
    return json::parse(text);
  } catch (const json::exception& e) {
    return base::Fail(plainMessage(e.what()));
  }
}

// Only a reference to the document is kept, so it must outlive the reader. Null passes as an
// object without members.
Fields::Fields(const json& doc) : doc_(doc) {
  if (!doc.is_object() && !doc.is_null())
    err_ = base::Errorf("%s where an object belongs", typeName(doc));
}

base::Status Fields::Status() const {
  if (ok()) return {};
  return base::Fail(err_);
}

const json& Fields::Any(const char* key) const {
  // Static, so the reference handed out for an absent member stays valid after the call.
  static const json null;
  if (!doc_.is_object()) return null;
  auto it = doc_.find(key);
  return it == doc_.end() ? null : *it;
}

const json* Fields::member(const char* key, json::value_t want, const char* wantName) {
  // After one error every later read yields nothing, which keeps the first error and leaves the
  // remaining outputs untouched.
  if (!ok()) return nullptr;
  const json& v = Any(key);
  if (v.is_null()) return nullptr;
  // number_float stands for all number kinds, as nlohmann stores 5 as unsigned, -5 as signed and
  // 5.0 as floating.
  bool match = v.type() == want || (want == json::value_t::number_float && v.is_number());
  if (!match) {
    err_ = base::Errorf("%q is %s, not %s", key, typeName(v), wantName);
    return nullptr;
  }
  return &v;
}

Fields& Fields::Get(const char* key, std::string& out) {
  if (auto v = member(key, json::value_t::string, "a text")) out = v->get_ref<const std::string&>();
  return *this;
}

Fields& Fields::Get(const char* key, double& out) {
  if (auto v = member(key, json::value_t::number_float, "a number")) out = v->get<double>();
  return *this;
}

Fields& Fields::Get(const char* key, int& out) {
  auto v = member(key, json::value_t::number_float, "a whole number");
  if (!v) return *this;
  constexpr double lo = std::numeric_limits<int>::min(), hi = std::numeric_limits<int>::max();
  if (v->is_number_unsigned()) {
    auto u = v->get<unsigned long long>();
    // 3000000000 exceeds the int maximum of 2147483647, so it falls through to the error below and
    // out keeps its value.
    if (u <= static_cast<unsigned long long>(hi)) {
      out = static_cast<int>(u);
      return *this;
    }
  } else if (v->is_number_integer()) {
    auto i = v->get<long long>();
    if (i >= lo && i <= hi) {
      out = static_cast<int>(i);
      return *this;
    }
  } else {
    // Some replies write whole counts as 100000.0.
    double d = v->get<double>();
    // The range is tested before the cast, which is undefined for a double that does not fit.
    // 100000.0 passes as 100000; 2.5 fails the floor test.
    if (std::isfinite(d) && d == std::floor(d) && d >= lo && d <= hi) {
      out = static_cast<int>(d);
      return *this;
    }
  }
  err_ = base::Errorf("%q is %s, not a whole number", key, v->dump());
  return *this;
}

Fields& Fields::Get(const char* key, bool& out) {
  if (auto v = member(key, json::value_t::boolean, "true or false")) out = v->get<bool>();
  return *this;
}

Fields& Fields::List(const char* key, const std::function<base::Status(const json&)>& each) {
  auto v = member(key, json::value_t::array, "a list");
  if (!v) return *this;
  for (const json& elem : *v) {
    auto st = each(elem);
    if (!st) {
      // Wrapping adds the list's key to the element's own error. Elements before the failing one
      // have already been handed to the callback.
      err_ = base::Wrapf(st.error(), "%q: %w", key);
      break;
    }
  }
  return *this;
}

base::Result<std::string> RawMember(std::string_view object, std::string_view key) {
  // simdjson may read a little past the end of its input, so it gets a padded copy.
  simdjson::padded_string text(object);
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc;
  if (auto e = parser.iterate(text).get(doc)) return rawFailure(e);
  simdjson::ondemand::object obj;
  if (auto e = doc.get_object().get(obj)) return rawFailure(e);
  // Like the typed decoder, the last of repeated keys wins.
  std::string found;
  // The walk goes on after a match so that a repeated key can overwrite it: {"a":1,"a":2} gives 2
  // for a.
  for (auto field : obj) {
    std::string_view k;
    if (auto e = field.unescaped_key().get(k)) return rawFailure(e);
    bool wanted = k == key;
    simdjson::ondemand::value v;
    if (auto e = field.value().get(v)) return rawFailure(e);
    std::string_view raw;
    if (auto e = rawOf(v, raw)) return rawFailure(e);
    if (wanted) found.assign(raw);
  }
  return found;
}

base::Result<std::vector<std::string>> RawElements(std::string_view array) {
  std::vector<std::string> out;
  // Answered before parsing, because neither is an array to simdjson. The empty text RawMember
  // returns for an absent member can thus be passed straight in.
  if (trimRaw(array).empty() || trimRaw(array) == "null") return out;
  simdjson::padded_string text(array);
  simdjson::ondemand::parser parser;
  simdjson::ondemand::document doc;
  if (auto e = parser.iterate(text).get(doc)) return rawFailure(e);
  simdjson::ondemand::array arr;
  if (auto e = doc.get_array().get(arr)) return rawFailure(e);
  for (auto elem : arr) {
    simdjson::ondemand::value v;
    if (auto e = elem.get(v)) return rawFailure(e);
    std::string_view raw;
    if (auto e = rawOf(v, raw)) return rawFailure(e);
    out.emplace_back(raw);
  }
  return out;
}

}  // namespace webjson
