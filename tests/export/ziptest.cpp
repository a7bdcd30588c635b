/*
 * Reads a zip archive into memory through libzip, searches the resulting entry list, and swaps an
 * environment variable for the life of an object. Archive problems become non-fatal gtest
 * failures, so readZip still returns whatever it has collected.
 */
#include "ziptest.hpp"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>

namespace exporter::testing {

std::vector<Entry> readZip(const std::string& path) {
  std::vector<Entry> out;
  int code = 0;
  // ZIP_CHECKCONS adds stricter consistency checks on opening, so a damaged archive can be refused
  // here.
  zip_t* z = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (z == nullptr) {
    ADD_FAILURE() << "cannot open zip " << path << " (libzip error " << code << ")";
    return out;
  }
  zip_int64_t n = zip_get_num_entries(z, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) {
      ADD_FAILURE() << "stat entry " << i;
      continue;
    }
    Entry e;
    e.name = st.name;
    e.deflated = st.comp_method == ZIP_CM_DEFLATE;
    e.data.resize(st.size);
    zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
    if (f == nullptr || zip_fread(f, e.data.data(), st.size) != static_cast<zip_int64_t>(st.size))
      ADD_FAILURE() << "read entry " << e.name;
    if (f != nullptr) zip_fclose(f);
    out.push_back(std::move(e));
  }
  // Closes and frees the handle without writing anything back.
  zip_discard(z);
  return out;
}

std::optional<std::string> entryData(const std::vector<Entry>& entries, const std::string& name) {
  for (const Entry& e : entries)
    if (e.name == name) return e.data;
  return std::nullopt;
}

std::vector<std::string> entryNames(const std::vector<Entry>& entries) {
  std::vector<std::string> names;
  for (const Entry& e : entries) names.push_back(e.name);
  return names;
}

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : name_(std::move(name)) {
  // Copied before setenv, which may invalidate the pointer from getenv. An unset variable leaves
  // old_ empty, and the destructor then unsets it again.
  if (const char* v = std::getenv(name_.c_str())) old_ = v;
  ::setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    ::setenv(name_.c_str(), old_->c_str(), 1);
  else
    ::unsetenv(name_.c_str());
}

}  // namespace exporter::testing
