#pragma once
// Runs the real taldrun binary in a pseudo-terminal with its own settings and cache folders, the
// vendor addresses pointed at a closed local port so no test ever reaches the internet.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "support/fixtures.hpp"

namespace e2e {

class AppTest : public ::testing::Test {
 protected:
  std::unique_ptr<Program> startApp(const std::vector<std::string>& args, int cols, int rows, const std::string& dir) {
    std::filesystem::create_directories(config_.path() + "/taldrun");
    config_.write("taldrun/config.json",
                  R"({"lcsc_url": "http://127.0.0.1:9", "jlcpcb_url": "http://127.0.0.1:9", "easyeda_url": "http://127.0.0.1:9"})");
    Options opts;
    opts.Argv = {TALDRUN_BINARY};
    opts.Argv.insert(opts.Argv.end(), args.begin(), args.end());
    opts.Cols = cols;
    opts.Rows = rows;
    opts.Dir = dir;
    opts.Env = {{"XDG_CONFIG_HOME", config_.path()}, {"XDG_CACHE_HOME", cache_.path()}, {"LC_ALL", "C.UTF-8"}};
    auto p = Program::Start(opts);
    EXPECT_TRUE(p) << p.error().Message();
    return p ? std::move(*p) : nullptr;
  }

  testsupport::TempDir config_;
  testsupport::TempDir cache_;
};

}  // namespace e2e
