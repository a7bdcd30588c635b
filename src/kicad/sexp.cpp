#include "kicad/sexp.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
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

base::Result<Tree> parseSexp(std::string_view text) { return parseSexp(text, nullptr); }

base::Result<Tree> parseSexp(std::string_view text, KeepTopLevel keep, KeepInner keepInner) {
  size_t pos = 0;
  const size_t n = text.size();
  while (pos < n && isWhite(text[pos])) ++pos;
  if (pos >= n || text[pos] != '(') return failure(text, pos, "expected '('");
  // Every element starts at its own byte, so a text shorter than the index limit can never hold
  // more nodes than the tree can number. Beyond it, it is not a board anyone can open.
  if (n >= Tree::kAuxMask) return base::Fail("file too large");

  Tree tree;
  tree.text_ = text;
  // Real boards average about seven bytes per element; reserving for more costs address space
  // only, as pages the parse never reaches are never touched.
  if (!tree.reserve(n / 4 + 16)) return base::Fail("out of memory");
  auto push = [&tree](Tree::Rec r) {
    if (tree.count_ == tree.capacity_) tree.grow();
    tree.nodes_[tree.count_++] = r;
  };
  // Open lists, innermost last. An explicit stack rather than recursion: a hostile file nested a
  // million levels deep must not overflow the call stack.
  std::vector<uint32_t> open;
  auto at = [](size_t p) { return static_cast<uint32_t>(p); };
  const char* s = text.data();

  open.push_back(0);
  push({at(pos), 0, Tree::kList << Tree::kKindShift});
  ++pos;
  for (;;) {
    while (pos < n && isWhite(s[pos])) ++pos;
    if (pos >= n) return failure(text, tree.nodes_[open.size() > 1 ? open[1] : 0].start, kNeverClosed);
    char c = s[pos];
    if (KeepTopLevel wanted = open.size() == 1 ? keep : keepInner; c == '(' && wanted) {
      // A list the caller has no use for: check its balance, keep only its span.
      size_t head = pos + 1;
      while (head < n && isWhite(s[head])) ++head;
      size_t headEnd = head;
      while (headEnd < n && !wordEnds[static_cast<unsigned char>(s[headEnd])] && s[headEnd] != '"') ++headEnd;
      if (!wanted(text.substr(head, headEnd - head))) {
        size_t runaway = std::string_view::npos;
        size_t end = skipList(s, pos + 1, n, runaway);
        if (end == std::string_view::npos)
          return runaway != std::string_view::npos ? failure(text, runaway, kUnterminated) : failure(text, open.size() > 1 ? tree.nodes_[open[1]].start : pos, kNeverClosed);
        push({at(pos), at(end), (Tree::kList << Tree::kKindShift) | 1});
        pos = end;
        continue;
      }
    }
    if (c == '(') {
      open.push_back(at(tree.count_));
      push({at(pos), 0, Tree::kList << Tree::kKindShift});
      ++pos;
    } else if (c == ')') {
      ++pos;
      uint32_t i = open.back();
      open.pop_back();
      tree.nodes_[i].end = at(pos);
      tree.nodes_[i].kindAux = at(tree.count_ - i);  // kind bits 0: a list
      if (open.empty()) {
        // A file holds one list. Anything after it is most often what a stray ")" cut off: the
        // rest of the board, which must not be dropped without a word.
        size_t close = pos - 1;
        while (pos < n && isWhite(s[pos])) ++pos;
        if (pos < n) return failure(text, close, "unbalanced ')': the outermost list ends here, but the file goes on");
        break;
      }
    } else if (c == '"') {
      size_t start = pos++;
      // The common case, a string without escapes, is one scan for the closing quote.
      size_t close = findAny(s, pos, n, '"', '\\', '\n');
      if (close < n && s[close] == '"') {
        pos = close + 1;
        push({at(start), at(pos), Tree::kString << Tree::kKindShift});
        continue;
      }
      std::string decoded(s + pos, close - pos);
      pos = close;
      while (pos < n && s[pos] != '"') {
        if (s[pos] == '\n') return failure(text, start, kUnterminated);
        if (s[pos] == '\\' && pos + 1 < n) {
          decoded += s[pos + 1];
          pos += 2;
        } else {
          decoded += s[pos++];
        }
      }
      if (pos >= n) return failure(text, start, kUnterminated);
      ++pos;  // the closing quote
      tree.decoded_.push_back(std::move(decoded));
      push({at(start), at(pos), (Tree::kEscapedString << Tree::kKindShift) | at(tree.decoded_.size() - 1)});
    } else {
      size_t start = pos;
      while (pos < n && !wordEnds[static_cast<unsigned char>(s[pos])]) ++pos;
      push({at(start), at(pos), Tree::kWord << Tree::kKindShift});
    }
  }
  return tree;
}

}  // namespace kicad
