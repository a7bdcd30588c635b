// The installed manual and completions describe the program that is built: every flag its usage
// lists is in the manual page and in each shell's completion, and the manual lists no other.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "e2e/piped.hpp"
#include "e2e/program.hpp"
#include "support/fixtures.hpp"

namespace {

using Flags = std::set<std::string>;

// The flags a usage listing names: lines of the form "  -name" or "  -name string".
Flags usageFlags(const std::vector<std::string>& args) {
  e2e::Options run;
  run.Argv = {e2e::ProgramPath()};
  run.Argv.insert(run.Argv.end(), args.begin(), args.end());
  e2e::Piped p = e2e::RunPiped(run);
  EXPECT_EQ(p.status, 0) << p.err;
  Flags out;
  const std::regex flag(R"(^  -([a-z][a-z-]*)( string)?$)");
  for (const std::string& line : base::Split(p.err, '\n'))
    if (std::smatch m; std::regex_match(line, m, flag)) out.insert(m[1]);
  return out;
}

std::string source(const std::string& relative) {
  auto text = base::ReadFile(testsupport::SourceDir() + "/" + relative);
  EXPECT_TRUE(text) << relative;
  return text ? *text : std::string();
}

// The flags a manual section lists as tagged paragraphs: ".TP" followed by ".B \-name" or
// ".BI \-name …".
Flags manualFlags(const std::string& page, const std::string& section) {
  size_t start = page.find(".SH " + section + "\n");
  EXPECT_NE(start, std::string::npos) << section;
  if (start == std::string::npos) return {};
  size_t end = page.find("\n.SH ", start + 1);
  std::string body = page.substr(start, end == std::string::npos ? std::string::npos : end - start);
  Flags out;
  // A dash inside a name is escaped too: ".B \-allow\-stale".
  const std::regex flag(R"(^\.BI? \\-((?:[a-z]|\\-)+))");
  std::string prev;
  for (const std::string& line : base::Split(body, '\n')) {
    if (std::smatch m; prev == ".TP" && std::regex_search(line, m, flag)) {
      std::string name = m[1];
      std::erase(name, '\\');
      out.insert(name);
    }
    prev = line;
  }
  return out;
}

std::string listed(const Flags& f) {
  std::string s;
  for (const std::string& x : f) s += " -" + x;
  return s;
}

}  // namespace

TEST(Manual, ListsEveryFlagOfTheUsageAndNoOther) {
  std::string page = source("packaging/taldrun.1");
  Flags program = usageFlags({"-h"});
  EXPECT_TRUE(program.contains("project") && program.contains("version")) << listed(program);
  EXPECT_EQ(listed(manualFlags(page, "OPTIONS")), listed(program));

  Flags commands = usageFlags({"check", "-h"});
  Flags exporting = usageFlags({"export", "-h"});
  EXPECT_TRUE(exporting.contains("o") && exporting.contains("force")) << listed(exporting);
  commands.insert(exporting.begin(), exporting.end());
  EXPECT_EQ(listed(manualFlags(page, "CHECK AND EXPORT OPTIONS")), listed(commands));
}

TEST(Manual, HasTheSectionsAUserLooksFor) {
  std::string page = source("packaging/taldrun.1");
  for (std::string section : {"NAME", "SYNOPSIS", "OPTIONS", "COMMANDS", "KEYS", "SETTINGS", "EXIT STATUS", "FILES"})
    EXPECT_NE(page.find(".SH " + section + "\n"), std::string::npos) << section;
  for (std::string key : {"default_source", "lcsc_url", "jlcpcb_url", "easyeda_url", "config.json"})
    EXPECT_NE(page.find(key), std::string::npos) << key;
}

TEST(Completions, OfferEveryFlagAndCommand) {
  Flags all = usageFlags({"-h"});
  for (const char* command : {"check", "export"}) {
    Flags f = usageFlags({command, "-h"});
    all.insert(f.begin(), f.end());
  }
  for (std::string file : {"packaging/completions/taldrun.bash", "packaging/completions/_taldrun",
                           "packaging/completions/taldrun.fish"}) {
    std::string text = source(file);
    // fish names a flag without its dash ("-o project"), bash and zsh with it.
    bool fish = file.ends_with(".fish");
    for (const std::string& flag : all)
      EXPECT_NE(text.find(fish ? "-o " + flag + " " : "-" + flag), std::string::npos) << file << ": -" << flag;
    for (std::string command : {"check", "export"}) EXPECT_NE(text.find(command), std::string::npos) << file;
  }
}
