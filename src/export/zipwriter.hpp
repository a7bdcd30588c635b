#pragma once
// A zip archive written entry by entry, every entry compressed with Deflate.
#include <string>
#include <string_view>

#include "base/error.hpp"

typedef struct zip zip_t;

namespace exporter {

class ZipWriter {
 public:
  // Creates or truncates the file (mode 0666 less the umask); its error is the system's.
  static base::Result<ZipWriter> Create(const std::string& path);

  ZipWriter(ZipWriter&& o) noexcept;
  ZipWriter& operator=(ZipWriter&&) = delete;
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  // Finishes the archive if Close was not called.
  ~ZipWriter();

  // Adds an entry holding a copy of `data`.
  base::Status Add(const std::string& name, std::string_view data);
  // Writes the entries and the central directory and closes the file; later calls do nothing.
  base::Status Close();

 private:
  ZipWriter(zip_t* z, std::string path) : zip_(z), path_(std::move(path)) {}
  zip_t* zip_ = nullptr;
  std::string path_;
};

}  // namespace exporter
