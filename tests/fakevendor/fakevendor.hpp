#pragma once
// A loopback stand-in for the three vendor services (LCSC catalog, JLCPCB parts library, EasyEDA
// components), serving recorded replies. Faults can be injected per request path or per part
// code: latency, error statuses with HTML or empty bodies, malformed JSON, wrong envelopes and
// requests held open past the client's time limit. Used inside test processes and as the
// standalone `fakevendor` program.
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/error.hpp"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace fakevendor {

// Bodies faults commonly answer with.
inline const std::string kHTMLBody = "<html><head><title>Access denied</title></head><body>blocked</body></html>";
inline const std::string kMalformedBody = "{\"code\":200,\"result\":{\"productCode\":";

struct Fault {
  // Which requests: "" every request; text starting with "/" a path prefix; anything else the
  // request's part code or search keyword exactly.
  std::string Match;
  std::optional<int> Status;        // replaces the status
  std::optional<std::string> Body;  // replaces the body
  std::string ContentType = "text/html";
  std::chrono::milliseconds Delay{0};  // before answering
  bool Hang = false;                   // held until Release() or Stop()
  int Times = -1;                      // matching requests it applies to; -1 without end

  // An answer with this status and body.
  static Fault Reply(int status, std::string body, std::string type = "text/html") {
    Fault f;
    f.Status = status;
    f.Body = std::move(body);
    f.ContentType = std::move(type);
    return f;
  }
  // The normal answer, held until released.
  static Fault Held() {
    Fault f;
    f.Hang = true;
    return f;
  }
  // The normal answer, late.
  static Fault Slow(std::chrono::milliseconds d) {
    Fault f;
    f.Delay = d;
    return f;
  }
  Fault& On(std::string match) {
    Match = std::move(match);
    return *this;
  }
  Fault& Only(int times) {
    Times = times;
    return *this;
  }
};

struct Request {
  std::string Method;
  std::string Path;     // decoded
  std::string Target;   // as sent
  std::string Subject;  // the part code or keyword the request is about
  std::string Body;
  std::map<std::string, std::string> Headers;
  std::chrono::steady_clock::time_point At;
};

// The recorded vendor samples: fixtures/vendor in the shared fixtures folder.
std::string DefaultFixtures();

class Server {
 public:
  // Loads the samples from `vendorDir` (missing files are skipped).
  explicit Server(const std::string& vendorDir = DefaultFixtures());
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on host:port (0 picks a free port) and serves on background threads.
  base::Status Start(const std::string& host = "127.0.0.1", int port = 0);
  void Stop();
  int Port() const { return port_; }
  std::string URL() const;

  // Catalog content, each record as its exact JSON text.
  void AddLCSC(const std::string& product);
  void AddJLCPCB(const std::string& component);
  void AddEasyEDA(const std::string& code, const std::string& result);
  // Serves the generated catalog (catalog.hpp) in both catalogs, beside the recorded samples;
  // a code already served keeps its recorded record.
  void AddCatalog();
  // Serves every LCSC product in the JLCPCB library too (as Extended parts), for trying the
  // program offline with more than the one recorded JLCPCB row.
  void MirrorLCSCIntoJLCPCB();

  void SetLatency(std::chrono::milliseconds d);
  void AddFault(Fault f);
  void ClearFaults();
  // Lets every held request answer.
  void Release();

  std::vector<Request> Requests() const;
  // Requests whose decoded path starts with `prefix`.
  int Count(const std::string& prefix = "") const;
  int InFlight() const;
  int MaxInFlight() const;

  size_t LCSCCount() const;
  size_t JLCPCBCount() const;
  size_t EasyEDACount() const;

 private:
  struct Reply {
    int status = 200;
    std::string body;
    std::string type = "application/json";
  };
  void handle(const httplib::Request& req, httplib::Response& res);
  Reply route(const httplib::Request& req, std::string& subject);
  Reply lcscDetail(const std::string& code) const;
  Reply lcscSearch(const std::string& body, std::string& subject) const;
  Reply jlcpcbList(const std::string& body, std::string& subject) const;
  Reply easyedaComponents(const std::string& code) const;
  // The records answering a search keyword, best first.
  struct Row;
  static std::vector<const std::string*> answer(const std::vector<Row>& rows, const std::string& keyword,
                                                bool basicOnly);
  // Waits up to `d`, or until released/stopped when `hold`; false when the server is stopping.
  void pause(std::chrono::milliseconds d, bool hold);

  // One catalog record: its exact text, its code, and the lower-case text searches look in.
  struct Row {
    std::string raw;
    std::string code;
    std::string haystack;
    bool basic = false;
  };

  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<Row> lcsc_, jlcpcb_;
  std::map<std::string, std::string> easyeda_;
  std::vector<Fault> faults_;
  std::vector<Request> log_;
  std::chrono::milliseconds latency_{0};
  int inFlight_ = 0, maxInFlight_ = 0;
  unsigned long releases_ = 0;
  bool stopping_ = false;

  std::unique_ptr<httplib::Server> svr_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace fakevendor
