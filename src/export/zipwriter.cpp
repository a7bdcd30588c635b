/*
 * Builds an archive through libzip: creating it opens the target, each added entry is queued in
 * memory, and closing compresses and writes everything. A null handle means closed, after which
 * adding fails and closing does nothing. Write errors such as a full disk surface only at the
 * close, and the destructor drops them, so a caller who must know calls Close itself.
 */
#include "export/zipwriter.hpp"

#include <fcntl.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/format.hpp"
#include "base/paths.hpp"

namespace exporter {

namespace {

std::string zipErrorText(int code) {
  zip_error_t err;
  zip_error_init_with_code(&err, code);
  std::string text = zip_error_strerror(&err);
  zip_error_fini(&err);
  return text;
}

}  // namespace

base::Result<ZipWriter> ZipWriter::Create(const std::string& path) {
  // Created here rather than by libzip so a bad path fails now, with the system's message, and a
  // new file gets the usual permissions.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return base::Errorf("open %s: %s", path, base::SystemError(errno));
  ::close(fd);
  int code = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (z == nullptr) return base::Errorf("open zip %s: %s", path, zipErrorText(code));
  return ZipWriter(z, path);
}

// Leaves the moved-from writer with a null handle, so its destructor closes nothing.
ZipWriter::ZipWriter(ZipWriter&& o) noexcept : zip_(std::exchange(o.zip_, nullptr)), path_(std::move(o.path_)) {}

ZipWriter::~ZipWriter() { (void)Close(); }

base::Status ZipWriter::Add(const std::string& name, std::string_view data) {
  if (zip_ == nullptr) return base::Errorf("add %s to zip: archive closed", name);
  // libzip reads sources only when the archive is closed, so it gets its own copy to free.
  void* copy = std::malloc(data.empty() ? 1 : data.size());
  if (copy == nullptr) return base::Errorf("add %s to zip: out of memory", name);
  if (!data.empty()) std::memcpy(copy, data.data(), data.size());
  // The final 1 lets libzip free the buffer; if this call fails, the copy is still ours.
  zip_source_t* src = zip_source_buffer(zip_, copy, data.size(), 1);
  if (src == nullptr) {
    std::free(copy);
    return base::Errorf("add %s to zip: %s", name, zip_strerror(zip_));
  }
  // On success the archive owns the source, on failure we still do. A second entry of the same
  // name replaces the first.
  zip_int64_t index = zip_file_add(zip_, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
  if (index < 0) {
    zip_source_free(src);
    return base::Errorf("add %s to zip: %s", name, zip_strerror(zip_));
  }
  if (zip_set_file_compression(zip_, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) != 0)
    return base::Errorf("add %s to zip: %s", name, zip_strerror(zip_));
  return {};
}

base::Status ZipWriter::Close() {
  if (zip_ == nullptr) return {};
  zip_t* z = std::exchange(zip_, nullptr);
  if (zip_close(z) == 0) return {};
  // A failed zip_close keeps the handle alive, so its message is read before zip_discard frees it.
  auto err = base::Errorf("write zip %s: %s", path_, zip_strerror(z));
  zip_discard(z);
  return err;
}

}  // namespace exporter
