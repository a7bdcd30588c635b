#pragma once
// Errors are values: every fallible operation returns base::Result<T> (a value or a base::Error).
// An error may wrap a cause; the cause stays reachable so callers can ask what went
// wrong underneath a prefix (for example whether a web reply was rate limited).
//
// Result is our own small type rather than std::expected because clang 14, which builds the
// fuzzers and sanitizer runs, cannot compile libstdc++ 12's <expected>. Its interface is the
// subset of std::expected we use, so the code reads the same.
#include <concepts>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace base {

// A web reply that was not JSON: its status and body length.
struct HTTPDetail {
  int Status = 0;
  long long Bytes = 0;
};

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}

  const std::string& Message() const { return message_; }
  // The wrapped error, or nullptr.
  const Error* Cause() const { return cause_.get(); }

  // A new error whose message is `message` (already holding the cause's text) and whose cause is `cause`.
  static Error Wrapping(std::string message, Error cause) {
    Error e(std::move(message));
    e.cause_ = std::make_shared<const Error>(std::move(cause));
    return e;
  }

  std::optional<HTTPDetail> HTTP;
  // The service answered, and its answer is that it has no such part: a verdict about the part,
  // unlike a failure to get an answer at all.
  bool NotFound = false;
  // The service answered, but its reply could not be read; the message says what was wrong.
  bool Unreadable = false;

  bool operator==(const Error& o) const { return message_ == o.message_; }

 private:
  std::string message_;
  std::shared_ptr<const Error> cause_;
};

// An error that says the service has no such part.
inline Error NotFoundError(std::string message) {
  Error e(std::move(message));
  e.NotFound = true;
  return e;
}
// True when `err`, or any error it wraps, says the service has no such part.
inline bool IsNotFound(const Error& err) {
  for (const Error* e = &err; e; e = e->Cause())
    if (e->NotFound) return true;
  return false;
}

// The failure side of a Result, made by Fail.
struct Failure {
  Error error;
};

inline Failure Fail(std::string message) { return Failure{Error(std::move(message))}; }
inline Failure Fail(Error e) { return Failure{std::move(e)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  Result()
    requires std::default_initializable<T>
      : v_(std::in_place_index<0>) {}
  template <class U = T>
    requires std::constructible_from<T, U&&> && (!std::same_as<std::remove_cvref_t<U>, Result>) &&
             (!std::same_as<std::remove_cvref_t<U>, Failure>) && (!std::same_as<std::remove_cvref_t<U>, Error>)
  Result(U&& v) : v_(std::in_place_index<0>, std::forward<U>(v)) {}
  Result(Failure f) : v_(std::in_place_index<1>, std::move(f.error)) {}
  // An error converts to a failed result, so `return base::Errorf(...)` reads naturally.
  Result(Error e) : v_(std::in_place_index<1>, std::move(e)) {}

  bool has_value() const { return v_.index() == 0; }
  explicit operator bool() const { return has_value(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T& operator*() & { return std::get<0>(v_); }
  const T& operator*() const& { return std::get<0>(v_); }
  T&& operator*() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }
  const Error& error() const { return std::get<1>(v_); }
  template <class U>
  T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  std::variant<T, Error> v_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure f) : err_(std::make_shared<const Error>(std::move(f.error))) {}
  Result(Error e) : err_(std::make_shared<const Error>(std::move(e))) {}
  bool has_value() const { return !err_; }
  explicit operator bool() const { return has_value(); }
  const Error& error() const { return *err_; }

 private:
  std::shared_ptr<const Error> err_;
};

using Status = Result<void>;

}  // namespace base
