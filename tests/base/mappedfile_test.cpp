#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/mappedfile.hpp"
#include "support/printers.hpp"

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "taldrun-map-XXXXXX").string();
    path = mkdtemp(tmpl.data()) ? tmpl : "";
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string write(const std::string& name, const std::string& bytes) const {
    std::string p = path + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
};

TEST(MappedFile, HoldsTheFilesBytesAndRefusesWhatReadFileRefuses) {
  TempDir dir;
  std::string bytes(3 * 4096 + 17, 'x');
  for (size_t i = 0; i < bytes.size(); i += 97) bytes[i] = static_cast<char>('a' + i % 26);
  auto f = base::MappedFile::Open(dir.write("board.kicad_pcb", bytes));
  ASSERT_TRUE(f) << f.error().Message();
  EXPECT_EQ(f->Text(), bytes);
  EXPECT_TRUE(f->Intact());

  // Moved, the bytes stay where they are and the old owner lets them go.
  base::MappedFile moved = std::move(*f);
  EXPECT_EQ(moved.Text(), bytes);
  EXPECT_TRUE(f->Text().empty());

  auto empty = base::MappedFile::Open(dir.write("empty", ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->Text(), "");

  std::string fifo = dir.path + "/pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string refused[][2] = {
      {dir.path, "read " + dir.path + ": is a directory"},
      {fifo, "read " + fifo + ": not a regular file"},
      {dir.path + "/missing", "open " + dir.path + "/missing: no such file or directory"},
  };
  for (const auto& [path, want] : refused) {
    auto r = base::MappedFile::Open(path);
    ASSERT_FALSE(r) << path;
    EXPECT_EQ(r.error().Message(), want);
  }
  auto big = base::MappedFile::Open(dir.write("big", std::string(2 << 20, ' ')), 1 << 20);
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().Message().find("far more than any design file holds"), std::string::npos);
}

// Pages given back are read from the file again: the bytes never change, whatever span is
// forgotten (pages cut at either end, the whole text, a copy of it, nothing at all).
TEST(MappedFile, ForgottenPagesReadTheFileAgain) {
  TempDir dir;
  std::string bytes(5 * 4096 + 300, ' ');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7) % 26);
  auto f = base::MappedFile::Open(dir.write("board.kicad_pcb", bytes));
  ASSERT_TRUE(f);
  std::string_view text = f->Text();
  const std::string elsewhere = bytes;
  const std::string_view spans[] = {text.substr(100, 3 * 4096), text.substr(4096, 4096), text.substr(10, 20), text,
                                    text.substr(0, 0), elsewhere};
  for (std::string_view part : spans) {
    f->Forget(part);
    EXPECT_EQ(f->Text(), bytes);
  }
}

// Another program cutting the file short while it is mapped must not end this one: the pages
// past the new end read as zeros and the mapping says it is no longer the file.
TEST(MappedFile, AFileCutShortUnderTheMappingReadsZerosAndSaysSo) {
  TempDir dir;
  std::string path = dir.write("board.kicad_pcb", std::string(4 * 4096, 'k'));
  auto f = base::MappedFile::Open(path);
  ASSERT_TRUE(f);
  ASSERT_EQ(truncate(path.c_str(), 100), 0);
  std::string_view text = f->Text();
  EXPECT_EQ(text[50], 'k');
  char beyond = text[3 * 4096 + 5];
  EXPECT_EQ(beyond, '\0');
  EXPECT_FALSE(f->Intact());

  // A second file mapped afterwards is judged on its own.
  auto other = base::MappedFile::Open(dir.write("other", std::string(8192, 'o')));
  ASSERT_TRUE(other);
  EXPECT_EQ(other->Text()[8000], 'o');
  EXPECT_TRUE(other->Intact());
}

}  // namespace
