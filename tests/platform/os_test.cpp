// The operating-system layer's diagnostics sink and the file-system queries the layers
// above use instead of calling the system themselves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os.h"
#include "support/test_support.h"

namespace {

std::string g_logged;
void Capture(const char* text) { g_logged += text; }

class OsLog : public ::testing::Test {
protected:
  void SetUp() override {
    g_logged.clear();
    os::SetLogSink(Capture);
  }
  void TearDown() override { os::SetLogSink(nullptr); }
};

TEST_F(OsLog, FormatsIntoTheInstalledSinkWhateverTheLength) {
  os::Log("GPU: using the %s device\n", "null");
  EXPECT_EQ(g_logged, "GPU: using the null device\n");
  // Longer than any fixed line buffer: still handed over whole.
  g_logged.clear();
  const std::string reasons(5000, 'r');
  os::Log("Window: no driver started\n%s", reasons.c_str());
  EXPECT_EQ(g_logged, "Window: no driver started\n" + reasons);
}

TEST_F(OsLog, ClearingTheSinkStopsDelivery) {
  os::SetLogSink(nullptr);  // back to standard error
  os::Log("to stderr\n");
  EXPECT_TRUE(g_logged.empty());
}

class OsFiles : public ::testing::Test {
protected:
  void SetUp() override {
    dir_ = os::TempDir() + "/os_test_" + std::to_string(getpid());
    ASSERT_TRUE(os::MakeDirs(dir_));
  }
  void TearDown() override {
    for (const std::string& name : os::ListDir(dir_)) {
      if (!os::RemoveFile(dir_ + "/" + name)) os::RemoveDir(dir_ + "/" + name);
    }
    os::RemoveDir(dir_);
  }
  std::string dir_;
};

TEST_F(OsFiles, EntryTypesDoNotFollowLinks) {
  const std::string file = dir_ + "/file";
  ASSERT_TRUE(os::WriteWholeFileAtomic(file, "x", 1));
  ASSERT_EQ(symlink(file.c_str(), (dir_ + "/link").c_str()), 0);
  ASSERT_EQ(symlink(dir_.c_str(), (dir_ + "/dirlink").c_str()), 0);
  struct Case {
    const char* name;
    os::EntryType type;
  } cases[] = {{"file", os::EntryType::File},
               {"missing", os::EntryType::Missing},
               {"link", os::EntryType::Other},
               {"dirlink", os::EntryType::Other}};
  for (const Case& c : cases) EXPECT_EQ(os::EntryTypeOf(dir_ + "/" + c.name), c.type) << c.name;
  EXPECT_EQ(os::EntryTypeOf(dir_), os::EntryType::Dir);
  EXPECT_TRUE(os::OwnerCanWrite(file));
  EXPECT_FALSE(os::OwnerCanWrite(dir_ + "/missing"));
}

TEST_F(OsFiles, MakeDirMakesOneFolderOnce) {
  const std::string sub = dir_ + "/sub";
  EXPECT_TRUE(os::MakeDir(sub));
  EXPECT_TRUE(os::DirExists(sub));
  EXPECT_FALSE(os::MakeDir(sub));                // already there
  EXPECT_FALSE(os::MakeDir(dir_ + "/no/deeper"));  // only one level
  EXPECT_FALSE(os::MakeDir(""));
}

TEST_F(OsFiles, OpenFileReadsWhatWasWritten) {
  const std::string file = dir_ + "/stdio";
  std::FILE* out = os::OpenFile(file, "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("abc", out);
  std::fclose(out);
  std::FILE* in = os::OpenFile(file, "rb");
  ASSERT_NE(in, nullptr);
  char buf[4] = {};
  EXPECT_EQ(std::fread(buf, 1, 3, in), 3u);
  std::fclose(in);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(os::OpenFile(dir_ + "/missing", "rb"), nullptr);
}

// A copy is the source's bytes with its holes kept as holes, made through a temporary file
// (none left behind); what cannot be read or written is told apart and changes nothing.
TEST_F(OsFiles, CopiesStreamKeepHolesAndTellWhichSideFailed) {
  const std::string sparse = dir_ + "/sparse", copy = dir_ + "/copy";
  // 1 GiB with a little data at 100 MiB and the last byte set.
  const off_t size = off_t(1) << 30, at = off_t(100) << 20;
  ASSERT_TRUE(os::WriteWholeFileAtomic(sparse, "", 0));
  {
    const int fd = open(sparse.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, "middle", 6, at), 6);
    ASSERT_EQ(pwrite(fd, "!", 1, size - 1), 1);
    close(fd);
  }
  ASSERT_TRUE(os::WriteWholeFileAtomic(copy, "old copy", 8));
  ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::string from, to;
    os::CopyResult want;
  } cases[] = {
      {"a sparse file", sparse, copy, os::CopyResult::Copied},
      {"a missing source", dir_ + "/missing", copy, os::CopyResult::SourceUnreadable},
      {"a FIFO source", dir_ + "/fifo", copy, os::CopyResult::SourceUnreadable},
      {"a folder as source", dir_, copy, os::CopyResult::SourceUnreadable},
      {"a destination in no folder", sparse, dir_ + "/no/such", os::CopyResult::DestinationFailed},
  };
  for (const Case& c : cases) EXPECT_EQ(os::CopyFileAtomic(c.from, c.to), c.want) << c.name;
  struct stat st;
  ASSERT_EQ(stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, size);
  EXPECT_LT(int64_t(st.st_blocks) * 512, int64_t(16) << 20);  // holes stayed holes
  const int fd = open(copy.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buf[8] = {};
  EXPECT_EQ(pread(fd, buf, 8, at - 1), 8);
  EXPECT_EQ(std::string(buf, 8), std::string("\0middle\0", 8));
  EXPECT_EQ(pread(fd, buf, 2, size - 2), 2);
  EXPECT_EQ(std::string(buf, 2), std::string("\0!", 2));
  close(fd);
  for (const std::string& name : os::ListDir(dir_)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// A mapped file shows the file's bytes, is refused where a read would be (missing, a
// link with links refused, a FIFO, larger than allowed), and empties when closed or moved.
TEST_F(OsFiles, MappedFileShowsTheFilesBytesUnderTheReadChecks) {
  const std::string file = dir_ + "/mapped";
  std::string bytes(3 * 4096 + 123, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  ASSERT_TRUE(os::WriteWholeFileAtomic(file, bytes.data(), bytes.size()));
  ASSERT_EQ(symlink(file.c_str(), (dir_ + "/link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir_ + "/fifo").c_str(), 0600), 0);
  ASSERT_TRUE(os::WriteWholeFileAtomic(dir_ + "/empty", "", 0));

  os::MappedFile m;
  ASSERT_TRUE(m.Open(file));
  EXPECT_TRUE(m.mapped());
  ASSERT_EQ(m.size(), bytes.size());
  EXPECT_EQ(std::memcmp(m.data(), bytes.data(), bytes.size()), 0);
  os::MappedFile moved(std::move(m));
  EXPECT_TRUE(m.empty());
  ASSERT_EQ(moved.size(), bytes.size());
  EXPECT_EQ(moved.data()[bytes.size() - 1], bytes.back());
  moved.Close();
  EXPECT_TRUE(moved.empty());
  EXPECT_EQ(moved.data(), nullptr);

  EXPECT_TRUE(m.Open(dir_ + "/link"));
  EXPECT_FALSE(m.Open(dir_ + "/link", false));
  EXPECT_FALSE(m.Open(dir_ + "/missing"));
  EXPECT_FALSE(m.Open(dir_ + "/fifo"));
  EXPECT_FALSE(m.Open(file, true, bytes.size() - 1));
  EXPECT_TRUE(m.Open(file, true, bytes.size()));
  EXPECT_TRUE(m.Open(dir_ + "/empty"));
  EXPECT_TRUE(m.empty());
}

// Pages read through a mapping can be let go: they leave the process and read the same
// when touched again.
TEST_F(OsFiles, MappedFileLetsGoOfThePagesItRead) {
  const std::string file = dir_ + "/resident";
  std::string bytes(1 << 20, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i / 4096 + 1);
  ASSERT_TRUE(os::WriteWholeFileAtomic(file, bytes.data(), bytes.size()));
  os::MappedFile m;
  ASSERT_TRUE(m.Open(file));
  ASSERT_TRUE(m.mapped());
  EXPECT_EQ(std::memcmp(m.data(), bytes.data(), bytes.size()), 0);
  EXPECT_GE(testsupport::MappingResidentKb(m.data()), 1024);
  m.ReleaseResidentPages();
  EXPECT_EQ(testsupport::MappingResidentKb(m.data()), 0);
  EXPECT_EQ(m.data()[bytes.size() - 1], bytes.back());
  EXPECT_EQ(std::memcmp(m.data(), bytes.data(), bytes.size()), 0);
}

// A file cut short while mapped: its remaining bytes read as before, the pages it lost
// read as zeros, and the process goes on.
TEST_F(OsFiles, MappedFileCutShortReadsZerosPastItsNewEnd) {
  const std::string file = dir_ + "/shrinks";
  const std::string bytes(5 * 4096, 'q');
  ASSERT_TRUE(os::WriteWholeFileAtomic(file, bytes.data(), bytes.size()));
  os::MappedFile m;
  ASSERT_TRUE(m.Open(file));
  ASSERT_TRUE(m.mapped());
  ASSERT_EQ(truncate(file.c_str(), 4096), 0);
  EXPECT_EQ(m.data()[0], 'q');
  EXPECT_EQ(m.data()[4095], 'q');
  EXPECT_EQ(m.data()[2 * 4096 + 5], 0);
  EXPECT_EQ(m.data()[bytes.size() - 1], 0);
  m.Close();
  // A fault in no mapping of ours still reaches the handler before it.
  EXPECT_DEATH(
      {
        os::MappedFile other;
        ASSERT_TRUE(os::WriteWholeFileAtomic(file, bytes.data(), bytes.size()));
        void* raw = mmap(nullptr, bytes.size(), PROT_READ, MAP_PRIVATE, open(file.c_str(), O_RDONLY), 0);
        ASSERT_TRUE(other.Open(file));
        ASSERT_EQ(truncate(file.c_str(), 0), 0);
        volatile uint8_t b = static_cast<const uint8_t*>(raw)[4096];
        (void)b;
      },
      "");
}

TEST(OsProcess, ExecutablePathLiesInTheExecutableFolder) {
  const std::string path = os::ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(os::DirName(path), os::ExecutableDir());
  EXPECT_EQ(os::EntryTypeOf(path), os::EntryType::File);
}

}  // namespace
