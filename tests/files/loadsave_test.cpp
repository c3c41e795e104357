/*
 * Checks how game file names turn into paths in a read-only bundle area and a writable save area,
 * and what whole-file calls and open records then do with those paths. Most tests get fresh
 * folders called game, save and outside from a shared fixture; a refused name shows up as an empty
 * path, and the outside folder must stay empty. Records are opened by mode, read or written
 * through a position, and closed, and the close result tells whether the write-back worked.
 * Sandbox switch, allow lists, game name and parent save folder are process-wide settings, so a
 * test sets them before it asks for paths.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/buffer.h"
#include "files/files_memory.h"
#include "files/loadsave.h"
#include "files/open_files.h"
#include "game_folder_fixture.h"
#include "platform/os.h"
#include "support/test_support.h"

namespace {

class FileLayer : public filestest::GameFolderTest {
protected:
  // Drops the return code and hands back only the path, so an empty string is how the tests below
  // see a refusal.
  std::string SavePath(const char* name) {
    std::string out;
    LoadSave_GetSavePath(out, name);
    return out;
  }
  std::string BundlePath(const char* name) {
    std::string out;
    LoadSave_GetBundlePath(out, name);
    return out;
  }
};

TEST_F(FileLayer, RelativeNamesMapIntoBothAreas) {
  EXPECT_EQ(BundlePath("a.txt"), game + "/a.txt");
  EXPECT_EQ(SavePath("a.txt"), save + "/a.txt");
  EXPECT_EQ(SavePath("sub\\b.txt"), save + "/sub/b.txt");
  EXPECT_EQ(SavePath("./sub/../c.txt"), save + "/c.txt");
  EXPECT_EQ(LoadSave_GetSaveDirectory(), save + "/");
  EXPECT_EQ(LoadSave_GetWorkingDirectory(), game + "/");
}

// A relative name is the game folder's wherever the run was started: from the game folder,
// from a folder inside it (which holds a file of the same name), above it or beside it.
TEST_F(FileLayer, RelativeBundleNamesAreTheGameFoldersFromAnyCurrentFolder) {
  os::MakeDirs(game + "/levels");
  testsupport::WriteFile(game + "/a.txt", "shipped");
  testsupport::WriteFile(game + "/levels/a.txt", "a level folder's own");
  for (const std::string& cwd : {game, game + "/levels", root, outside}) {
    ASSERT_TRUE(os::SetCurrentDir(cwd)) << cwd;
    EXPECT_EQ(BundlePath("a.txt"), game + "/a.txt") << "from " << cwd;
    EXPECT_EQ(BundlePath("levels\\a.txt"), game + "/levels/a.txt") << "from " << cwd;
    // Refused from each starting folder, although outside is a real sibling of the game folder:
    // the name is judged by where it leads from the game folder, not from the current one.
    EXPECT_EQ(BundlePath("../outside/x.txt"), "") << "from " << cwd;
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(LoadSave_ReadBundleFile("a.txt", bytes)) << "from " << cwd;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "shipped") << "from " << cwd;
    EXPECT_EQ(SavePath("a.txt"), save + "/a.txt") << "from " << cwd;
  }
}

TEST_F(FileLayer, AbsoluteNames) {
  std::string inSave = save + "/x.dat";
  EXPECT_EQ(SavePath(inSave.c_str()), inSave);
  // An absolute path into the save area is valid for saving only; the bundle lookup does not
  // accept it.
  EXPECT_EQ(BundlePath(inSave.c_str()), "");
  std::string elsewhere = outside + "/x.dat";
  EXPECT_EQ(SavePath(elsewhere.c_str()), "");
  EXPECT_EQ(BundlePath(elsewhere.c_str()), "");
  // With the sandbox off, the same outside path that was refused two lines earlier comes back
  // unchanged from both lookups.
  LoadSave_SetSandboxDisabled(true);
  EXPECT_EQ(SavePath(elsewhere.c_str()), elsewhere);
  EXPECT_EQ(BundlePath(elsewhere.c_str()), elsewhere);
}

TEST_F(FileLayer, NullNameAndShortOutput) {
  // Starts with junk to prove that a failed lookup clears the output instead of leaving an old
  // path in it.
  std::string out = "junk";
  EXPECT_EQ(LoadSave_GetSavePath(out, nullptr), -1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(LoadSave_GetBundlePath(out, nullptr), -1);
  EXPECT_EQ(out, "");
  char small[8];
  // The name alone has 13 characters and cannot fit in 8 bytes. The result is 0 and not the -1 of
  // a null name, so a caller has to look at the string too.
  EXPECT_EQ(LoadSave_GetSavePath(small, sizeof small, "long-name.txt"), 0);
  EXPECT_STREQ(small, "");  // cut paths would name another file: refused instead
  char big[4096];
  LoadSave_GetSavePath(big, sizeof big, "a.txt");
  EXPECT_EQ(std::string(big), save + "/a.txt");
}

TEST_F(FileLayer, DotDotCannotEscape) {
  // In the second name, sub cancels one of the two parent steps and the other still leaves the
  // root. A lone dot stays inside but names the save root itself, which is no file to write.
  for (const char* name : {"../outside/x.txt", "sub/../../outside/x.txt", "..\\..\\etc\\passwd", "..", "."}) {
    EXPECT_EQ(SavePath(name), "") << name;
    EXPECT_FALSE(LoadSave_WriteFile(name, "x", 1)) << name;
  }
  EXPECT_TRUE(os::ListDir(outside).empty());
  // Begins with the save root as text yet resolves to outside/y.txt, so comparing prefixes before
  // the dots are resolved would let it through.
  std::string escape = save + "/../outside/y.txt";
  EXPECT_EQ(SavePath(escape.c_str()), "");
}

TEST_F(FileLayer, SymbolicLinksCannotEscape) {
  ASSERT_EQ(symlink(outside.c_str(), (save + "/link").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (game + "/link").c_str()), 0);
  EXPECT_EQ(SavePath("link/f.txt"), "");
  // The folder deeper does not exist behind the link. The link must still be followed for the part
  // of the path that exists, or a write that creates missing folders would create them outside.
  EXPECT_EQ(SavePath("link/deeper/f.txt"), "");
  EXPECT_FALSE(LoadSave_WriteFile("link/f.txt", "x", 1));
  EXPECT_FALSE(LoadSave_WriteFile("link/deeper/f.txt", "x", 1));
  EXPECT_TRUE(os::ListDir(outside).empty());
  // The file really exists behind both links, so the two false results come from the refusal and
  // not from absence.
  testsupport::WriteFile(outside + "/secret.txt", "secret");
  EXPECT_FALSE(LoadSave_BundleFileExists("link/secret.txt"));
  EXPECT_FALSE(LoadSave_SaveFileExists("link/secret.txt"));
  // A link that stays inside the save area is fine.
  os::MakeDirs(save + "/real");
  ASSERT_EQ(symlink((save + "/real").c_str(), (save + "/alias").c_str()), 0);
  EXPECT_TRUE(LoadSave_WriteFile("alias/ok.txt", "ok", 2));
  EXPECT_EQ(testsupport::ReadFile(save + "/real/ok.txt"), "ok");
}

TEST_F(FileLayer, AllowListsCompareWholeComponentsWithCase) {
  os::MakeDirs(outside + "/ws/1");
  os::MakeDirs(outside + "/ws/12");
  std::string ws1 = outside + "/ws/1";
  // The last argument is 1 here for a folder, which opens the files below it, and 0 further down
  // for one single file.
  AllowList_AddPath(ALLOW_SAVE, ws1.c_str(), 1);
  EXPECT_EQ(SavePath((ws1 + "/a.txt").c_str()), ws1 + "/a.txt");
  // The text of ws/12 starts with ws/1, so only a comparison of whole path components tells the
  // two folders apart.
  EXPECT_EQ(SavePath((outside + "/ws/12/a.txt").c_str()), "");
  EXPECT_TRUE(AllowList_MatchPrefix(ALLOW_SAVE, (ws1 + "/a.txt").c_str()));
  EXPECT_FALSE(AllowList_MatchPrefix(ALLOW_SAVE, (outside + "/WS/1/a.txt").c_str()));
  // A link below an allowed folder does not widen it.
  ASSERT_EQ(symlink(game.c_str(), (ws1 + "/l").c_str()), 0);
  // The link leads into the game folder, which is not on the save list, so the resolved target
  // decides.
  EXPECT_EQ(SavePath((ws1 + "/l/a.txt").c_str()), "");

  std::string picked = outside + "/Picked.txt";
  AllowList_AddPath(ALLOW_BUNDLE, picked.c_str(), 0);
  EXPECT_EQ(BundlePath(picked.c_str()), picked);
  EXPECT_EQ(BundlePath((outside + "/picked.txt").c_str()), "");
  EXPECT_EQ(SavePath(picked.c_str()), "");  // the bundle list does not open the save area
}

TEST_F(FileLayer, GameCodeAddsOnlySaveAreaFolders) {
  EXPECT_FALSE(AllowList_AddSaveSubfolder(outside.c_str()));
  EXPECT_FALSE(AllowList_AddSaveSubfolder((save + "/../outside").c_str()));
  EXPECT_EQ(SavePath((outside + "/a.txt").c_str()), "");
  EXPECT_TRUE(AllowList_AddSaveSubfolder((save + "/tmp").c_str()));
}

TEST_F(FileLayer, ParentSaveDirectory) {
  std::string parent = outside + "/parentgame";
  os::MakeDirs(parent);
  // The parent folder lies outside the save root and becomes a second place to save in, under the
  // same rule against climbing out.
  LoadSave_SetParentSaveDirectory(parent);
  EXPECT_EQ(SavePath((parent + "/p.ini").c_str()), parent + "/p.ini");
  EXPECT_EQ(SavePath((parent + "/../x.ini").c_str()), "");
}

TEST_F(FileLayer, SaveRootCannotBeDestroyed) {
  EXPECT_FALSE(LoadSave_DeleteFile(save.c_str()));
  EXPECT_FALSE(LoadSave_DeleteFile("."));
  EXPECT_TRUE(os::DirExists(save));
  ASSERT_TRUE(LoadSave_WriteFile("gone.txt", "x", 1));
  EXPECT_TRUE(LoadSave_DeleteFile("gone.txt"));
  EXPECT_FALSE(os::FileExists(save + "/gone.txt"));
}

TEST_F(FileLayer, WholeFilesReadFromBothAreas) {
  testsupport::WriteFile(game + "/bundled.txt", "from bundle");
  EXPECT_TRUE(LoadSave_BundleFileExists("bundled.txt"));
  EXPECT_FALSE(LoadSave_SaveFileExists("bundled.txt"));
  int size = -1;
  char* block = LoadSave_ReadBundleFile("bundled.txt", &size);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(size, 11);
  // The comparison needs a zero byte after the 11 bytes counted in size. The block belongs to the
  // caller and goes back through Files_Free.
  EXPECT_STREQ(block, "from bundle");
  Files_Free(block);
  EXPECT_EQ(LoadSave_ReadSaveFile("bundled.txt", &size), nullptr);
  ASSERT_TRUE(LoadSave_WriteFile("deep/er/saved.txt", "abc", 3));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(LoadSave_ReadFileAnywhere("deep/er/saved.txt", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "abc");
  // A folder is not a file.
  EXPECT_FALSE(LoadSave_SaveFileExists("deep"));
  EXPECT_EQ(LoadSave_ReadSaveFile("deep", &size), nullptr);
}

// ---- records -----------------------------------------------------------------------------

// What the record holds: a record being written keeps spare room past its written bytes.
std::string Contents(LoadSaveFile* f) {
  int n = f->writeBack ? f->data->usedSize : f->data->size;
  return std::string(reinterpret_cast<char*>(f->data->data), size_t(n));
}

TEST_F(FileLayer, TextModeSkipsByteOrderMark) {
  testsupport::WriteFile(game + "/bom.txt", "\xEF\xBB\xBFhi");
  LoadSaveFile* t = LoadSave_FileOpen("bom.txt", "rt");
  ASSERT_NE(t, nullptr);
  // The three mark bytes are skipped but still counted, so positions stay offsets from the start
  // of the file. Binary mode starts at 0.
  EXPECT_EQ(LoadSave_FileTell(t), 3);
  EXPECT_EQ(LoadSave_FileReadChar(t), 'h');
  LoadSave_FileClose(t);
  LoadSaveFile* b = LoadSave_FileOpen("bom.txt", "rb");
  EXPECT_EQ(LoadSave_FileTell(b), 0);
  LoadSave_FileClose(b);
  EXPECT_EQ(LoadSave_FileOpen("missing.txt", "r"), nullptr);
}

TEST_F(FileLayer, WriteModeReplacesTheFile) {
  ASSERT_TRUE(LoadSave_WriteFile("f.txt", "old contents", 12));
  LoadSaveFile* f = LoadSave_FileOpen("f.txt", "w");
  ASSERT_NE(f, nullptr);
  // Mode w starts empty, so none of the 12 old bytes may remain behind the 3 new ones.
  EXPECT_EQ(f->data->size, 0);
  LoadSave_FileWrite("new", 1, 3, f);
  EXPECT_TRUE(LoadSave_FileClose(f));
  EXPECT_EQ(testsupport::ReadFile(save + "/f.txt"), "new");
}

TEST_F(FileLayer, ReadWriteRecordKeepsWhatItDidNotOverwrite) {
  ASSERT_TRUE(LoadSave_WriteFile("rw.txt", "0123456789", 10));
  for (const char* mode : {"rw", "r+"}) {
    LoadSaveFile* f = LoadSave_FileOpen("rw.txt", mode);
    ASSERT_NE(f, nullptr);
    LoadSave_FileWrite("ab", 1, 2, f);
    ASSERT_TRUE(LoadSave_FileClose(f));
    EXPECT_EQ(testsupport::ReadFile(save + "/rw.txt"), "ab23456789") << mode;
  }
  // Append starts at the end, offset 10, while both modes above start at 0 and overwrite only the
  // first two bytes.
  LoadSaveFile* a = LoadSave_FileOpen("rw.txt", "a+");
  LoadSave_FileWrite("!", 1, 1, a);
  ASSERT_TRUE(LoadSave_FileClose(a));
  EXPECT_EQ(testsupport::ReadFile(save + "/rw.txt"), "ab23456789!");
}

TEST_F(FileLayer, RefusedWriteBackIsReported) {
  // Opening for writing succeeds even for a refused name. The failure appears only at close, so
  // callers must check that result.
  LoadSaveFile* f = LoadSave_FileOpen("../outside/no.txt", "w");
  ASSERT_NE(f, nullptr);
  LoadSave_FileWrite("x", 1, 1, f);
  EXPECT_FALSE(LoadSave_FileClose(f));
  EXPECT_TRUE(os::ListDir(outside).empty());
}

TEST_F(FileLayer, WriteTextTurnsLoneLineFeedsIntoCrLf) {
  LoadSaveFile* f = LoadSave_FileOpen("t.txt", "w");
  // The count is of bytes written, not of the 7 given: a, b and c each end up with CR LF, 3 bytes
  // apiece. The existing CR LF is not doubled.
  EXPECT_EQ(LoadSave_FileWriteText(f, "a\nb\r\nc\n"), 9);
  EXPECT_EQ(LoadSave_FileWriteText(f, "\nx"), 3);
  EXPECT_EQ(LoadSave_FileWriteText(f, ""), 0);
  EXPECT_EQ(Contents(f).substr(0, 9), "a\r\nb\r\nc\r\n");
  EXPECT_EQ(Contents(f).substr(9), "\r\nx");
  LoadSave_FileClose(f);
}

TEST_F(FileLayer, CharacterAndNumberReading) {
  testsupport::WriteFile(game + "/n.txt", "  12.5e1 x\r\n-3");
  LoadSaveFile* f = LoadSave_FileOpen("n.txt", "r");
  double v = 0;
  // Leading blanks are skipped and not counted: 12.5e1 is 6 characters long.
  EXPECT_EQ(LoadSave_FileReadReal(f, &v), 6);
  EXPECT_EQ(v, 125.0);
  // A failed read sets the value to 0 and passes the blank, but leaves the x for the next
  // character read.
  EXPECT_EQ(LoadSave_FileReadReal(f, &v), 0);  // "x" is no number
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(LoadSave_FileReadChar(f), 'x');
  EXPECT_TRUE(LoadSave_FileEoln(f));
  EXPECT_EQ(LoadSave_FileReadReal(f, &v), 2);
  EXPECT_EQ(v, -3.0);
  EXPECT_TRUE(LoadSave_FileEof(f));
  EXPECT_EQ(LoadSave_FileReadChar(f), 0xFF);
  // Reading at the end gives 0xFF and still advances, from 14 to 15, so the position can stand one
  // past the size. End of file must hold there too.
  EXPECT_EQ(LoadSave_FileTell(f), f->data->size + 1);
  EXPECT_TRUE(LoadSave_FileEof(f));
  EXPECT_EQ(LoadSave_FileSeek(f, 1, 0), 1);
  // An origin of 9 is not a known one, and the result is still position 1.
  EXPECT_EQ(LoadSave_FileSeek(f, 5, 9), 1);
  char two[2];
  EXPECT_EQ(LoadSave_FileRead(two, 1, 2, f), 2);
  LoadSave_FileClose(f);
}

TEST_F(FileLayer, NumberAtTheVeryEndIsNotReadPastTheBuffer) {
  testsupport::WriteFile(game + "/end.txt", "7");
  LoadSaveFile* f = LoadSave_FileOpen("end.txt", "r");
  double v = 0;
  EXPECT_EQ(LoadSave_FileReadReal(f, &v), 1);
  EXPECT_EQ(v, 7.0);
  LoadSave_FileClose(f);
}

TEST(SaveArea, FolderFromXdgAndSafeGameName) {
  testsupport::TempDir d;
  std::string old = os::GetEnv("XDG_DATA_HOME");
  setenv("XDG_DATA_HOME", d.path().c_str(), 1);
  LoadSave_Reset();
  // The leading dots go and each slash becomes an underscore, so the name stays one folder
  // directly under the data home.
  LoadSave_SetGameName("../Glimmer/fold");
  std::string dir = LoadSave_GetSaveDirectory();
  EXPECT_EQ(dir, d.path() + "/_Glimmer_fold/");
  LoadSave_Reset();
  EXPECT_EQ(LoadSave_GetSaveDirectory(), "");  // no name yet: no save area
  // The environment is shared with later tests in this process, so the old value is put back.
  if (old.empty()) unsetenv("XDG_DATA_HOME"); else setenv("XDG_DATA_HOME", old.c_str(), 1);
}

// A save interrupted by the death of the process leaves the previous file whole.
TEST_F(FileLayer, KilledWriterLeavesTheOldFileWhole) {
  const size_t kSize = 1 << 20;
  std::string initial(kSize, 'I');
  ASSERT_TRUE(LoadSave_WriteFile("slot.sav", initial.data(), int(kSize)));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Each version is one repeated letter, so a file mixed from two writes would show two letters.
    // The loop has no exit: the child must never return into the test runner, and only the kill
    // ends it.
    std::string a(kSize, 'A'), b(kSize, 'B');
    for (int i = 0;; ++i) {
      const std::string& s = i % 2 ? b : a;
      LoadSave_WriteFile("slot.sav", s.data(), int(kSize));
    }
  }
  // Wait until the child has replaced the file at least once, then kill it mid-loop.
  for (int i = 0; i < 2000 && testsupport::ReadFile(save + "/slot.sav")[0] == 'I'; ++i) usleep(1000);
  usleep(20000);
  kill(child, SIGKILL);
  int status = 0;
  // Waits for the child to be gone, so nothing can replace the file while it is read below.
  waitpid(child, &status, 0);
  std::string after = testsupport::ReadFile(save + "/slot.sav");
  ASSERT_EQ(after.size(), kSize);
  EXPECT_EQ(after.find_first_not_of(after[0]), std::string::npos);
}

}  // namespace

namespace {

TEST_F(FileLayer, RecordsPreferTheSavedFileOverTheShippedOne) {
  testsupport::WriteFile(game + "/scores.txt", "shipped");
  ASSERT_TRUE(LoadSave_WriteFile("scores.txt", "saved", 5));
  // Appending starts from the saved copy, giving saved+1 and not shipped+1; the later read finds
  // the save area's copy as well.
  LoadSaveFile* a = LoadSave_FileOpen("scores.txt", "a");
  LoadSave_FileWrite("+1", 1, 2, a);
  ASSERT_TRUE(LoadSave_FileClose(a));
  EXPECT_EQ(testsupport::ReadFile(save + "/scores.txt"), "saved+1");
  LoadSaveFile* r = LoadSave_FileOpen("scores.txt", "r");
  EXPECT_EQ(Contents(r), "saved+1");
  LoadSave_FileClose(r);
}

}  // namespace
