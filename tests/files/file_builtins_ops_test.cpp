/*
 * Exercises the builtins for byte files, file and folder operations, name parts, the environment
 * and starting programs. The tests set up files in three places, the bundle (game), the save area
 * (save) and a folder beyond both (outside), then call builtins by name and check the disk
 * directly. Reads may find either area, changes land in the save area, and the outside folder must
 * stay untouched. The three aliases name the same fixture and just sort the tests into groups.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "file_builtins_fixture.h"
#include "platform/process.h"

namespace {

using filestest::Call;
using filestest::FileBuiltins;
using filestest::Num;
using filestest::Str;
using filestest::Val;
using testsupport::ReadFile;
using testsupport::WriteFile;

using FileBin = FileBuiltins;
using FileOps = FileBuiltins;
using FileNames = FileBuiltins;

// Mode 1 opens for writing and mode 0 for reading. The missing folder data is created in the save
// area by the open.
TEST_F(FileBin, WriteSizeSeekRead) {
  Val name("data/b.bin"), write(1.0);
  Val f(Num("file_bin_open", {&name, &write}));
  ASSERT_GE(f.v.real, 1);
  for (int i = 0; i < 10; ++i) {
    // For i = 9 the value is 526, and 526 - 512 leaves 14 as the stored byte.
    Val b(double(i * 30 + 256));  // low 8 bits only
    Call("file_bin_write_byte", {&f, &b});
  }
  Val three(3.0);
  Call("file_bin_seek", {&f, &three});
  EXPECT_EQ(Num("file_bin_size", {&f}), 10);
  EXPECT_EQ(Num("file_bin_position", {&f}), 3);  // unchanged by the size
  // Clears older reports, so the message checked next must come from this read.
  ClearLastError();
  EXPECT_EQ(Num("file_bin_read_byte", {&f}), 0);  // written, not readable
  EXPECT_NE(LastError().find("Error reading byte."), std::string::npos);
  Call("file_bin_close", {&f});
  std::string bytes = ReadFile(save + "/data/b.bin");
  ASSERT_EQ(bytes.size(), 10u);
  EXPECT_EQ(uint8_t(bytes[9]), uint8_t(9 * 30));

  Val read(0.0);
  Val g(Num("file_bin_open", {&name, &read}));
  Val nine(9.0), seven(7.0);
  // Byte 9 is the last one. Reading it moves to the end, so after the ignored write the next read
  // has nothing left and reports an error while returning 0.
  Call("file_bin_seek", {&g, &nine});
  EXPECT_EQ(Num("file_bin_read_byte", {&g}), 9 * 30 % 256);
  Call("file_bin_write_byte", {&g, &seven});  // read-only: nothing, no error
  ClearLastError();
  EXPECT_EQ(Num("file_bin_read_byte", {&g}), 0);  // the end
  EXPECT_NE(LastError().find("Error reading byte."), std::string::npos);
  Call("file_bin_close", {&g});
  EXPECT_EQ(ReadFile(save + "/data/b.bin"), bytes);
}

TEST_F(FileBin, ReadWriteModeKeepsWhatItDoesNotOverwrite) {
  // Mode 2 opens without emptying the file, so writing 90 ('Z') at offset 2 replaces just the 'c'.
  WriteFile(save + "/rw.bin", "abcdef");
  Val name("rw.bin"), mode(2.0), two(2.0), z(90.0);
  Val f(Num("file_bin_open", {&name, &mode}));
  Call("file_bin_seek", {&f, &two});
  Call("file_bin_write_byte", {&f, &z});
  Call("file_bin_close", {&f});
  EXPECT_EQ(ReadFile(save + "/rw.bin"), "abZdef");
}

TEST_F(FileBin, RewriteEmptiesTheFile) {
  WriteFile(save + "/w.bin", "abcdef");
  Val name("w.bin"), mode(2.0), b(65.0);
  Val f(Num("file_bin_open", {&name, &mode}));
  // Rewrite cuts the file to nothing and leaves the position at the start: the 65 written next
  // becomes the whole file, "A".
  Call("file_bin_rewrite", {&f});
  Call("file_bin_write_byte", {&f, &b});
  Call("file_bin_close", {&f});
  EXPECT_EQ(ReadFile(save + "/w.bin"), "A");
}

TEST_F(FileBin, SlotsAndErrors) {
  Val read(0.0), missing("nope.bin");
  // A failed open must not use up a slot; the loop below still gets number 1 first.
  EXPECT_EQ(Num("file_bin_open", {&missing, &read}), -1);
  Val write(1.0);
  // Slots run from 1 to 31, so the 32nd open fails. The files stay open on purpose, and the
  // fixture's TearDown resets the slots.
  for (int i = 1; i < 32; ++i) {
    Val name(("b" + std::to_string(i)).c_str());
    ASSERT_EQ(Num("file_bin_open", {&name, &write}), i);
  }
  ClearLastError();
  Val more("more.bin");
  EXPECT_EQ(Num("file_bin_open", {&more, &write}), -1);
  EXPECT_NE(LastError().find("Cannot open another file (maximum exceeded)."), std::string::npos);
  struct Case {
    const char* builtin;
    const char* message;
  } cases[] = {
      {"file_bin_close", "Trying to close unopened file."},
      {"file_bin_rewrite", "Trying to rewrite unopened file."},
      {"file_bin_size", "File is not opened."},
      {"file_bin_read_byte", "File is not opened."},
  };
  // Slot 0 is never handed out, which makes it a sure example of a file that is not open, even
  // with all the others in use.
  Val zero(0.0);
  for (const Case& c : cases) {
    ClearLastError();
    Call(c.builtin, {&zero});
    EXPECT_NE(LastError().find(c.message), std::string::npos) << c.builtin;
  }
}

TEST_F(FileOps, ExistsDeleteRenameCopy) {
  WriteFile(game + "/shipped.txt", "s");
  WriteFile(save + "/mine.txt", "m");
  Val shipped("shipped.txt"), mine("mine.txt"), none("none.txt"), moved("sub/moved.txt"), copy("c/copy.txt");
  EXPECT_EQ(Num("file_exists", {&shipped}), 1);
  EXPECT_EQ(Num("file_exists", {&mine}), 1);
  EXPECT_EQ(Num("file_exists", {&none}), 0);
  EXPECT_EQ(Num("file_delete", {&shipped}), 0);  // the bundle is never changed
  EXPECT_TRUE(os::FileExists(game + "/shipped.txt"));
  // file_copy answers 0 for success and -1 for failure, unlike delete and rename, which answer 1
  // for success. The folder c is created by the copy.
  EXPECT_EQ(Num("file_copy", {&shipped, &copy}), 0);
  EXPECT_EQ(ReadFile(save + "/c/copy.txt"), "s");
  EXPECT_EQ(Num("file_copy", {&none, &copy}), -1);
  // The target folder is made beforehand, so this does not show whether a rename would create it.
  os::MakeDirs(save + "/sub");
  EXPECT_EQ(Num("file_rename", {&mine, &moved}), 1);
  EXPECT_EQ(ReadFile(save + "/sub/moved.txt"), "m");
  EXPECT_EQ(Num("file_delete", {&moved}), 1);
  EXPECT_FALSE(os::FileExists(save + "/sub/moved.txt"));
  // Copying to a path outside the save area is refused, and nothing may appear there.
  Val out((outside + "/stolen.txt").c_str());
  EXPECT_EQ(Num("file_copy", {&shipped, &out}), -1);
  EXPECT_FALSE(os::FileExists(outside + "/stolen.txt"));
}

TEST_F(FileOps, FoldersAndDestroyDoesNotFollowLinks) {
  Val d("saves/slot1");
  EXPECT_EQ(Num("directory_exists", {&d}), 0);
  // New folders go to the save area, including missing parents.
  EXPECT_EQ(Num("directory_create", {&d}), 1);
  EXPECT_TRUE(os::DirExists(save + "/saves/slot1"));
  WriteFile(save + "/saves/slot1/a.txt", "a");
  WriteFile(outside + "/keep.txt", "k");
  // The tree to be destroyed now holds a link to the outside folder. Destroying must remove the
  // link itself; following it would delete keep.txt.
  ASSERT_EQ(symlink(outside.c_str(), (save + "/saves/link").c_str()), 0);
  Val top("saves");
  Call("directory_destroy", {&top});
  EXPECT_FALSE(os::DirExists(save + "/saves"));
  EXPECT_EQ(ReadFile(outside + "/keep.txt"), "k");
  // A folder that exists in the bundle alone counts as existing too.
  os::MakeDirs(game + "/levels");
  Val levels("levels");
  EXPECT_EQ(Num("directory_exists", {&levels}), 1);
}

// Save names come first in sorted order, then bundle names not listed yet, so a.ini appears once.
// The mask ignores case, which lets c.INI match.
TEST_F(FileOps, FindListsSaveThenBundleOnce) {
  WriteFile(save + "/b.ini", "");
  WriteFile(save + "/a.ini", "");
  WriteFile(game + "/a.ini", "");
  WriteFile(game + "/c.INI", "");
  WriteFile(game + "/d.txt", "");
  os::MakeDirs(save + "/x.ini");
  // With 0 the folder x.ini is left out; 16 asks for folders as well.
  Val mask("*.ini"), none(0.0), dirs(16.0);
  std::vector<std::string> names{Str("file_find_first", {&mask, &none})};
  // An empty string marks the end of the search, both here and when nothing matches at all.
  for (std::string n; !(n = Str("file_find_next", {})).empty();) names.push_back(n);
  EXPECT_EQ(names, (std::vector<std::string>{"a.ini", "b.ini", "c.INI"}));
  Call("file_find_close", {});
  // After the close there is no search to continue, so next gives an empty string.
  EXPECT_EQ(Str("file_find_next", {}), "");

  std::vector<std::string> withDirs{Str("file_find_first", {&mask, &dirs})};
  for (std::string n; !(n = Str("file_find_next", {})).empty();) withDirs.push_back(n);
  EXPECT_NE(std::find(withDirs.begin(), withDirs.end(), "x.ini"), withDirs.end());
  Val nothing("*.zzz");
  EXPECT_EQ(Str("file_find_first", {&nothing, &none}), "");
}

TEST_F(FileOps, WildcardMatching) {
  // "*.*" also matches a name without a dot, "?" needs exactly one character, and case is ignored.
  // "*a*b" must reach the end of the name: "xxaxxb" matches, "xxaxxbc" does not because of the
  // last c. An empty pattern does not match "x".
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "noext", true}, {"*.ini", "A.INI", true}, {"a?c", "abc", true}, {"a?c", "ac", false},
      {"*a*b", "xxaxxb", true}, {"*a*b", "xxaxxbc", false}, {"save*", "save01.dat", true}, {"", "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(FileName_MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(FileOps, AttributesOfFilesAndFolders) {
  WriteFile(save + "/f.txt", "");
  os::MakeDirs(save + "/dir");
  Val f("f.txt"), any(0.0), missing("missing.txt");
  // An existing plain file gives 32 even though the second argument is 0, while a missing one
  // gives 0.
  EXPECT_EQ(Num("file_attributes", {&f, &any}), 32);
  EXPECT_EQ(Num("file_attributes", {&missing, &any}), 0);
}

TEST_F(FileNames, ChangeExtension) {
  // With a dot in the name, everything from the dot on is replaced by the extension as given, so
  // "a.txt" with "png" becomes "apng". Without one, a missing dot is added before the extension,
  // and an empty extension adds nothing.
  struct Case {
    const char* name;
    const char* ext;
    const char* want;
  } cases[] = {
      {"a.txt", ".png", "a.png"}, {"a", "png", "a.png"}, {"a", ".png", "a.png"}, {"a.txt", "png", "apng"}, {"a", "", "a"},
  };
  for (const Case& c : cases) {
    Val n(c.name), e(c.ext);
    EXPECT_EQ(Str("filename_change_ext", {&n, &e}), c.want) << c.name << " " << c.ext;
  }
}

TEST_F(FileNames, Parts) {
  // Both slashes separate folders, and the extension starts at the last dot, so "file.tar.gz"
  // gives ".gz". The folder comes without the separator at its end, the path with it.
  Val p("dir\\sub/file.tar.gz");
  EXPECT_EQ(Str("filename_name", {&p}), "file.tar.gz");
  EXPECT_EQ(Str("filename_ext", {&p}), ".gz");
  EXPECT_EQ(Str("filename_dir", {&p}), "dir\\sub");
  EXPECT_EQ(Str("filename_path", {&p}), "dir\\sub/");
  Val drive("C:\\x\\y.txt");
  EXPECT_EQ(Str("filename_drive", {&drive}), "C:");
  // A bare name is looked up: one that exists gives the folder where it was found, one that does
  // not gives an empty path.
  Val bare("here.txt"), missing("missing.txt");
  WriteFile(game + "/here.txt", "");
  EXPECT_EQ(Str("filename_dir", {&bare}), game);
  EXPECT_EQ(Str("filename_path", {&bare}), game + "/");
  EXPECT_EQ(Str("filename_path", {&missing}), "");
}

TEST_F(FileOps, EnvironmentAndCommandLine) {
  // The value contains an equals sign itself, so it must be returned whole and not cut at the last
  // one.
  setenv("FILES2_TEST_VAR", "v=1", 1);
  Val var("FILES2_TEST_VAR"), unset("FILES2_TEST_UNSET_VAR");
  EXPECT_EQ(Str("environment_get_variable", {&var}), "v=1");
  EXPECT_EQ(Str("environment_get_variable", {&unset}), "");
  // A parameter number past the end of the command line gives an empty string.
  Val far(1000.0);
  EXPECT_EQ(Str("parameter_string", {&far}), "");
}

TEST_F(FileOps, ProgramsStartFromAnArgumentVectorNeverAShell) {
  // The arguments would create a file if a shell read them.
  std::string marker = outside + "/made_by_shell";
  // echo receives "x;", "touch" and the marker path as plain words and prints them. A shell would
  // end the command at the semicolon and run touch.
  Val prog("/bin/echo"), args(("x; touch " + marker).c_str()), wait(1.0);
  EXPECT_EQ(Num("execute_program", {&prog, &args, &wait}), 0);
  EXPECT_FALSE(os::FileExists(marker));
  Val missing("/no/such/program"), none(""), noWait(0.0);
  // A program that cannot be started is reported even when the call does not wait for it.
  EXPECT_EQ(Num("execute_program", {&missing, &none, &noWait}), -1);
  // The text is taken as a literal file name. No such file exists, so the call gives -1 and the
  // substitution inside it is never carried out.
  Val notAFile(("$(touch " + marker + ")").c_str());
  EXPECT_EQ(Num("execute_shell", {&notAFile, &none}), -1);
  EXPECT_FALSE(os::FileExists(marker));
}

// Quotes may open in the middle of a word, so d"e f" becomes the one argument "de f". Several
// blanks separate only once, and an empty pair of quotes still counts as an argument.
TEST(ProcessArguments, QuotesGroupBlanks) {
  EXPECT_EQ(os::SplitArguments(R"(a "b c"  d"e f")"), (std::vector<std::string>{"a", "b c", "de f"}));
  EXPECT_TRUE(os::SplitArguments("   ").empty());
  EXPECT_EQ(os::SplitArguments(R"("")"), (std::vector<std::string>{""}));
}

// A file link in the game folder or the save area is resolved to its end: one leading out
// is refused like the file it names, one that stays inside reads as its target; a FIFO is
// no file to read and never makes the read wait.
TEST_F(FileOps, FileLinksAndFifosCannotBeReadThrough) {
  WriteFile(outside + "/secret.txt", "secret");
  ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (game + "/bundle_link").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/secret.txt").c_str(), (save + "/save_link").c_str()), 0);
  // Existence, text reading and buffer loading must all agree, for a link in either area.
  for (const char* name : {"bundle_link", "save_link"}) {
    Val n(name);
    EXPECT_EQ(Num("file_exists", {&n}), 0) << name;
    EXPECT_EQ(Num("file_text_open_read", {&n}), -1) << name;
    EXPECT_EQ(Num("buffer_load", {&n}), -1) << name;
  }
  // Written through, a link leading out would put the file outside.
  ASSERT_EQ(symlink((outside + "/planted.txt").c_str(), (save + "/dangling").c_str()), 0);
  // The open may be refused or give a file; the test accepts both. If it opens, the file must be
  // closed before the check, because text is written out at the close.
  Val dangling("dangling"), text("x");
  Val f(Num("file_text_open_write", {&dangling}));
  if (f.v.real >= 0) {
    Call("file_text_write_string", {&f, &text});
    Call("file_text_close", {&f});
  }
  EXPECT_FALSE(os::FileExists(outside + "/planted.txt"));

  // The opposite case: a link whose target lies inside the save area must keep working.
  WriteFile(save + "/real.txt", "inside");
  ASSERT_EQ(symlink((save + "/real.txt").c_str(), (save + "/alias.txt").c_str()), 0);
  Val alias("alias.txt");
  EXPECT_EQ(Num("file_exists", {&alias}), 1);
  Val g(Num("file_text_open_read", {&alias}));
  ASSERT_GE(g.v.real, 0);
  EXPECT_EQ(Str("file_text_read_string", {&g}), "inside");
  Call("file_text_close", {&g});

  // Nobody writes to this FIFO, so an ordinary blocking open for reading would wait forever.
  ASSERT_EQ(mkfifo((save + "/pipe").c_str(), 0600), 0);
  alarm(20);  // a read that waited on the FIFO would hang the test: end it instead
  Val pipe("pipe");
  EXPECT_EQ(Num("buffer_load", {&pipe}), -1);
  EXPECT_EQ(Num("file_text_open_read", {&pipe}), -1);
  // Cancels the alarm; left running, its signal would end the process during a later test.
  alarm(0);
}

}  // namespace
