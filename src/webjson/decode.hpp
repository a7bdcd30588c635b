#pragma once
// Reading vendor replies: a JSON syntax test, typed members read leniently, and sub-documents
// kept as the exact bytes the server sent (the disk cache stores those bytes).
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/error.hpp"

namespace webjson {

// A parsed document, or the parser's reason.
base::Result<nlohmann::json> Parse(std::string_view text);

// Reads the members of one JSON object into typed fields. An absent member or a null leaves the
// field as it was (zero); a member of another type records an error naming the member, and the
// first such error is the reader's verdict. A document that is not an object (null aside) is an error.
class Fields {
 public:
  explicit Fields(const nlohmann::json& doc);

  Fields& Get(const char* key, std::string& out);
  Fields& Get(const char* key, int& out);
  Fields& Get(const char* key, double& out);
  Fields& Get(const char* key, bool& out);
  // A list member: `each` is called for every element in order; its first failure is the verdict.
  Fields& List(const char* key, const std::function<base::Status(const nlohmann::json&)>& each);
  // Any member as it was decoded (null when absent).
  const nlohmann::json& Any(const char* key) const;

  bool ok() const { return err_.Message().empty(); }
  const base::Error& error() const { return err_; }
  base::Status Status() const;

 private:
  const nlohmann::json* member(const char* key, nlohmann::json::value_t want, const char* wantName);
  const nlohmann::json& doc_;
  base::Error err_;
};

// The exact text of one member of a JSON object ("" when absent); the document must be valid JSON.
base::Result<std::string> RawMember(std::string_view object, std::string_view key);
// The exact text of every element of a JSON array; null or absent reads as no elements.
base::Result<std::vector<std::string>> RawElements(std::string_view array);

}  // namespace webjson
