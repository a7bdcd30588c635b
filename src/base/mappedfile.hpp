#pragma once
// A regular file mapped read-only, so a large board is parsed where the kernel already holds it
// instead of being copied into fresh memory first.
//
// Another program may cut the file short while it is mapped (a copy over it, an editor that
// truncates before writing). Reading a mapped page beyond the new end would end the process with
// SIGBUS; instead such a page reads as zeros and Intact() turns false, so the reader can report
// that the file changed under it rather than crash or trust what it read.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/paths.hpp"

namespace base {

class MappedFile {
 public:
  // The file at `path`, refused as ReadFile refuses it (not a regular file, larger than `limit`).
  static Result<MappedFile> Open(const std::string& path, size_t limit = kMaxReadBytes);

  MappedFile() = default;
  MappedFile(MappedFile&& o) noexcept;
  MappedFile& operator=(MappedFile&& o) noexcept;
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  // The file's bytes as they were when it was opened; valid while this object lives.
  std::string_view Text() const { return text_; }
  // False once a read of the mapping found the file cut short under it.
  bool Intact() const;
  // The whole pages inside `part` of Text() are given back: a reader done with a large span (a
  // board's zone fills) keeps them out of the process's memory. Reading them again reads the file
  // again. Nothing changes for a file held as a copy.
  void Forget(std::string_view part) const;

 private:
  void release();
  std::string_view text_;
  // The bytes of a file no mapping could be made for (an empty one, or when every guard is taken).
  std::string copy_;
  void* map_ = nullptr;
  size_t mapBytes_ = 0;
  int guard_ = -1;
};

}  // namespace base
