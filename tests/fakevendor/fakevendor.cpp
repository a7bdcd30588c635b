/*
 * Answers HTTP requests on the vendor paths from records held in memory, with latency and faults
 * applied on the way out. Records enter through the Add methods as JSON text, and that same text
 * is later spliced into a reply envelope. For each request, handle has route build the normal
 * reply, then logs the request, picks a fault, waits, and overrides status or body. The mutex mu_
 * guards records, faults, log and counters; it is not recursive, so no method calls another
 * locking one while holding it. Stop wakes waiting requests before it joins the listening thread.
 */
#include "fakevendor/fakevendor.hpp"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "base/paths.hpp"
#include "base/strings.hpp"
#include "fakevendor/catalog.hpp"
#include "webjson/decode.hpp"

namespace fakevendor {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

constexpr const char* kLCSCDetail = "/ftps/wm/product/detail";
constexpr const char* kLCSCSearch = "/ftps/wm/product/query/list";
constexpr const char* kJLCPCBList = "/api/overseas-pcb-order/v1/shoppingCart/smtGood/selectSmtComponentList";
constexpr const char* kEasyEDA = "/api/products/";
// A held request gives up by itself eventually, so a forgotten Release cannot wedge a test run.
constexpr std::chrono::seconds kMaxHold{120};

// A missing member, a null and a number all read as "", so callers can compare or concatenate
// without checking types first.
std::string text(const json& obj, const char* key) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_string() ? it->get<std::string>() : "";
}

// How well a record answers a keyword, as the real services rank: records holding more of the
// words first, then those holding them as whole words; a record holding none is no answer. The
// services answer fuzzily, so "100nF 0402" also brings 0603 capacitors and 0402 resistors.
struct Relevance {
  int words = 0;  // keyword words found
  int whole = 0;  // of those, found as whole words
};

// The haystack must already be lower case, since only the keyword is lowered here. An empty
// keyword, or one of spaces alone, finds no words and so matches no record.
Relevance relevance(const std::string& haystack, const std::string& keyword) {
  Relevance r;
  for (const std::string& w : base::Split(base::ToLower(keyword), ' ')) {
    if (w.empty()) continue;
    size_t first = haystack.find(w);
    if (first == std::string::npos) continue;
    ++r.words;
    // The first hit may sit inside a longer word, so later ones are tried too. For "10k" in
    // "110kohm 10k" the hit at 1 follows a "1" and fails, but the hit at 8 follows a space and
    // ends the text, so the word counts as whole.
    for (size_t at = first; at != std::string::npos; at = haystack.find(w, at + 1)) {
      // Only spaces and newlines bound a word. The newline matters because the Add methods end
      // each field with one, which also keeps a keyword word from matching across two fields.
      bool startOK = at == 0 || haystack[at - 1] == ' ' || haystack[at - 1] == '\n';
      size_t end = at + w.size();
      bool endOK = end == haystack.size() || haystack[end] == ' ' || haystack[end] == '\n';
      if (startOK && endOK) {
        ++r.whole;
        break;
      }
    }
  }
  return r;
}

}  // namespace

// The result points into the rows, so the caller must hold mu_ until it has copied the text out:
// an Add call could reallocate the vector and leave the pointers dangling.
std::vector<const std::string*> Server::answer(const std::vector<Row>& rows, const std::string& keyword,
                                               bool basicOnly) {
  std::vector<std::pair<Relevance, const std::string*>> hits;
  for (const Row& r : rows) {
    if (basicOnly && !r.basic) continue;
    Relevance rel = relevance(r.haystack, keyword);
    if (rel.words > 0) hits.push_back({rel, &r.raw});
  }
  // The sort is stable so that equal records stay in the order they were added. Successive pages
  // of one search then fit together without repeats or gaps, as each page request ranks the
  // records anew.
  std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) {
    return a.first.words != b.first.words ? a.first.words > b.first.words : a.first.whole > b.first.whole;
  });
  std::vector<const std::string*> out;
  out.reserve(hits.size());
  for (const auto& h : hits) out.push_back(h.second);
  return out;
}

namespace {

// Zero and negative numbers also give the fallback, so a page number is at least 1 and the page -
// 1 in the searches cannot go below zero.
int intOr(const json& obj, const char* key, int fallback) {
  auto it = obj.find(key);
  return it != obj.end() && it->is_number_integer() && it->get<int>() > 0 ? it->get<int>() : fallback;
}

// Joins the texts without parsing them, so key order, spacing and number formats reach the client
// exactly as recorded. No rows give "[]".
std::string joinRaw(const std::vector<const std::string*>& rows) {
  std::string out = "[";
  for (size_t i = 0; i < rows.size(); ++i) out += (i ? "," : "") + *rows[i];
  return out + "]";
}

// The elements of an array member, each as exact text; nothing when absent or malformed.
std::vector<std::string> rawList(const std::string& doc, std::initializer_list<const char*> path) {
  // Each key narrows the text to one member, so {"data", "componentPageInfo", "list"} descends
  // three objects before the array is split. An empty path splits the document itself.
  std::string cur = doc;
  for (const char* key : path) {
    auto m = webjson::RawMember(cur, key);
    if (!m || m->empty()) return {};
    cur = std::move(*m);
  }
  auto elems = webjson::RawElements(cur);
  return elems ? std::move(*elems) : std::vector<std::string>{};
}

std::string rawAt(const std::string& doc, const char* key) {
  auto m = webjson::RawMember(doc, key);
  return m ? *m : "";
}

}  // namespace

// TALDRUN_FIXTURES is a macro supplied by the build, so the default folder is fixed at compile
// time.
std::string DefaultFixtures() { return std::string(TALDRUN_FIXTURES) + "/vendor"; }

// An unreadable file reads as "" and adds nothing. The order of loading is also the order in which
// equally ranked search hits come back.
Server::Server(const std::string& vendorDir) {
  auto read = [](const fs::path& p) { return base::ReadFile(p.string()).value_or(""); };
  std::error_code ec;
  if (std::string d = read(fs::path(vendorDir) / "lcsc/product_detail_C1525.json"); !d.empty()) {
    std::string product = rawAt(d, "result");
    if (!product.empty()) {
      // The alternatives nested in the detail record are added as products of their own, ahead of
      // the product that lists them.
      for (const std::string& alt : rawList(product, {"alternatePartList"})) AddLCSC(alt);
      AddLCSC(product);
    }
  }
  for (const std::string& p : rawList(read(fs::path(vendorDir) / "lcsc/search_v3_model_RP2040.json"),
                                      {"result", "exactMatchResult"}))
    AddLCSC(p);
  for (const std::string& c :
       rawList(read(fs::path(vendorDir) / "jlcpcb/search_C25744.json"), {"data", "componentPageInfo", "list"}))
    AddJLCPCB(c);
  // With the error code given, a missing easyeda folder yields an empty range instead of throwing.
  // The part code is the file name without its suffix: "C1525.raweasy.json" is stored under
  // "C1525".
  for (const auto& e : fs::directory_iterator(fs::path(vendorDir) / "easyeda", ec)) {
    std::string name = e.path().filename().string();
    const std::string suffix = ".raweasy.json";
    if (name.size() > suffix.size() && name.ends_with(suffix))
      AddEasyEDA(name.substr(0, name.size() - suffix.size()), read(e.path()));
  }
}

Server::~Server() { Stop(); }

// Text that is not a JSON object, such as "null" or broken JSON, is dropped silently; parsing is
// told not to throw. Parsing serves only to find the code and the searchable fields, while the row
// keeps the text as given. Codes are not checked for duplicates here.
void Server::AddLCSC(const std::string& product) {
  json p = json::parse(product, nullptr, false);
  if (!p.is_object()) return;
  Row r{product, text(p, "productCode"), "", false};
  for (const char* k : {"productCode", "productModel", "productIntroEn", "productNameEn", "brandNameEn",
                        "catalogName", "parentCatalogName", "encapStandard"})
    r.haystack += base::ToLower(text(p, k)) + "\n";
  // The row is complete before the lock is taken, so requests being served wait only for the
  // append.
  std::lock_guard lock(mu_);
  lcsc_.push_back(std::move(r));
}

void Server::AddJLCPCB(const std::string& component) {
  json c = json::parse(component, nullptr, false);
  if (!c.is_object()) return;
  // The library type is compared in lower case, so "Base" counts as basic too. The flag decides
  // whether the record survives a search limited to basic parts.
  Row r{component, text(c, "componentCode"), "", base::ToLower(text(c, "componentLibraryType")) == "base"};
  for (const char* k : {"componentCode", "componentModelEn", "componentBrandEn", "componentSpecificationEn",
                        "describe", "firstSortName", "secondSortName"})
    r.haystack += base::ToLower(text(c, k)) + "\n";
  std::lock_guard lock(mu_);
  jlcpcb_.push_back(std::move(r));
}

// A second call with the same code replaces the first result. The text is stored unparsed and
// later placed in the reply as it is.
void Server::AddEasyEDA(const std::string& code, const std::string& result) {
  std::lock_guard lock(mu_);
  easyeda_[code] = result;
}

// Works on a copy of the LCSC rows, because AddJLCPCB takes mu_ itself and would deadlock if the
// lock were held across the loop.
void Server::MirrorLCSCIntoJLCPCB() {
  std::vector<Row> products;
  {
    std::lock_guard lock(mu_);
    products = lcsc_;
  }
  for (const Row& row : products) {
    json p = json::parse(row.raw, nullptr, false);
    json c = {{"componentCode", text(p, "productCode")},
              {"componentModelEn", text(p, "productModel")},
              {"componentBrandEn", text(p, "brandNameEn")},
              {"componentSpecificationEn", text(p, "encapStandard")},
              {"describe", text(p, "productIntroEn")},
              {"dataManualUrl", text(p, "pdfUrl")},
              {"firstSortName", text(p, "catalogName")},
              {"secondSortName", text(p, "parentCatalogName")},
              {"componentLibraryType", "expand"},
              {"preferredComponentFlag", false},
              {"leastPatchNumber", 1},
              {"lossNumber", 0},
              {"stockCount", p.value("stockNumber", 0)},
              {"minPurchaseNum", p.value("minBuyNumber", 0)},
              {"componentPrices", json::array()},
              {"attributes", json::array()}};
    // Each price step is renamed to the other service's keys: {"ladder":10,"usdPrice":0.5} becomes
    // {"startNumber":10,"productPrice":0.5}. An absent or null list leaves the array empty.
    if (auto it = p.find("productPriceList"); it != p.end() && it->is_array())
      for (const json& pr : *it)
        c["componentPrices"].push_back({{"startNumber", pr.value("ladder", 0)}, {"productPrice", pr.value("usdPrice", 0.0)}});
    if (auto it = p.find("paramVOList"); it != p.end() && it->is_array())
      for (const json& pa : *it)
        c["attributes"].push_back({{"attribute_name_en", text(pa, "paramNameEn")},
                                   {"attribute_value_name", text(pa, "paramValueEn")}});
    // The code is looked up afresh for each product, so recorded rows win, two products with one
    // code give one mirrored row, and a second call adds nothing.
    bool known = false;
    {
      std::lock_guard lock(mu_);
      for (const Row& j : jlcpcb_) known = known || j.code == text(p, "productCode");
    }
    // Going through AddJLCPCB builds the search text as for any other record. The "expand" type
    // set above keeps mirrored parts out of searches limited to basic parts.
    if (!known) AddJLCPCB(c.dump());
  }
}

void Server::AddCatalog() {
  // The known codes are collected before anything is added, and the lock is released because the
  // Add methods take it. The two sets are separate, so a part recorded in one catalog is still
  // generated for the other.
  std::set<std::string> lcscKnown, jlcpcbKnown;
  {
    std::lock_guard lock(mu_);
    for (const Row& r : lcsc_) lcscKnown.insert(r.code);
    for (const Row& r : jlcpcb_) jlcpcbKnown.insert(r.code);
  }
  for (const CatalogPart& p : Catalog()) {
    if (!lcscKnown.count(p.Code)) AddLCSC(LCSCProduct(p));
    if (!jlcpcbKnown.count(p.Code)) AddJLCPCB(JLCPCBComponent(p));
  }
}

size_t Server::LCSCCount() const {
  std::lock_guard lock(mu_);
  return lcsc_.size();
}
size_t Server::JLCPCBCount() const {
  std::lock_guard lock(mu_);
  return jlcpcb_.size();
}
size_t Server::EasyEDACount() const {
  std::lock_guard lock(mu_);
  return easyeda_.size();
}

void Server::SetLatency(std::chrono::milliseconds d) {
  std::lock_guard lock(mu_);
  latency_ = d;
}

void Server::AddFault(Fault f) {
  std::lock_guard lock(mu_);
  faults_.push_back(std::move(f));
}

void Server::ClearFaults() {
  std::lock_guard lock(mu_);
  faults_.clear();
}

// Counts releases instead of setting a flag, so one call frees the requests held now while later
// ones are held again with nothing to reset.
void Server::Release() {
  std::lock_guard lock(mu_);
  ++releases_;
  cv_.notify_all();
}

// Returns a copy, so a test can walk the log while requests still arrive. The log is never
// cleared, so it and Count cover the server's whole life.
std::vector<Request> Server::Requests() const {
  std::lock_guard lock(mu_);
  return log_;
}

int Server::Count(const std::string& prefix) const {
  std::lock_guard lock(mu_);
  return static_cast<int>(std::count_if(log_.begin(), log_.end(),
                                        [&](const Request& r) { return r.Path.starts_with(prefix); }));
}

int Server::InFlight() const {
  std::lock_guard lock(mu_);
  return inFlight_;
}

int Server::MaxInFlight() const {
  std::lock_guard lock(mu_);
  return maxInFlight_;
}

std::string Server::URL() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Makes a new httplib server each time, so Start can follow a Stop; records, faults and log carry
// over.
base::Status Server::Start(const std::string& host, int port) {
  svr_ = std::make_unique<httplib::Server>();
  // Enough workers for every request a test holds open at once, and more.
  svr_->new_task_queue = [] { return new httplib::ThreadPool(64); };
  // Headers and body go out in separate writes; without this each reply waits for a delayed ACK.
  svr_->set_tcp_nodelay(true);
  // One handler takes every path for these four methods, so unknown paths are logged and can be
  // given faults too.
  auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
  svr_->Get(".*", handler);
  svr_->Post(".*", handler);
  svr_->Put(".*", handler);
  svr_->Delete(".*", handler);
  // Both ways of binding report failure as -1, while port 0 yields the port the system picked.
  int bound = port == 0 ? svr_->bind_to_any_port(host) : (svr_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) return base::Fail("fakevendor: cannot listen on " + host + ":" + std::to_string(port));
  port_ = bound;
  {
    std::lock_guard lock(mu_);
    // Stop leaves this set, and while it is set pause returns without waiting.
    stopping_ = false;
  }
  // Bound already: connections made before the loop starts wait in the backlog.
  thread_ = std::thread([this] { svr_->listen_after_bind(); });
  // stop() only reaches a loop that is running, so do not hand out a server that could miss it.
  for (int i = 0; i < 5000 && !svr_->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!svr_->is_running()) {
    Stop();
    return base::Fail("fakevendor: the server did not start");
  }
  return {};
}

// Can be called repeatedly or without a Start, as each step checks for something to stop. The flag
// goes first: shutting down httplib waits for its workers, and a held request would otherwise keep
// the join waiting up to kMaxHold.
void Server::Stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    cv_.notify_all();
  }
  if (svr_) svr_->stop();
  if (thread_.joinable()) thread_.join();
  svr_.reset();
}

void Server::pause(std::chrono::milliseconds d, bool hold) {
  std::unique_lock lock(mu_);
  // Release does not cut a delay short; only stopping does. The wait gives up the lock, so other
  // requests proceed meanwhile.
  if (d.count() > 0) cv_.wait_for(lock, d, [&] { return stopping_; });
  if (hold) {
    // The count is read when the hold begins, so only a later Release ends it.
    unsigned long seen = releases_;
    cv_.wait_for(lock, kMaxHold, [&] { return stopping_ || releases_ != seen; });
  }
}

void Server::handle(const httplib::Request& req, httplib::Response& res) {
  std::string subject;
  // Runs before the lock is taken, since the reply builders lock mu_ themselves. The reply
  // therefore reflects the records at arrival, even if more are added while the request waits.
  Reply reply = route(req, subject);

  std::optional<Fault> fault;
  std::chrono::milliseconds latency;
  {
    std::lock_guard lock(mu_);
    // Logged before the wait, so a test can see a held request through Requests or InFlight and
    // then release it.
    Request r{req.method, req.path, req.target, subject, req.body, {}, std::chrono::steady_clock::now()};
    for (const auto& [k, v] : req.headers) r.Headers[k] = v;
    log_.push_back(std::move(r));
    maxInFlight_ = std::max(maxInFlight_, ++inFlight_);
    latency = latency_;
    for (Fault& f : faults_) {
      // A path fault matches by prefix, any other by the exact subject, case included. The first
      // match with uses left wins and the rest are ignored: after a fault limited to 2 requests,
      // the third falls through to the next matching fault.
      bool hit = f.Match.empty() || (f.Match.starts_with("/") ? req.path.starts_with(f.Match) : f.Match == subject);
      if (!hit || f.Times == 0) continue;
      if (f.Times > 0) --f.Times;
      // Copied because the lock is dropped for the wait, during which ClearFaults may empty the
      // list.
      fault = f;
      break;
    }
  }
  pause(latency + (fault ? fault->Delay : std::chrono::milliseconds(0)), fault && fault->Hang);
  if (fault) {
    // Status and body are replaced independently, so a fault with only a status keeps the normal
    // body and its content type.
    if (fault->Status) reply.status = *fault->Status;
    if (fault->Body) {
      reply.body = *fault->Body;
      reply.type = fault->ContentType;
    }
  }
  res.status = reply.status;
  res.set_content(reply.body, reply.type.c_str());
  // The request stops counting as in flight once its reply is set, before httplib writes it out.
  std::lock_guard lock(mu_);
  --inFlight_;
}

Server::Reply Server::route(const httplib::Request& req, std::string& subject) {
  if (req.method == "GET" && req.path == kLCSCDetail) {
    subject = req.get_param_value("productCode");
    return lcscDetail(subject);
  }
  if (req.method == "POST" && req.path == kLCSCSearch) return lcscSearch(req.body, subject);
  if (req.method == "POST" && req.path == kJLCPCBList) return jlcpcbList(req.body, subject);
  const std::string suffix = "/components";
  // The size check demands at least one character of code and rejects "/api/products/components",
  // where prefix and suffix share a slash. In "/api/products/C1525/components" the 30 characters
  // less 14 and 11 leave the 5 of "C1525".
  if (req.method == "GET" && req.path.starts_with(kEasyEDA) && req.path.ends_with(suffix) &&
      req.path.size() > std::string_view(kEasyEDA).size() + suffix.size()) {
    subject = req.path.substr(std::string_view(kEasyEDA).size(),
                              req.path.size() - std::string_view(kEasyEDA).size() - suffix.size());
    return easyedaComponents(subject);
  }
  return Reply{404, "404 page not found", "text/plain"};
}

// The code must match exactly, and the first row wins if several share it. An unknown code is
// still a 200 reply, with a null result.
Server::Reply Server::lcscDetail(const std::string& code) const {
  std::lock_guard lock(mu_);
  for (const Row& r : lcsc_)
    if (r.code == code) return Reply{200, R"({"code":200,"msg":null,"result":)" + r.raw + R"(,"ok":true})"};
  return Reply{200, R"({"code":200,"msg":null,"result":null,"ok":true})"};
}

Server::Reply Server::lcscSearch(const std::string& body, std::string& subject) const {
  json q = json::parse(body, nullptr, false);
  if (!q.is_object()) return Reply{400, R"({"code":400,"msg":"bad request","result":null,"ok":false})"};
  subject = text(q, "keyword");
  int page = intOr(q, "currentPage", 1), size = intOr(q, "pageSize", 25);
  std::lock_guard lock(mu_);
  std::vector<const std::string*> hits = answer(lcsc_, subject, false);
  // Both ends are clamped to the hit count. With 30 hits and size 25, page 2 covers 25 to 30 and
  // page 3 is empty; totalRow stays 30 on every page.
  size_t from = std::min(hits.size(), static_cast<size_t>(page - 1) * static_cast<size_t>(size));
  size_t to = std::min(hits.size(), from + static_cast<size_t>(size));
  std::vector<const std::string*> shown(hits.begin() + static_cast<long>(from), hits.begin() + static_cast<long>(to));
  return Reply{200, R"({"code":200,"msg":null,"result":{"currPage":)" + std::to_string(page) +
                        R"(,"pageRow":)" + std::to_string(size) + R"(,"totalRow":)" + std::to_string(hits.size()) +
                        R"(,"dataList":)" + joinRaw(shown) + R"(},"ok":true})"};
}

Server::Reply Server::jlcpcbList(const std::string& body, std::string& subject) const {
  json q = json::parse(body, nullptr, false);
  // Unlike the LCSC search, a bad body is reported inside the envelope while the HTTP status stays
  // 200.
  if (!q.is_object()) return Reply{200, R"({"success":false,"code":400,"message":"bad request","data":null})"};
  subject = text(q, "keyword");
  // Any other library type, or none, searches the whole library.
  bool basicOnly = text(q, "componentLibraryType") == "base";
  int page = intOr(q, "currentPage", 1), size = intOr(q, "pageSize", 25);
  std::lock_guard lock(mu_);
  std::vector<const std::string*> hits = answer(jlcpcb_, subject, basicOnly);
  size_t from = std::min(hits.size(), static_cast<size_t>(page - 1) * static_cast<size_t>(size));
  size_t to = std::min(hits.size(), from + static_cast<size_t>(size));
  std::vector<const std::string*> shown(hits.begin() + static_cast<long>(from), hits.begin() + static_cast<long>(to));
  // Past the last page the service sends a null list, not an empty one.
  std::string list = shown.empty() ? "null" : joinRaw(shown);
  return Reply{200, R"({"code":200,"data":{"componentPageInfo":{"total":)" + std::to_string(hits.size()) +
                        R"(,"list":)" + list + R"(,"pageNum":)" + std::to_string(page) + R"(,"pageSize":)" +
                        std::to_string(size) + R"(}},"message":null})"};
}

Server::Reply Server::easyedaComponents(const std::string& code) const {
  std::lock_guard lock(mu_);
  auto it = easyeda_.find(code);
  if (it == easyeda_.end()) return Reply{200, R"({"success":false,"code":0,"message":"","result":null})"};
  return Reply{200, R"({"success":true,"code":0,"result":)" + it->second + "}"};
}

}  // namespace fakevendor
