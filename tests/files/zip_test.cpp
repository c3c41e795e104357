#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "file_builtins_fixture.h"
#include "files/zip.h"

namespace {

using filestest::Call;
using filestest::FileBuiltins;
using filestest::Val;
using testsupport::ReadFile;

using Zip = FileBuiltins;

// Builds an archive with libzip: entries whose text ends in '/' are folders.
void MakeZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  int err = 0;
  zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  ASSERT_NE(z, nullptr);
  for (const auto& [name, body] : entries) {
    if (!name.empty() && name.back() == '/') {
      ASSERT_GE(zip_dir_add(z, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << name;
      continue;
    }
    // An empty source takes no buffer: libzip would not free one it was given.
    char* copy = nullptr;
    if (!body.empty()) {
      copy = static_cast<char*>(malloc(body.size()));
      memcpy(copy, body.data(), body.size());
    }
    zip_source_t* src = zip_source_buffer(z, copy, body.size(), copy != nullptr);
    ASSERT_NE(src, nullptr);
    const zip_int64_t index = zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0) << name;
    // An empty file is stored: deflating it would still make a compressor state per entry,
    // which for thousands of entries costs minutes under the sanitizers.
    if (body.empty()) {
      ASSERT_EQ(zip_set_file_compression(z, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0), 0);
    }
  }
  ASSERT_EQ(zip_close(z), 0);
}

double Unzip(const char* archive, const char* dest) {
  Val a(archive), d(dest);
  RValue r = Call("zip_unzip", {&a, &d});
  double n = r.real;
  RValue_Free(&r);
  return n;
}

// A folder entry and a file entry: only the file is made (its folders with it), and the
// result counts both entries.
TEST_F(Zip, AFolderEntryAndAFileEntryMakeTheFileAndCountTwo) {
  MakeZip(game + "/pack.zip", {{"levels/", ""}, {"levels/one.txt", "L1"}});
  EXPECT_EQ(Unzip("pack.zip", "out"), 2);
  EXPECT_EQ(ReadFile(save + "/out/levels/one.txt"), "L1");
  EXPECT_EQ(os::ListDir(save + "/out"), std::vector<std::string>{"levels"});
  EXPECT_EQ(os::ListDir(save + "/out/levels"), std::vector<std::string>{"one.txt"});
}

// Entries of size 0 make nothing, neither folders nor empty files, and every entry counts,
// those left out for leaving the destination as well.
TEST_F(Zip, EntriesOfSizeZeroMakeNothingAndEveryEntryCounts) {
  MakeZip(game + "/pack.zip",
          {{"blank.txt", ""}, {"dir/", ""}, {"dir/a.txt", "A"}, {"empty/", ""}, {"../out.txt", "x"}});
  EXPECT_EQ(Unzip("pack.zip", "out"), 5);
  EXPECT_FALSE(os::FileExists(save + "/out/blank.txt"));
  EXPECT_FALSE(os::DirExists(save + "/out/empty"));
  EXPECT_EQ(ReadFile(save + "/out/dir/a.txt"), "A");
  EXPECT_FALSE(os::FileExists(save + "/out.txt"));
}

TEST_F(Zip, EntriesThatWouldLeaveTheDestinationExtractNothingOutside) {
  MakeZip(save + "/evil.zip", {{"../x", "escape"},
                               {"a/../../y", "escape"},
                               {"/abs/z", "escape"},
                               {"..\\w", "escape"},
                               {"ok.txt", "fine"}});
  EXPECT_EQ(Unzip("evil.zip", "dest"), 5);  // five entries; only ok.txt was written
  EXPECT_EQ(ReadFile(save + "/dest/ok.txt"), "fine");
  EXPECT_FALSE(os::FileExists(save + "/x"));
  EXPECT_FALSE(os::FileExists(save + "/y"));
  EXPECT_FALSE(os::FileExists(save + "/w"));
  EXPECT_FALSE(os::FileExists(save + "/dest/abs/z") && ReadFile(save + "/dest/abs/z") != "escape");
  EXPECT_FALSE(os::FileExists("/abs/z"));
  std::vector<std::string> top = os::ListDir(save);
  std::sort(top.begin(), top.end());
  EXPECT_EQ(top, (std::vector<std::string>{"dest", "evil.zip"}));
}

TEST_F(Zip, LinksInsideTheDestinationAreNotFollowedOut) {
  os::MakeDirs(save + "/dest");
  ASSERT_EQ(symlink(outside.c_str(), (save + "/dest/link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/target.txt").c_str(), (save + "/dest/file_link").c_str()), 0);
  MakeZip(save + "/links.zip", {{"link/planted.txt", "x"}, {"file_link", "x"}});
  Unzip("links.zip", "dest");
  EXPECT_FALSE(os::FileExists(outside + "/planted.txt"));
  EXPECT_FALSE(os::FileExists(outside + "/target.txt"));
}

// An archive with more entries than any game ships is refused whole: nothing is written.
TEST_F(Zip, AnArchiveWithTooManyEntriesWritesNothing) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (long long i = 0; i <= kZipMaxEntries; ++i) entries.push_back({"f" + std::to_string(i), ""});
  MakeZip(save + "/many.zip", entries);
  EXPECT_EQ(Unzip("many.zip", "dest"), 0);
  EXPECT_FALSE(os::FileExists(save + "/dest/f0"));
}

TEST_F(Zip, MissingArchiveGivesZero) {
  EXPECT_EQ(Unzip("none.zip", "dest"), 0);
  testsupport::WriteFile(save + "/junk.zip", "not a zip");
  EXPECT_EQ(Unzip("junk.zip", "dest"), 0);
}

}  // namespace
