#include "tui/app/opener.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/paths.hpp"
#include "support/fixtures.hpp"

namespace tui {
namespace {

// An opener that records its arguments, one a line.
std::string fakeOpener(const testsupport::TempDir& dir) {
  std::string script = dir.write("opener", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"$0.args.tmp\"\nmv \"$0.args.tmp\" \"$0.args\"\n");
  chmod(script.c_str(), 0755);
  return script;
}

// The opener runs on its own; wait for its record to appear.
std::string recordedArgs(const std::string& script) {
  for (int i = 0; i < 500; ++i) {
    if (auto text = base::ReadFile(script + ".args")) return *text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return "(opener never ran)";
}

TEST(OpenExternal, PassesWebAddressesAndFilesAsOneArgument) {
  testsupport::TempDir dir;
  std::string opener = fakeOpener(dir);
  ASSERT_TRUE(openExternalWith(opener, "https://example.com/ds.pdf?a=1&b=$(reboot)"));
  EXPECT_EQ(recordedArgs(opener), "https://example.com/ds.pdf?a=1&b=$(reboot)\n");
  std::remove((opener + ".args").c_str());

  std::string sheet = dir.write("-rf sheet.pdf", "%PDF");
  ASSERT_TRUE(openExternalWith(opener, sheet));
  EXPECT_EQ(recordedArgs(opener), sheet + "\n");
  // The opener was started from a child that has already been reaped: no zombie is left.
  int status = 0;
  EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1);
}

TEST(OpenExternal, RefusesAnythingElse) {
  testsupport::TempDir dir;
  std::string opener = fakeOpener(dir);
  for (const std::string& target : {std::string(""), std::string("file:///etc/passwd"), std::string("javascript:alert(1)"),
                                    std::string("--help"), dir.path(), dir.file("missing.pdf"),
                                    std::string("https://example.com/\nX")}) {
    EXPECT_FALSE(openExternalWith(opener, target)) << target;
  }
  EXPECT_FALSE(openExternalWith("no-such-opener-anywhere", "https://example.com"));
}

// A datasheet address comes from a vendor's reply: only a web address is handed on, never a file
// of this machine, whatever the reply names.
TEST(OpenWebAddress, TakesOnlyHttpAddressesFromVendorData) {
  testsupport::TempDir dir;
  std::string opener = fakeOpener(dir);
  std::string local = dir.write("sheet.pdf", "%PDF");
  for (const std::string& target : {local, std::string("/etc/passwd"), std::string("file://") + local,
                                    std::string("ftp://example.com/x.pdf"), std::string("~/x.pdf")}) {
    auto r = openWebAddressWith(opener, target);
    ASSERT_FALSE(r) << target;
    EXPECT_EQ(r.error().Message(), "not a web address: \"" + target + "\"");
  }
  ASSERT_TRUE(openWebAddressWith(opener, "HTTPS://example.com/ds.pdf"));
  EXPECT_EQ(recordedArgs(opener), "HTTPS://example.com/ds.pdf\n");
}

}  // namespace
}  // namespace tui
