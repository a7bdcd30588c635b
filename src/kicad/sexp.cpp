#include "kicad/sexp.hpp"

#include <array>
#include <limits>

namespace kicad {
namespace {

constexpr bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Bytes that end a bare word.
constexpr std::array<bool, 256> wordEnds = [] {
  std::array<bool, 256> t{};
  for (unsigned char c : {' ', '\t', '\n', '\r', '(', ')'}) t[c] = true;
  return t;
}();

}  // namespace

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

base::Result<Tree> parseSexp(std::string_view text) {
  size_t pos = 0;
  const size_t n = text.size();
  while (pos < n && isWhite(text[pos])) ++pos;
  if (pos >= n || text[pos] != '(') return base::Fail("expected '('");
  // Offsets are stored in 32 bits; a text this large is not a board anyone can open.
  if (n >= std::numeric_limits<uint32_t>::max()) return base::Fail("file too large");

  Tree tree;
  tree.text_ = text;
  // Address space only: pages the parse never reaches are never touched.
  tree.nodes_.reserve(std::min<size_t>(n / 3 + 16, Tree::kAuxMask));
  // Open lists, innermost last. An explicit stack rather than recursion: a hostile file nested a
  // million levels deep must not overflow the call stack.
  std::vector<uint32_t> open;
  auto push = [&](uint32_t start, uint32_t end, uint32_t kind, uint32_t aux) -> bool {
    if (tree.nodes_.size() >= Tree::kAuxMask) return false;
    tree.nodes_.push_back({start, end, (kind << Tree::kKindShift) | aux});
    return true;
  };

  open.push_back(0);
  push(static_cast<uint32_t>(pos), 0, Tree::kList, 0);
  ++pos;
  while (!open.empty()) {
    while (pos < n && isWhite(text[pos])) ++pos;
    if (pos >= n) return base::Fail("unexpected eof");
    char c = text[pos];
    if (c == '(') {
      open.push_back(static_cast<uint32_t>(tree.nodes_.size()));
      if (!push(static_cast<uint32_t>(pos), 0, Tree::kList, 0)) return base::Fail("file too large");
      ++pos;
    } else if (c == ')') {
      ++pos;
      uint32_t i = open.back();
      open.pop_back();
      tree.nodes_[i].end = static_cast<uint32_t>(pos);
      tree.nodes_[i].kindAux = static_cast<uint32_t>(tree.nodes_.size() - i);
    } else if (c == '"') {
      size_t start = pos++;
      size_t runStart = pos;
      std::string decoded;
      bool escaped = false;
      while (pos < n && text[pos] != '"') {
        if (text[pos] == '\\' && pos + 1 < n) {
          decoded.append(text.substr(runStart, pos - runStart));
          decoded += text[pos + 1];
          pos += 2;
          runStart = pos;
          escaped = true;
        } else {
          ++pos;
        }
      }
      if (pos >= n) return base::Fail("unexpected eof");
      ++pos;  // the closing quote
      bool ok;
      if (escaped) {
        decoded.append(text.substr(runStart, pos - 1 - runStart));
        tree.decoded_.push_back(std::move(decoded));
        ok = push(static_cast<uint32_t>(start), static_cast<uint32_t>(pos), Tree::kEscapedString,
                  static_cast<uint32_t>(tree.decoded_.size() - 1));
      } else {
        ok = push(static_cast<uint32_t>(start), static_cast<uint32_t>(pos), Tree::kString, 0);
      }
      if (!ok) return base::Fail("file too large");
    } else {
      size_t start = pos;
      while (pos < n && !wordEnds[static_cast<unsigned char>(text[pos])]) ++pos;
      if (!push(static_cast<uint32_t>(start), static_cast<uint32_t>(pos), Tree::kWord, 0))
        return base::Fail("file too large");
    }
  }
  return tree;
}

}  // namespace kicad
