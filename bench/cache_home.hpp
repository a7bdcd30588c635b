#pragma once
// A private cache folder for a benchmark run, removed at exit, so runs never read the user's
// cache or each other's.
#include <curl/curl.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

struct CacheHome {
  std::string path;
  CacheHome() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "taldrun-bench-XXXXXX").string();
    path = mkdtemp(tmpl.data()) ? tmpl : "";
    setenv("XDG_CACHE_HOME", path.c_str(), 1);
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }
  ~CacheHome() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};
