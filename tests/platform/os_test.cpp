// The operating-system layer's diagnostics sink and the file-system queries the layers
// above use instead of calling the system themselves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/os.h"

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

TEST(OsProcess, ExecutablePathLiesInTheExecutableFolder) {
  const std::string path = os::ExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(os::DirName(path), os::ExecutableDir());
  EXPECT_EQ(os::EntryTypeOf(path), os::EntryType::File);
}

}  // namespace
