#include "base/mappedfile.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <utility>

#include "base/format.hpp"

namespace base {

namespace {

// The mappings a SIGBUS may fall into. A signal handler may only touch lock-free atomics, so the
// ranges live in a fixed table; a file opened while every slot is taken is read into memory.
struct Guard {
  std::atomic<uintptr_t> begin{0};
  std::atomic<uintptr_t> end{0};
  std::atomic<bool> cut{false};
};
constexpr int kGuards = 32;
Guard guards[kGuards];
struct sigaction previousBus {};

void onBus(int sig, siginfo_t* info, void* context) {
  auto addr = reinterpret_cast<uintptr_t>(info->si_addr);
  for (Guard& g : guards) {
    if (addr < g.begin.load() || addr >= g.end.load()) continue;
    // Put a page of zeros where the file's page was; the faulting read then goes on and reads it.
    long page = sysconf(_SC_PAGESIZE);
    void* at = reinterpret_cast<void*>(addr & ~static_cast<uintptr_t>(page - 1));
    if (mmap(at, static_cast<size_t>(page), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
      g.cut.store(true);
      return;
    }
    break;
  }
  // Not one of ours: whatever handled the signal before (the default ends the process).
  if (previousBus.sa_flags & SA_SIGINFO) {
    if (previousBus.sa_sigaction) return previousBus.sa_sigaction(sig, info, context);
  } else if (previousBus.sa_handler != SIG_DFL && previousBus.sa_handler != SIG_IGN) {
    return previousBus.sa_handler(sig);
  }
  sigaction(SIGBUS, &previousBus, nullptr);
}

void installHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction sa {};
    sa.sa_sigaction = onBus;
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGBUS, &sa, &previousBus);
  });
}

int claimGuard(const void* p, size_t bytes) {
  auto begin = reinterpret_cast<uintptr_t>(p);
  for (int i = 0; i < kGuards; ++i) {
    uintptr_t free = 0;
    if (!guards[i].begin.compare_exchange_strong(free, begin)) continue;
    guards[i].cut.store(false);
    guards[i].end.store(begin + bytes);
    return i;
  }
  return -1;
}

}  // namespace

Result<MappedFile> MappedFile::Open(const std::string& path, size_t limit) {
  auto opened = openRegularFile(path, limit);
  if (!opened) return opened.error();
  int fd = opened->first;
  size_t size = opened->second;
  MappedFile f;
  if (size > 0) {
    installHandler();
    void* p = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (p != MAP_FAILED) {
      f.guard_ = claimGuard(p, size);
      if (f.guard_ >= 0) {
        f.map_ = p;
        f.mapBytes_ = size;
        f.text_ = std::string_view(static_cast<const char*>(p), size);
        ::close(fd);
        return f;
      }
      munmap(p, size);
    }
  }
  ::close(fd);
  // An empty file may still be one that reports no size; read it as any other file.
  auto text = ReadFile(path, limit);
  if (!text) return text.error();
  f.copy_ = std::move(*text);
  f.text_ = f.copy_;
  return f;
}

MappedFile::MappedFile(MappedFile&& o) noexcept { *this = std::move(o); }

MappedFile& MappedFile::operator=(MappedFile&& o) noexcept {
  if (this == &o) return *this;
  release();
  bool copied = o.text_.data() == o.copy_.data();
  copy_ = std::move(o.copy_);
  text_ = copied ? std::string_view(copy_) : o.text_;
  map_ = std::exchange(o.map_, nullptr);
  mapBytes_ = std::exchange(o.mapBytes_, 0);
  guard_ = std::exchange(o.guard_, -1);
  o.text_ = {};
  return *this;
}

MappedFile::~MappedFile() { release(); }

void MappedFile::release() {
  if (guard_ >= 0) {
    guards[guard_].end.store(0);
    guards[guard_].begin.store(0);
  }
  if (map_) munmap(map_, mapBytes_);
  map_ = nullptr;
  mapBytes_ = 0;
  guard_ = -1;
  text_ = {};
}

bool MappedFile::Intact() const { return guard_ < 0 || !guards[guard_].cut.load(); }

void MappedFile::Forget(std::string_view part) const {
  auto base = reinterpret_cast<uintptr_t>(map_);
  auto from = reinterpret_cast<uintptr_t>(part.data());
  if (!map_ || from < base || from + part.size() > base + mapBytes_) return;
  auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  uintptr_t first = (from + page - 1) & ~(page - 1);
  uintptr_t last = (from + part.size()) & ~(page - 1);
  // The mapping is private and never written, so its pages are the file's: dropping them loses
  // nothing.
  if (first < last) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace base
