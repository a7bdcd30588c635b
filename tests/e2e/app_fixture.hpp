#pragma once
// Runs the real taldrun binary in a pseudo-terminal with its own settings and cache folders, the
// vendor addresses pointed at a closed local port so no test ever reaches the internet, or, after
// serveCatalog, at the fake vendor serving the generated catalog on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "e2e/harness.hpp"
#include "e2e/program.hpp"
#include "fakevendor/fakevendor.hpp"
#include "support/fixtures.hpp"

namespace e2e {

class AppTest : public ::testing::Test {
 protected:
  // Starts the fake vendor with the recorded samples and (unless `generated` is false, for tests
  // that serve their own records) the generated catalog, each reply `latency` late; programs
  // started afterwards talk to it.
  fakevendor::Server& serveCatalog(std::chrono::milliseconds latency = std::chrono::milliseconds(0),
                                   bool generated = true) {
    vendor_ = std::make_unique<fakevendor::Server>();
    if (generated) vendor_->AddCatalog();
    vendor_->SetLatency(latency);
    auto ok = vendor_->Start();
    EXPECT_TRUE(ok) << ok.error().Message();
    return *vendor_;
  }

  void TearDown() override {
    if (vendor_) vendor_->Stop();
  }

  // The program with these arguments in `dir`, with its own settings (written now) and cache.
  Options appOptions(const std::vector<std::string>& args, const std::string& dir) {
    std::filesystem::create_directories(config_.path() + "/taldrun");
    std::string url = vendor_ ? vendor_->URL() : "http://127.0.0.1:9";
    config_.write("taldrun/config.json", R"({"lcsc_url": ")" + url + R"(", "jlcpcb_url": ")" + url +
                                             R"(", "easyeda_url": ")" + url + R"("})");
    Options opts;
    opts.Argv = {ProgramPath()};
    opts.Argv.insert(opts.Argv.end(), args.begin(), args.end());
    opts.Dir = dir;
    // Exact colours, whatever the environment the tests run in; env_ may ask for less.
    opts.Env = {{"XDG_CONFIG_HOME", config_.path()}, {"XDG_CACHE_HOME", cache_.path()}, {"LC_ALL", "C.UTF-8"},
                {"COLORTERM", "truecolor"}, {"NO_COLOR", ""}};
    opts.Env.insert(opts.Env.end(), env_.begin(), env_.end());
    return opts;
  }

  std::unique_ptr<Program> startApp(const std::vector<std::string>& args, int cols, int rows, const std::string& dir) {
    Options opts = appOptions(args, dir);
    opts.Cols = cols;
    opts.Rows = rows;
    auto p = Program::Start(opts);
    EXPECT_TRUE(p) << p.error().Message();
    return p ? std::move(*p) : nullptr;
  }

  testsupport::TempDir config_;
  testsupport::TempDir cache_;
  std::unique_ptr<fakevendor::Server> vendor_;
  // Extra environment for the program (a PATH with stand-in tools).
  std::vector<std::pair<std::string, std::string>> env_;
};

}  // namespace e2e
