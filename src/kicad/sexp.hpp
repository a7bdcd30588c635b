#pragma once
// Reads the S-expression text of KiCad board and schematic files into a read-only tree.
//
// Every node keeps the byte offsets of its element in the source, so the write-back can splice
// new text into the file as read instead of re-serialising it. Boards run to tens of megabytes,
// so the tree is compact: all nodes live in one array in document order, a list knows the size
// of its subtree (children are found by skipping subtrees), and words refer to the source text;
// only quoted strings with escapes are copied, once, in decoded form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace kicad {

class Tree;
class sexpParser;

// A handle on one element of a Tree: cheap to copy, valid while the Tree and its source text live.
// A default handle is "absent": no atom, no children, empty head.
class Node {
 public:
  Node() = default;

  explicit operator bool() const { return tree_ != nullptr; }
  bool IsList() const;
  // The text of a word or string (strings decoded, without quotes); empty for a list.
  std::string_view Atom() const;
  // Byte offsets of the element in the source: [Start, End).
  size_t Start() const;
  size_t End() const;
  // The keyword of a list: the atom of its first child; empty when absent, childless, or led by a list.
  std::string_view Head() const;

  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Node;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Node;
    Iterator() = default;
    Iterator(const Tree* t, uint32_t i) : tree_(t), i_(i) {}
    Node operator*() const { return Node(tree_, i_); }
    Iterator& operator++();
    Iterator operator++(int) {
      Iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const Iterator& o) const { return i_ == o.i_; }

   private:
    const Tree* tree_ = nullptr;
    uint32_t i_ = 0;
  };
  struct Kids {
    Iterator b, e;
    Iterator begin() const { return b; }
    Iterator end() const { return e; }
  };
  // The children of a list in source order (none for words and absent nodes).
  Kids Children() const;

  // The first child with the given head, or an absent node.
  Node Child(std::string_view head) const;
  // The atom of child number k (0 is the keyword); empty when the list is shorter or that child is a list.
  std::string_view Arg(size_t k) const;
  // Every child with the given head.
  std::vector<Node> ChildrenWith(std::string_view head) const;

 private:
  friend class Tree;
  Node(const Tree* t, uint32_t i) : tree_(t), i_(i) {}
  const Tree* tree_ = nullptr;
  uint32_t i_ = 0;
};

class Tree {
 public:
  Tree() = default;
  Tree(Tree&& o) noexcept { *this = std::move(o); }
  Tree& operator=(Tree&& o) noexcept;
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;
  ~Tree() { release(); }

  Node Root() const { return Node(this, 0); }
  size_t Size() const { return count_; }
  // The children of the root, as Root().Children() gives them, by their place among them, from a
  // list the parse keeps with their bytes: on a large board, walking them through the records, or
  // even looking at each one's record, costs a cache miss each.
  struct TopLevelEntry {
    Node node;
    size_t start = 0, end = 0;  // its bytes, as node.Start() and node.End()
    bool elements = false;      // node has children: a list kept with its elements
  };
  size_t TopLevelSize() const { return top_.size(); }
  TopLevelEntry TopLevel(size_t k) const {
    const Top& t = top_[k];
    return {Node(this, t.index), t.start, t.end, t.elements != 0};
  }

 private:
  friend class Node;
  friend class sexpParser;
  enum Kind : uint32_t { kList = 0, kWord = 1, kString = 2, kEscapedString = 3 };
  static constexpr uint32_t kKindShift = 30;
  static constexpr uint32_t kAuxMask = (1u << kKindShift) - 1;
  struct Rec {
    uint32_t start;
    uint32_t end;
    // Top two bits: Kind. Low bits: the subtree size of a list (itself included),
    // or the index of an escaped string's decoded text.
    uint32_t kindAux;
  };
  Kind kind(uint32_t i) const { return static_cast<Kind>(nodes_[i].kindAux >> kKindShift); }
  uint32_t aux(uint32_t i) const { return nodes_[i].kindAux & kAuxMask; }
  uint32_t span(uint32_t i) const { return kind(i) == kList ? aux(i) : 1; }

  // Records in one block that grows by remapping its pages rather than copying them; pages
  // reserved ahead but never reached are never touched. A block for a large text is a mapping of
  // its own on huge pages where the kernel offers them: a large board needs tens of megabytes of
  // records, and faulting those in 4 KB at a time costs about as much as parsing them.
  bool reserve(size_t records);
  void grow();
  void release();

  std::string_view text_;
  Rec* nodes_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
  bool mapped_ = false;
  std::vector<std::string> decoded_;
  struct Top {
    uint32_t index;
    uint32_t start;
    uint32_t end : 31;  // texts stay below 2^30 bytes (kAuxMask)
    uint32_t elements : 1;
  };
  std::vector<Top> top_;  // the root's children
};

// Parses the one list `text` holds: leading and trailing white space is skipped, anything else
// after the list is an error. Errors name the place ("line 3, column 7: ..."): "expected '('",
// "unexpected eof" (naming the top-level list that is never closed), "unterminated string" (at
// the end of the text, or a raw line break inside the quotes, which KiCad never writes) and
// "unbalanced ')'". The text must outlive the tree.
base::Result<Tree> parseSexp(std::string_view text);

// Decides by its keyword whether a top-level list (a child of the root) is wanted.
using KeepTopLevel = bool (*)(std::string_view head);
// Like parseSexp, for readers that use a few kinds of top-level lists: a list `keep` rejects is
// still checked for balance, but is kept as one childless list spanning its bytes. Zone fills
// and drawings are half of a real board, and skipping their elements halves the work.
//
// `keepInner`, when given, decides the same for every list deeper down inside a kept one: a
// footprint's drawing and the font of each of its texts are most of its bytes, and a reader of
// its pads and properties has no use for them.
using KeepInner = bool (*)(std::string_view head);
base::Result<Tree> parseSexp(std::string_view text, KeepTopLevel keep, KeepInner keepInner = nullptr);

// The same parse on two threads for a large text: the text is cut at a line that starts a
// top-level list, and each half becomes a tree of its own, whose root stands for the one root.
// The top-level children of the trees, in order, are those of the one tree parseSexp builds, and
// the errors are its errors. A text too small to be worth it, or a cut that turns out not to be
// at the top level, gives that one tree. Texts shorter than `smallest` bytes are parsed in one.
inline constexpr size_t kHalvesFrom = size_t{1} << 20;
base::Result<std::vector<Tree>> parseSexpHalves(std::string_view text, KeepTopLevel keep, KeepInner keepInner = nullptr,
                                                size_t smallest = kHalvesFrom);

}  // namespace kicad
