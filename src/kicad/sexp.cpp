#include "kicad/sexp.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <future>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <new>
#include <string>
#include <utility>

namespace kicad {
namespace {

constexpr bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

constexpr std::array<bool, 256> byteSet(std::initializer_list<unsigned char> bytes) {
  std::array<bool, 256> t{};
  for (unsigned char c : bytes) t[c] = true;
  return t;
}
// Bytes that end a bare word.
constexpr auto wordEnds = byteSet({' ', '\t', '\n', '\r', '(', ')'});
// The first position at or after `pos` holding one of the bytes a, b or c; `n` when none does.
// Sixteen bytes at a time where SSE2 is available (every x86-64): zone fills and the quoted
// identifiers of a board are long runs with none of these bytes.
size_t findAny(const char* s, size_t pos, size_t n, char a, char b, char c) {
#if defined(__SSE2__)
  const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c);
  while (pos + 16 <= n) {
    __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + pos));
    __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)),
                               _mm_cmpeq_epi8(chunk, vc));
    if (int mask = _mm_movemask_epi8(hit)) return pos + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    pos += 16;
  }
#endif
  while (pos < n && s[pos] != a && s[pos] != b && s[pos] != c) ++pos;
  return pos;
}

// KiCad writes a line break inside a string as the two characters "\n", so a raw one means the
// string's closing quote is missing: every quote after it would pair with the wrong one and the
// rest of the file would be read out of step, often without any error at all.
constexpr std::string_view kUnterminated = "unterminated string";

// From just inside a list's "(", the position one past its ")"; npos when the text ends first,
// or, with `runaway` set to the string's opening quote, when a string runs over a line break.
// Only parentheses and strings matter here, but tokens are told apart exactly as the full parse
// does: a quote starts a string only where a token starts (after white space, a parenthesis or
// another string); inside a bare word it is an ordinary byte.
size_t skipList(const char* s, size_t pos, size_t n, size_t& runaway) {
  size_t depth = 1;
  size_t stringEnd = std::string_view::npos;  // one past the last string's closing quote
  for (;;) {
    pos = findAny(s, pos, n, '(', ')', '"');
    if (pos >= n) return std::string_view::npos;
    char c = s[pos];
    if (c == '(') {
      ++depth;
      ++pos;
    } else if (c == ')') {
      ++pos;
      if (--depth == 0) return pos;
    } else {
      char prev = s[pos - 1];
      ++pos;
      if (!(isWhite(prev) || prev == '(' || prev == ')' || pos - 1 == stringEnd)) continue;  // inside a word
      const size_t open = pos - 1;
      for (;;) {
        pos = findAny(s, pos, n, '"', '\\', '\n');
        if (pos >= n || s[pos] == '\n') {
          runaway = open;
          return std::string_view::npos;
        }
        if (s[pos] == '"') break;
        pos += pos + 1 < n ? 2 : 1;  // an escape, or a backslash that is the text's last byte
      }
      stringEnd = ++pos;
    }
  }
}

// The text ended inside a list; the top-level element still open is where a ")" went missing.
constexpr std::string_view kNeverClosed = "unexpected eof: the list that opens here is never closed";

// "line L, column C" of byte `pos`, counted from 1 (columns in bytes, a tab counts one).
std::string placeOf(std::string_view text, size_t pos) {
  pos = std::min(pos, text.size());
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < pos; ++i)
    if (text[i] == '\n') ++line, lineStart = i + 1;
  return "line " + std::to_string(line) + ", column " + std::to_string(pos - lineStart + 1);
}

base::Error failure(std::string_view text, size_t pos, std::string_view what) {
  return base::Error(placeOf(text, pos) + ": " + std::string(what));
}

}  // namespace

Tree& Tree::operator=(Tree&& o) noexcept {
  if (this != &o) {
    release();
    text_ = o.text_;
    nodes_ = std::exchange(o.nodes_, nullptr);
    count_ = std::exchange(o.count_, 0);
    capacity_ = std::exchange(o.capacity_, 0);
    mapped_ = std::exchange(o.mapped_, false);
    decoded_ = std::move(o.decoded_);
    top_ = std::move(o.top_);
  }
  return *this;
}

namespace {
// Below this a block is an ordinary allocation: the many small trees of schematics and vendor
// files would each pay a system call and a zeroed huge page otherwise.
constexpr size_t kMappedBytes = size_t{4} << 20;
}  // namespace

bool Tree::reserve(size_t records) {
  size_t bytes = records * sizeof(Rec);
  if (bytes < kMappedBytes) {
    nodes_ = static_cast<Rec*>(std::malloc(bytes));
  } else {
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      madvise(p, bytes, MADV_HUGEPAGE);
      nodes_ = static_cast<Rec*>(p);
      mapped_ = true;
    }
  }
  capacity_ = nodes_ ? records : 0;
  return nodes_ != nullptr;
}

void Tree::grow() {
  size_t cap = capacity_ ? capacity_ * 2 : 1024;
  void* p = mapped_ ? mremap(nodes_, capacity_ * sizeof(Rec), cap * sizeof(Rec), MREMAP_MAYMOVE)
                    : std::realloc(nodes_, cap * sizeof(Rec));
  if (p == nullptr || p == MAP_FAILED) throw std::bad_alloc();
  nodes_ = static_cast<Rec*>(p);
  capacity_ = cap;
}

void Tree::release() {
  if (mapped_) munmap(nodes_, capacity_ * sizeof(Rec));
  else std::free(nodes_);
  nodes_ = nullptr;
  capacity_ = count_ = 0;
  mapped_ = false;
}

bool Node::IsList() const { return tree_ && tree_->kind(i_) == Tree::kList; }

std::string_view Node::Atom() const {
  if (!tree_) return {};
  const auto& r = tree_->nodes_[i_];
  switch (tree_->kind(i_)) {
    case Tree::kList: return {};
    case Tree::kWord: return tree_->text_.substr(r.start, r.end - r.start);
    case Tree::kString: return tree_->text_.substr(r.start + 1, r.end - r.start - 2);
    case Tree::kEscapedString: return tree_->decoded_[tree_->aux(i_)];
  }
  return {};
}

size_t Node::Start() const { return tree_ ? tree_->nodes_[i_].start : 0; }
size_t Node::End() const { return tree_ ? tree_->nodes_[i_].end : 0; }

Node::Iterator& Node::Iterator::operator++() {
  i_ += tree_->span(i_);
  return *this;
}

Node::Kids Node::Children() const {
  if (!IsList()) return {Iterator(nullptr, 0), Iterator(nullptr, 0)};
  return {Iterator(tree_, i_ + 1), Iterator(tree_, i_ + tree_->span(i_))};
}

std::string_view Node::Head() const {
  for (Node k : Children()) return k.IsList() ? std::string_view() : k.Atom();
  return {};
}

Node Node::Child(std::string_view head) const {
  for (Node k : Children())
    if (k.IsList() && k.Head() == head) return k;
  return {};
}

std::string_view Node::Arg(size_t k) const {
  size_t n = 0;
  for (Node c : Children()) {
    if (n++ == k) return c.Atom();
  }
  return {};
}

std::vector<Node> Node::ChildrenWith(std::string_view head) const {
  std::vector<Node> out;
  for (Node k : Children())
    if (k.IsList() && k.Head() == head) out.push_back(k);
  return out;
}

// One parse of a text into a tree: from the root list's "(", or, for the second half of a cut
// text, from a top-level list onwards under a root record that stands in for the real one.
class sexpParser {
 public:
  sexpParser(std::string_view text, KeepTopLevel keep, KeepInner keepInner)
      : text_(text), s_(text.data()), n_(text.size()), keep_(keep), keepInner_(keepInner) {}

  // From the root list's "(" (leading white space skipped).
  base::Result<bool> startAtRoot() {
    while (pos_ < n_ && isWhite(s_[pos_])) ++pos_;
    if (pos_ >= n_ || s_[pos_] != '(') return failure(text_, pos_, "expected '('");
    if (auto ok = startTree(n_ - pos_); !ok) return ok;
    openList();
    return true;
  }

  // From `pos`, where a top-level list starts, to the end of the text.
  base::Result<bool> startInside(size_t pos) {
    if (auto ok = startTree(n_ - pos); !ok) return ok;
    pos_ = pos;
    push({at(pos), 0, Tree::kList << Tree::kKindShift});
    open_.push_back(0);
    return true;
  }

  // Parses until the root list closes (true), or until the next element starts at `stopAt` as a
  // child of the root (false): the tree then holds the root's children before it, and a later
  // call goes on from there.
  base::Result<bool> run(size_t stopAt = std::string_view::npos) {
    for (;;) {
      while (pos_ < n_ && isWhite(s_[pos_])) ++pos_;
      if (pos_ == stopAt && open_.size() == 1) {
        tree_.nodes_[0].end = at(pos_);
        tree_.nodes_[0].kindAux = at(tree_.count_);
        return false;
      }
      if (pos_ >= n_) return neverClosed(tree_.nodes_[open_.size() > 1 ? open_[1] : 0].start);
      char c = s_[pos_];
      if (KeepTopLevel wanted = open_.size() == 1 ? keep_ : keepInner_; c == '(' && wanted) {
        // A list the caller has no use for: check its balance, keep only its span.
        size_t head = pos_ + 1;
        while (head < n_ && isWhite(s_[head])) ++head;
        size_t headEnd = head;
        while (headEnd < n_ && !wordEnds[static_cast<unsigned char>(s_[headEnd])] && s_[headEnd] != '"') ++headEnd;
        if (!wanted(text_.substr(head, headEnd - head))) {
          size_t runaway = std::string_view::npos;
          size_t end = skipList(s_, pos_ + 1, n_, runaway);
          if (end == std::string_view::npos)
            return runaway != std::string_view::npos ? failure(text_, runaway, kUnterminated)
                                                     : neverClosed(open_.size() > 1 ? tree_.nodes_[open_[1]].start : pos_);
          push({at(pos_), at(end), (Tree::kList << Tree::kKindShift) | 1});
          pos_ = end;
          continue;
        }
      }
      if (c == '(') {
        openList();
      } else if (c == ')') {
        ++pos_;
        uint32_t i = open_.back();
        open_.pop_back();
        tree_.nodes_[i].end = at(pos_);
        tree_.nodes_[i].kindAux = at(tree_.count_ - i);  // kind bits 0: a list
        if (open_.size() == 1) {  // the root's child last pushed
          tree_.top_.back().end = at(pos_);
          tree_.top_.back().elements = tree_.count_ - i > 1;
        }
        if (open_.empty()) {
          // A file holds one list. Anything after it is most often what a stray ")" cut off: the
          // rest of the board, which must not be dropped without a word.
          size_t close = pos_ - 1;
          while (pos_ < n_ && isWhite(s_[pos_])) ++pos_;
          if (pos_ < n_) return failure(text_, close, "unbalanced ')': the outermost list ends here, but the file goes on");
          return true;
        }
      } else if (c == '"') {
        if (auto ok = quoted(); !ok) return ok;
      } else {
        size_t start = pos_;
        while (pos_ < n_ && !wordEnds[static_cast<unsigned char>(s_[pos_])]) ++pos_;
        push({at(start), at(pos_), Tree::kWord << Tree::kKindShift});
      }
    }
  }

  Tree take() { return std::move(tree_); }

 private:
  static uint32_t at(size_t p) { return static_cast<uint32_t>(p); }

  base::Result<bool> startTree(size_t bytes) {
    // Every element starts at its own byte, so a text shorter than the index limit can never hold
    // more nodes than the tree can number. Beyond it, it is not a board anyone can open.
    if (n_ >= Tree::kAuxMask) return base::Fail("file too large");
    tree_.text_ = text_;
    // Real boards average about seven bytes per element; reserving for more costs address space
    // only, as pages the parse never reaches are never touched.
    if (!tree_.reserve(bytes / 4 + 16)) return base::Fail("out of memory");
    return true;
  }

  void push(Tree::Rec r) {
    if (tree_.count_ == tree_.capacity_) tree_.grow();
    if (open_.size() == 1) tree_.top_.push_back({at(tree_.count_), r.start, r.end, 0});  // a child of the root
    tree_.nodes_[tree_.count_++] = r;
  }

  void openList() {
    uint32_t i = at(tree_.count_);
    push({at(pos_), 0, Tree::kList << Tree::kKindShift});
    open_.push_back(i);
    ++pos_;
  }

  base::Error neverClosed(size_t pos) const { return failure(text_, pos, kNeverClosed); }

  base::Result<bool> quoted() {
    size_t start = pos_++;
    // The common case, a string without escapes, is one scan for the closing quote.
    size_t close = findAny(s_, pos_, n_, '"', '\\', '\n');
    if (close < n_ && s_[close] == '"') {
      pos_ = close + 1;
      push({at(start), at(pos_), Tree::kString << Tree::kKindShift});
      return true;
    }
    std::string decoded(s_ + pos_, close - pos_);
    pos_ = close;
    while (pos_ < n_ && s_[pos_] != '"') {
      if (s_[pos_] == '\n') return failure(text_, start, kUnterminated);
      if (s_[pos_] == '\\' && pos_ + 1 < n_) {
        decoded += s_[pos_ + 1];
        pos_ += 2;
      } else {
        decoded += s_[pos_++];
      }
    }
    if (pos_ >= n_) return failure(text_, start, kUnterminated);
    ++pos_;  // the closing quote
    tree_.decoded_.push_back(std::move(decoded));
    push({at(start), at(pos_), (Tree::kEscapedString << Tree::kKindShift) | at(tree_.decoded_.size() - 1)});
    return true;
  }

  std::string_view text_;
  const char* s_;
  size_t n_;
  KeepTopLevel keep_;
  KeepInner keepInner_;
  size_t pos_ = 0;
  Tree tree_;
  // Open lists, innermost last. An explicit stack rather than recursion: a hostile file nested a
  // million levels deep must not overflow the call stack.
  std::vector<uint32_t> open_;
};

base::Result<Tree> parseSexp(std::string_view text) { return parseSexp(text, nullptr); }

base::Result<Tree> parseSexp(std::string_view text, KeepTopLevel keep, KeepInner keepInner) {
  sexpParser p(text, keep, keepInner);
  if (auto ok = p.startAtRoot(); !ok) return base::Fail(ok.error());
  if (auto ok = p.run(); !ok) return base::Fail(ok.error());
  return p.take();
}

namespace {

// Where a top-level list starts on a line of its own at or after `from`: after a line break and
// one level of KiCad's indent (a tab, or two spaces in KiCad 6 and 7). A raw line break never
// stands inside a string, so this is always where an element starts; whether it is a child of
// the root is for the parse of the first half to confirm. npos when there is none.
size_t topLevelLineAfter(std::string_view text, size_t from) {
  for (size_t nl = text.find('\n', from); nl != std::string_view::npos; nl = text.find('\n', nl + 1)) {
    std::string_view rest = text.substr(nl + 1);
    if (rest.starts_with("\t(")) return nl + 2;
    if (rest.starts_with("  (")) return nl + 3;
  }
  return std::string_view::npos;
}

}  // namespace

base::Result<std::vector<Tree>> parseSexpHalves(std::string_view text, KeepTopLevel keep, KeepInner keepInner,
                                                size_t smallest) {
  std::vector<Tree> trees;
  // Before the middle: a board's footprints and tracks, the lists kept in full, come before its
  // zone fills, which are only scanned, so the first part of the text is the heavier to parse.
  size_t cut = text.size() >= smallest ? topLevelLineAfter(text, text.size() * 2 / 5) : std::string_view::npos;
  sexpParser first(text, keep, keepInner);
  if (auto ok = first.startAtRoot(); !ok) return base::Fail(ok.error());
  if (cut != std::string_view::npos) {
    auto second = std::async(std::launch::async, [&]() -> base::Result<Tree> {
      sexpParser p(text, keep, keepInner);
      if (auto ok = p.startInside(cut); !ok) return base::Fail(ok.error());
      if (auto ok = p.run(); !ok) return base::Fail(ok.error());
      return p.take();
    });
    auto reached = first.run(cut);
    auto rest = second.get();
    if (!reached) return base::Fail(reached.error());
    if (*reached) {
      // The cut was inside a list after all, and the first parse went on through it to the end.
      trees.push_back(first.take());
      return trees;
    }
    if (rest) {
      trees.push_back(first.take());
      trees.push_back(std::move(*rest));
      return trees;
    }
    // The second half did not parse on its own: the first parse goes on through it, so that any
    // error is exactly the one a single parse reports.
  }
  if (auto ok = first.run(); !ok) return base::Fail(ok.error());
  trees.push_back(first.take());
  return trees;
}

}  // namespace kicad
