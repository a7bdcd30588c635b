#pragma once
// What every catalog client test starts from: libcurl initialised once per process, a private
// cache folder (XDG_CACHE_HOME) that is removed afterwards, and a fake vendor on a free port.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "fakevendor/fakevendor.hpp"
#include "support/fixtures.hpp"

namespace fakevendor {

inline void InitCurlOnce() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Makes a file look as if it was last written `age` ago.
inline void Age(const std::string& path, std::chrono::seconds age) {
  namespace fs = std::filesystem;
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

class VendorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCurlOnce();
    ASSERT_TRUE(server.Start()) << "fake vendor did not start";
  }
  void TearDown() override {
    server.Release();
    server.Stop();
  }
  // Path of a file in the client cache folder of `source`.
  std::string cacheFile(const std::string& source, const std::string& name) const {
    return cache.path() + "/taldrun/" + source + "/" + name;
  }

  testsupport::TempDir cache;
  ScopedEnv cacheEnv{"XDG_CACHE_HOME", cache.path()};
  Server server;
};

}  // namespace fakevendor
