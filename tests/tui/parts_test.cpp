// The Parts tab's browser: searching (debounce, category paging, stale replies), filters,
// sources, pinning and its keys.
#include <gmock/gmock.h>

#include <mutex>

#include "support/fixtures.hpp"
#include "support/printers.hpp"
#include "tui/parts/browser.hpp"
#include "tui/parts/category.hpp"
#include "tui_support.hpp"

namespace tui {
namespace {

// A key press as the Parts tab's handler takes it.
term::KeyMsg press(const std::string& name, const std::string& text = "") { return term::KeyMsg{name, text}; }

part::Part item(const std::string& code, const std::string& category = "", int stock = 10) {
  part::Part p;
  p.Source = "mem";
  p.Code = code;
  p.Category = category;
  p.ParentCat = category.empty() ? "" : "Parent";
  p.Stock = stock;
  p.Datasheet = "https://example.invalid/" + code + ".pdf";
  return p;
}

// A catalog in memory: page n of every search is pages[n - 1]; a page past the end is empty.
class PagedCatalog : public part::Provider {
 public:
  PagedCatalog(std::string id, bool basic) : id_(std::move(id)), basic_(basic) {}
  part::Caps Caps() const override { return {basic_, basic_, false}; }
  base::Result<part::Part> Detail(const std::string& code) override {
    part::Part p = item(code);
    p.Source = id_;
    p.MPN = "full record";
    return p;
  }
  std::string ID() const override { return id_; }
  std::string Label() const override { return id_ == "mem" ? "Memory" : "Other"; }
  part::ReadyState Ready() const override { return {}; }
  base::Result<part::Part> Refresh(const std::string& code) override { return Detail(code); }
  base::Result<part::Result> Search(const part::Query& q) override {
    std::lock_guard lock(mu);
    queries.push_back(q);
    int page = q.Page < 1 ? 1 : q.Page;
    if (failPage == page) return base::Fail("too many requests");
    part::Result r;
    r.Total = 1234;
    r.Dropped = dropped;
    r.Page = page;
    r.PageSize = q.Size;
    if (page <= static_cast<int>(pages.size())) r.Items = pages[page - 1];
    return r;
  }
  std::vector<std::vector<part::Part>> pages;
  std::vector<part::Query> queries;
  int failPage = 0;
  int dropped = 0;  // per page
  std::mutex mu;

 private:
  std::string id_;
  bool basic_;
};

struct Browser {
  // The category file the searches grow lives in a private cache folder.
  testsupport::TempDir cache;
  bool cacheSet = setenv("XDG_CACHE_HOME", cache.path().c_str(), 1) == 0;
  std::shared_ptr<PagedCatalog> mem = std::make_shared<PagedCatalog>("mem", false);
  std::shared_ptr<PagedCatalog> other = std::make_shared<PagedCatalog>("other", true);
  Model m;
  Browser() {
    config::Config cfg = tuitest::offlineConfig("mem");
    m = New("", "", "", cfg, {mem, other}, easyeda::New(cfg));
    Update(m, tuitest::size(120, 40));
    m.mode = modeParts;
    m.load.field.Blur();
  }
  // Runs a search command's task and hands its reply back.
  void finish(const Cmd& c) {
    ASSERT_EQ(c.Kind(), term::CmdKind::Task);
    Update(m, c.Run());
  }
  // The results of a search for `query` with these pages.
  void search(const std::string& query, std::vector<part::Part> page) {
    mem->pages = {std::move(page)};
    m.parts.field.SetValue(query);
    finish(researchParts(m));
  }
  std::vector<std::string> rowCodes() const {
    std::vector<std::string> out;
    for (const part::Part& p : m.parts.rows()) out.push_back(p.Code);
    return out;
  }
};

TEST(PartsSearch, TypingDebouncesAndOnlyTheLastKeystrokeSearches) {
  Browser b;
  b.m.parts.field.Focus();
  std::vector<Cmd> ticks;
  for (const char* c : {"1", "0", "k"}) ticks.push_back(updatePartsKey(b.m, term::KeyMsg{c, c}));
  for (const Cmd& t : ticks) {
    ASSERT_EQ(t.Kind(), term::CmdKind::Tick);
    EXPECT_EQ(t.Delay(), std::chrono::milliseconds(300));
  }
  EXPECT_FALSE(Update(b.m, *ticks[0].TickMsg()));  // a stale number: nothing
  EXPECT_FALSE(b.m.parts.loading);
  b.mem->pages = {{item("C1"), item("C2")}};
  Cmd search = route(b.m, *ticks[2].TickMsg());
  EXPECT_TRUE(b.m.parts.loading);
  b.finish(search);
  EXPECT_FALSE(b.m.parts.loading);
  EXPECT_EQ(b.m.parts.total, 1234);
  EXPECT_EQ(partsCount(b.m), "2 of 1234");
  ASSERT_EQ(b.mem->queries.size(), 1u);
  EXPECT_EQ(b.mem->queries[0].Keyword, "10k");
  EXPECT_EQ(b.mem->queries[0].Size, 100);
  // What the source left out of its reply is counted beside the matches.
  b.mem->dropped = 3;
  b.finish(researchParts(b.m));
  EXPECT_EQ(partsCount(b.m), "2 of 1234 · 3 not Basic, left out");
  // Arrows leave the field without editing it; keys that change nothing start no timer.
  EXPECT_FALSE(updatePartsKey(b.m, press("left")));
}

TEST(PartsSearch, StaleRepliesAndErrors) {
  Browser b;
  b.search("10k", {item("C1")});
  b.mem->pages = {{item("C9")}};
  b.m.parts.field.SetValue("100n");
  Cmd old = researchParts(b.m);
  Msg late = old.Run();
  // The query is erased before the reply comes: the list empties and the reply is void.
  b.m.parts.field.SetValue("");
  EXPECT_FALSE(researchParts(b.m));
  EXPECT_FALSE(b.m.parts.loading);
  Update(b.m, late);
  EXPECT_TRUE(b.m.parts.results.empty());

  b.search("10k", {item("C1")});
  Update(b.m, partsDoneMsg{b.m.parts.token, {}, base::Error("lcsc: busy (code 500)"), {}});
  EXPECT_EQ(b.m.err, "parts: lcsc: busy (code 500)");
  // The results of the query before are no answer to this one: none stay, and the list says why.
  EXPECT_THAT(b.rowCodes(), testing::IsEmpty());
  EXPECT_EQ(b.m.parts.failed, "lcsc: busy (code 500)");
}

TEST(PartsSearch, ACategoryPagesOnUntilEnoughAreInIt) {
  auto pageOf = [](int inCat, int others, const std::string& tag) {
    std::vector<part::Part> page;
    for (int i = 0; i < inCat; ++i) page.push_back(item(tag + "c" + std::to_string(i), " chip resistor "));
    for (int i = 0; i < others; ++i) page.push_back(item(tag + "o" + std::to_string(i), "Other Leaf"));
    return page;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<part::Part>> pages;
    int failPage;
    size_t searches, results;
  };
  for (const Case& c : std::vector<Case>{
           {"enough on the first page", {pageOf(40, 60, "a")}, 0, 1, 100},
           {"three pages to forty", {pageOf(15, 85, "a"), pageOf(15, 85, "b"), pageOf(15, 85, "c")}, 0, 3, 300},
           {"four pages at most", {pageOf(1, 99, "a"), pageOf(1, 99, "b"), pageOf(1, 99, "c"), pageOf(1, 99, "d"),
                                   pageOf(99, 1, "e")}, 0, 4, 400},
           {"an empty page ends it", {pageOf(1, 9, "a")}, 0, 2, 10},
           {"an error keeps what was gathered", {pageOf(1, 9, "a"), pageOf(1, 9, "b")}, 3, 3, 20}}) {
    Browser b;
    b.mem->pages = c.pages;
    b.mem->failPage = c.failPage;
    b.m.parts.cat = "Chip Resistor";
    b.finish(researchParts(b.m));
    EXPECT_EQ(b.mem->queries.size(), c.searches) << c.name;
    EXPECT_EQ(b.m.parts.results.size(), c.results) << c.name;
    EXPECT_EQ(b.mem->queries[0].Keyword, "Chip Resistor") << c.name;  // the category's keyword
    EXPECT_EQ(b.m.parts.total, 1234) << c.name;
    EXPECT_EQ(b.m.err, "") << c.name;
    for (const part::Part& p : b.m.parts.filtered()) EXPECT_EQ(p.Category, " chip resistor ") << c.name;
  }
}

TEST(PartsSearch, ResultsFeedTheCategoryList) {
  Browser b;
  b.m.cat.cats = {{"A", "Known"}};
  b.search("x", {item("C1", "New Leaf")});
  EXPECT_THAT(b.m.cat.cats, testing::ElementsAre(taxonomy::Cat{"A", "Known"}, taxonomy::Cat{"Parent", "New Leaf"}));
}

TEST(PartsFilters, StockCategoryAndCounts) {
  Browser b;
  b.search("x", {item("C1", "Leaf", 0), item("C2", "Leaf"), item("C3", "Other")});
  updatePartsKey(b.m, press("s"));
  EXPECT_THAT(b.rowCodes(), testing::ElementsAre("C2", "C3"));
  b.m.parts.cat = "leaf ";
  EXPECT_THAT(b.rowCodes(), testing::ElementsAre("C2"));
  EXPECT_EQ(partsCount(b.m), "1 of the 3 fetched");
  EXPECT_EQ(countIn(b.m.parts.results, "LEAF"), 2);
  b.m.parts.field.Focus();
  updatePartsKey(b.m, press("ctrl+s"));
  EXPECT_FALSE(b.m.parts.inStockOnly);
  EXPECT_EQ(b.m.parts.field.Value(), "x");  // a filter key, not typing
}

TEST(PartsPins, AtMostFourStayOnTopAcrossSearches) {
  Browser b;
  b.search("x", {item("C1"), item("C2"), item("C3"), item("C4"), item("C5")});
  Cmd pin = updatePartsKey(b.m, press("p"));
  EXPECT_EQ(b.m.flash, "pinned C1 (1/4)");
  EXPECT_TRUE(pin);
  for (const char* k : {"down", "p", "down", " ", "down", "p"}) updatePartsKey(b.m, press(k, k));
  EXPECT_EQ(b.m.parts.pinned.size(), 4u);
  updatePartsKey(b.m, press("down"));
  updatePartsKey(b.m, press("p"));
  EXPECT_EQ(b.m.flash, "4 parts is the most you can compare — unpin one first");
  EXPECT_EQ(b.m.parts.pinned.size(), 4u);
  // A pinned part in the results is listed once, among the pins.
  EXPECT_THAT(b.rowCodes(), testing::ElementsAre("C1", "C2", "C3", "C4", "C5"));
  b.search("y", {item("C9"), item("C3")});
  EXPECT_THAT(b.rowCodes(), testing::ElementsAre("C1", "C2", "C3", "C4", "C9"));
  EXPECT_EQ(partsRows(b.m), b.m.contentH() - 7);
  // Unpinning keeps the others in order.
  b.m.parts.cursor = 1;
  updatePartsKey(b.m, press("enter"));
  EXPECT_EQ(b.m.flash, "unpinned C2");
  EXPECT_THAT(b.rowCodes(), testing::ElementsAre("C1", "C3", "C4", "C9"));
}

TEST(PartsPins, DetailReplacesThePinnedRecord) {
  Browser b;
  b.search("x", {item("C1")});
  Cmd pin = togglePin(b.m);
  // The detail look-up comes first (the footprint fetch beside it may be absent).
  const Cmd& detail = pin.Kind() == term::CmdKind::Batch ? pin.Children().front() : pin;
  Update(b.m, detail.Run());
  EXPECT_EQ(b.m.parts.pinned[0].MPN, "full record");
  // A failed look-up, or one for a part no longer pinned, changes nothing.
  Update(b.m, pinDetailMsg{"mem", "C1", item("C1"), base::Error("down")});
  Update(b.m, pinDetailMsg{"mem", "C7", item("C7"), std::nullopt});
  EXPECT_EQ(b.m.parts.pinned[0].MPN, "full record");
  EXPECT_EQ(b.m.parts.pinned.size(), 1u);
}

TEST(PartsKeys, EscSlashAndCompare) {
  Browser b;
  b.m.parts.field.Focus();
  updatePartsKey(b.m, press("esc"));
  EXPECT_EQ(b.m.mode, modeTable);  // focused field: leave the tab

  b.m.mode = modeParts;
  b.search("10k", {item("C1")});
  b.m.parts.field.Blur();
  updatePartsKey(b.m, press("esc"));  // a query: back into the field
  EXPECT_EQ(b.m.mode, modeParts);
  EXPECT_TRUE(b.m.parts.field.Focused());
  b.m.parts.field.SetValue("");
  b.m.parts.field.Blur();
  updatePartsKey(b.m, press("esc"));
  EXPECT_EQ(b.m.mode, modeTable);

  b.m.mode = modeParts;
  updatePartsKey(b.m, press("/"));  // "/" searches: the query field
  EXPECT_TRUE(b.m.parts.field.Focused());
  EXPECT_FALSE(b.m.cat.open);
  b.m.parts.field.Blur();
  updatePartsKey(b.m, press("t"));
  EXPECT_TRUE(b.m.cat.open);
  EXPECT_TRUE(b.m.cat.field.Focused());
  b.m.cat.open = false;

  updatePartsKey(b.m, press("c"));
  EXPECT_EQ(b.m.flash, "pin at least two parts to compare");
  EXPECT_EQ(b.m.mode, modeParts);
  updatePartsKey(b.m, press("2"));  // a tab key
  EXPECT_EQ(b.m.mode, modeTable);
}

TEST(PartsKeys, SourcesAndTheBasicFilter) {
  Browser b;
  b.search("10k", {item("C1")});
  updatePartsKey(b.m, press("b"));
  EXPECT_EQ(b.m.flash, "Memory has no basic library — switch source with o");
  b.other->pages = {{item("C5")}};
  Cmd c = updatePartsKey(b.m, press("o"));
  EXPECT_EQ(b.m.flash, "source → Other");
  EXPECT_TRUE(b.m.parts.results.empty());
  b.finish(c);
  EXPECT_THAT(b.rowCodes(), testing::ElementsAre("C5"));
  b.finish(updatePartsKey(b.m, press("b")));
  EXPECT_TRUE(b.m.parts.basicOnly);
  EXPECT_TRUE(b.other->queries.back().BasicOnly);
  updatePartsKey(b.m, press("o"));  // back to a source without the filter: it goes off
  EXPECT_FALSE(b.m.parts.basicOnly);
}

TEST(PartsKeys, CursorMovesWithinTheRows) {
  Browser b;
  std::vector<part::Part> many;
  for (int i = 0; i < 100; ++i) many.push_back(item("C" + std::to_string(i)));
  b.search("x", many);
  b.m.parts.field.Blur();
  updatePartsKey(b.m, press("G"));
  EXPECT_EQ(b.m.parts.cursor, 99);
  EXPECT_EQ(b.m.parts.top, 100 - partsRows(b.m));
  updatePartsKey(b.m, press("pgup"));
  EXPECT_EQ(b.m.parts.cursor, 99 - partsRows(b.m));
  updatePartsKey(b.m, press("g"));
  updatePartsKey(b.m, press("up"));
  EXPECT_EQ(b.m.parts.cursor, 0);
  EXPECT_EQ(b.m.parts.top, 0);
  updatePartsKey(b.m, press("pgdown"));
  EXPECT_EQ(b.m.parts.cursor, partsRows(b.m));
}

}  // namespace
}  // namespace tui
