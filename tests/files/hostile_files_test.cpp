// Files a player's folder can hold or a game can ask for that must not stop or mislead
// the game: names past the system's limit and very deep ones, huge sparse ini files, a
// full disk under every writer, and links planted where a write goes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "file_builtins_fixture.h"
#include "files/buffer.h"
#include "files/ini_file.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "support/full_disk.h"
#include "support/test_support.h"

namespace {

using filestest::Call;
using filestest::Num;
using filestest::Str;
using filestest::Val;

class HostileFiles : public filestest::FileBuiltins {
protected:
  // A sparse file of `size` bytes: it takes no room on the disk.
  static void MakeSparse(const std::string& path, off_t size) {
    testsupport::WriteFile(path, "");
    ASSERT_EQ(truncate(path.c_str(), size), 0) << path;
  }
  static off_t SizeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
  }
  static std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  }
};

TEST_F(HostileFiles, NamesPastTheSystemLimitAreRefusedLikeAnyRefusedName) {
  const std::string deep = Repeat("x/", 5000) + "y";
  std::string out = "junk";
  LoadSave_GetSavePath(out, deep.c_str());
  EXPECT_EQ(out, "");
  LoadSave_GetBundlePath(out, deep.c_str());
  EXPECT_EQ(out, "");
  Val name(deep.c_str());
  EXPECT_EQ(Num("file_text_open_write", {&name}), -1);
  EXPECT_EQ(Num("file_exists", {&name}), 0);
  EXPECT_FALSE(os::DirExists(save + "/x"));
}

TEST_F(HostileFiles, ADeepNameUnderTheLimitIsResolvedAndWrittenInOneWalk) {
  // 1,000 folders that exist and 300 more that do not, with a link on the way.
  const std::string made = Repeat("d/", 1000);
  ASSERT_TRUE(os::MakeDirs(save + "/" + made.substr(0, made.size() - 1)));
  ASSERT_EQ(symlink((save + "/" + made + "d").c_str(), (save + "/short").c_str()), 0);
  const std::string name = "short/" + Repeat("n/", 300) + "f.txt";
  Val n(name.c_str()), text("deep");
  const double slot = Num("file_text_open_write", {&n});
  ASSERT_GE(slot, 1);
  Val file(slot);
  Call("file_text_write_string", {&file, &text});
  EXPECT_NE(Num("file_text_close", {&file}), -1);
  EXPECT_EQ(testsupport::ReadFile(save + "/" + made + "d/" + Repeat("n/", 300) + "f.txt"), "deep");
}

TEST_F(HostileFiles, AWriteFollowsNoLinkPlantedInItsFolders) {
  struct Case {
    const char* name;
    std::string link, target, write;  // a link at `link` (in the save area) to `target`
    bool written;
    std::string landsAt;              // where the bytes are when written
  };
  const Case cases[] = {
      {"a folder of the path is a link", save + "/sub", outside, save + "/sub/f.txt", false, ""},
      {"a folder of the path is a link to nothing yet", save + "/gone", outside + "/new", save + "/gone/f.txt", false, ""},
      {"the last name is a link: it is replaced, not followed", save + "/last.txt", outside + "/victim.txt",
       save + "/last.txt", true, save + "/last.txt"},
      {"missing folders are made", "", "", save + "/a/b/c.txt", true, save + "/a/b/c.txt"},
  };
  for (const Case& c : cases) {
    testsupport::WriteFile(outside + "/victim.txt", "victim");
    if (!c.link.empty()) {
      ASSERT_EQ(symlink(c.target.c_str(), c.link.c_str()), 0) << c.name;
    }
    EXPECT_EQ(os::WriteWholeFileNoFollow(c.write, "new", 3), c.written) << c.name;
    if (c.written) {
      EXPECT_EQ(testsupport::ReadFile(c.landsAt), "new") << c.name;
    }
    EXPECT_EQ(testsupport::ReadFile(outside + "/victim.txt"), "victim") << c.name;
    EXPECT_FALSE(os::FileExists(outside + "/f.txt")) << c.name;
    EXPECT_FALSE(os::DirExists(outside + "/new")) << c.name;
    if (!c.link.empty()) os::RemoveFile(c.link);
  }
  // Through the file layer: a text file opened in a real folder that is swapped for a link
  // before it is closed is not written through the link.
  ASSERT_TRUE(os::MakeDirs(save + "/swap"));
  Val n("swap/f.txt"), text("x");
  const double slot = Num("file_text_open_write", {&n});
  ASSERT_GE(slot, 1);
  Val file(slot);
  Call("file_text_write_string", {&file, &text});
  ASSERT_TRUE(os::RemoveDir(save + "/swap"));
  ASSERT_EQ(symlink(outside.c_str(), (save + "/swap").c_str()), 0);
  EXPECT_EQ(Num("file_text_close", {&file}), -1);
  EXPECT_FALSE(os::FileExists(outside + "/f.txt"));
}

TEST_F(HostileFiles, AHugeSparseIniIsRefusedUnreadAndKept) {
  const off_t huge = off_t(64) << 30;
  MakeSparse(save + "/settings.ini", huge);
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(os::ReadWholeFile(save + "/settings.ini", bytes, true, 1 << 20));
  EXPECT_TRUE(bytes.empty());

  Val name("settings.ini"), s("Settings"), k("Zoom"), def(0.5), v(0.75);
  Call("ini_open", {&name});
  EXPECT_EQ(Num("ini_read_real", {&s, &k, &def}), 0.5);
  Call("ini_write_real", {&s, &k, &v});
  // Never written over: the player's file stays for them to look at.
  EXPECT_EQ(Str("ini_close", {}), "");
  EXPECT_EQ(SizeOf(save + "/settings.ini"), huge);
  // One just past the limit is refused the same way; one at it is read.
  MakeSparse(save + "/edge.ini", off_t(kIniMaxBytes) + 1);
  Val edge("edge.ini");
  Call("ini_open", {&edge});
  EXPECT_EQ(Num("ini_read_real", {&s, &k, &def}), 0.5);
  Str("ini_close", {});
  testsupport::WriteFile(save + "/fits.ini", "[Settings]\nZoom=0.25\n" + std::string(kIniMaxBytes - 21, ' '));
  Val fits("fits.ini");
  Call("ini_open", {&fits});
  EXPECT_EQ(Num("ini_read_real", {&s, &k, &def}), 0.25);
  Str("ini_close", {});
}

TEST_F(HostileFiles, EveryWriterReportsAFullDiskAndKeepsTheOldFile) {
  const int code = testsupport::RunOnFullDisk(save, [&](const std::function<void()>& fill) {
    if (!LoadSave_WriteFile("old.txt", "old text", 8) || !LoadSave_WriteFile("old.ini", "[s]\r\nk=\"1\"\r\n", 12) ||
        !LoadSave_WriteFile("old.bin", "old bytes", 9))
      return 2;
    fill();
    const std::string big(4096, 'z');
    EXPECT_FALSE(LoadSave_WriteFile("old.txt", big.data(), int(big.size())));

    Val txt("old.txt"), line(big.c_str());
    const double slot = Num("file_text_open_write", {&txt});
    EXPECT_GE(slot, 1);
    Val file(slot);
    Call("file_text_write_string", {&file, &line});
    EXPECT_EQ(Num("file_text_close", {&file}), -1);

    Val ini("old.ini"), s("s"), k("k"), v(big.c_str());
    Call("ini_open", {&ini});
    Call("ini_write_string", {&s, &k, &v});
    EXPECT_EQ(Str("ini_close", {}), "");

    Val size(4096.0), grow{double(buffer_grow)}, one(1.0), bin("old.bin"), kind{double(buffer_text)};
    Val b(Num("buffer_create", {&size, &grow, &one}));
    Call("buffer_write", {&b, &kind, &line});
    EXPECT_EQ(Num("buffer_save", {&b, &bin}), -1);
    Val zero(0.0);
    EXPECT_EQ(Num("buffer_save_ext", {&b, &bin, &zero, &size}), -1);

    // Binary files: bytes written one at a time are stored at the close, or at a rewrite.
    Val mode(1.0), byte(122.0);
    for (const char* how : {"file_bin_close", "file_bin_rewrite"}) {
      Val slot(Num("file_bin_open", {&bin, &mode}));
      EXPECT_GE(slot.v.real, 1) << how;
      for (int i = 0; i < 4096; ++i) Call("file_bin_write_byte", {&slot, &byte});
      EXPECT_EQ(Num(how, {&slot}), -1) << how;
      // (The rewritten slot stays open and is never closed: closing would store it empty.)
    }

    // A copy over an old file.
    EXPECT_EQ(Num("file_copy", {&ini, &bin}), -1);

    EXPECT_EQ(testsupport::ReadFile(save + "/old.txt"), "old text");
    EXPECT_EQ(testsupport::ReadFile(save + "/old.ini"), "[s]\r\nk=\"1\"\r\n");
    EXPECT_EQ(testsupport::ReadFile(save + "/old.bin"), "old bytes");
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
