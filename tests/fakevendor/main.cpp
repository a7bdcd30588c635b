// The fake vendor service as a program, with the recorded samples and the generated catalog: for
// the end-to-end tests and for trying taldrun offline.
//   fakevendor [-port N] [-host ADDR] [-fixtures DIR] [-latency MS] [-fault MATCH=STATUS[:html|empty|malformed]]...
// Prints the address it listens on, then serves until interrupted.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/strings.hpp"
#include "fakevendor/fakevendor.hpp"

namespace {

// Returns the exit code for main to pass on: 2 when there is a complaint, 0 when help was asked
// for.
int usage(const char* why) {
  if (why) std::fprintf(stderr, "fakevendor: %s\n", why);
  std::fprintf(stderr,
               "usage: fakevendor [-port N] [-host ADDR] [-fixtures DIR] [-latency MS]\n"
               "                  [-fault MATCH=STATUS[:html|empty|malformed]]...\n"
               "  MATCH is a part code, a search keyword, or a path prefix starting with /\n");
  return why ? 2 : 0;
}

bool parseInt(const char* s, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  // Rejects empty text and trailing characters, so "12x" fails. Overflow fails as well, because
  // strtol then returns the largest or smallest long, which is out of range; the upper limit also
  // keeps the cast to int exact.
  if (!*s || *end || v < 0 || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

// Splits at the last "=", so MATCH may itself contain one. "C1525=503:empty" answers that part
// with status 503 and no body, and "=500" applies to every request with the HTML body, the default
// kind.
bool parseFault(const std::string& rule, fakevendor::Fault& f) {
  size_t eq = rule.rfind('=');
  if (eq == std::string::npos) return false;
  f.Match = rule.substr(0, eq);
  std::vector<std::string> parts = base::Split(rule.substr(eq + 1), ':');
  int status = 0;
  if (parts.empty() || !parseInt(parts[0].c_str(), status)) return false;
  f.Status = status;
  std::string kind = parts.size() > 1 ? parts[1] : "html";
  if (kind == "html") f.Body = fakevendor::kHTMLBody;
  else if (kind == "empty") f.Body = "";
  else if (kind == "malformed") f.Body = fakevendor::kMalformedBody;
  else return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string host = "127.0.0.1", fixtures = fakevendor::DefaultFixtures();
  int port = 0, latency = 0;
  std::vector<fakevendor::Fault> faults;
  for (int i = 1; i < argc; ++i) {
    // Extra leading dashes are dropped, so "--port" and "-port" are the same flag.
    std::string flag = argv[i];
    while (flag.starts_with("--")) flag.erase(0, 1);
    // Tested before the argument check, since help is the one flag without a value.
    if (flag == "-h" || flag == "-help") return usage(nullptr);
    if (i + 1 >= argc) return usage(("flag needs an argument: " + flag).c_str());
    const char* value = argv[++i];
    if (flag == "-port") {
      if (!parseInt(value, port) || port > 65535) return usage("bad -port");
    } else if (flag == "-host") {
      host = value;
    } else if (flag == "-fixtures") {
      fixtures = value;
    } else if (flag == "-latency") {
      if (!parseInt(value, latency)) return usage("bad -latency");
    } else if (flag == "-fault") {
      fakevendor::Fault f;
      if (!parseFault(value, f)) return usage("bad -fault");
      faults.push_back(f);
    } else {
      return usage(("unknown flag: " + flag).c_str());
    }
  }

  // Signals are taken synchronously below, so block them before the server's threads exist.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  // Threads inherit the mask of the thread that creates them, so none of the server's threads can
  // take these signals and end the process before sigwait sees them.
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  fakevendor::Server server(fixtures);
  // The catalog goes in before the mirroring, so its parts keep their own JLCPCB records and
  // mirroring only fills in codes still absent there.
  server.AddCatalog();
  server.MirrorLCSCIntoJLCPCB();
  server.SetLatency(std::chrono::milliseconds(latency));
  for (auto& f : faults) server.AddFault(f);
  if (auto ok = server.Start(host, port); !ok) {
    std::fprintf(stderr, "%s\n", ok.error().Message().c_str());
    return 1;
  }
  // Printed after Start, when a requested port of 0 has become the real one.
  std::printf("fakevendor listening on http://%s:%d (%zu LCSC, %zu JLCPCB, %zu EasyEDA records)\n", host.c_str(),
              server.Port(), server.LCSCCount(), server.JLCPCBCount(), server.EasyEDACount());
  // Output to a pipe is buffered in full, so without the flush a script waiting for the address
  // would not see it while the server runs.
  std::fflush(stdout);
  int sig = 0;
  sigwait(&stop, &sig);
  server.Stop();
  return 0;
}
