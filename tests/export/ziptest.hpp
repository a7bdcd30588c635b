#pragma once
// Test helpers: reading an order zip back, and running with a chosen set of environment values.
#include <optional>
#include <string>
#include <vector>

namespace exporter::testing {

struct Entry {
  std::string name;
  std::string data;
  bool deflated = false;
};

// The entries in archive order; fails the test when the archive cannot be read.
std::vector<Entry> readZip(const std::string& path);
// The data of the named entry, absent when there is none.
std::optional<std::string> entryData(const std::vector<Entry>& entries, const std::string& name);
std::vector<std::string> entryNames(const std::vector<Entry>& entries);

// Sets an environment variable for its lifetime and restores the old value after.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::string& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace exporter::testing
