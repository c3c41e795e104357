/*
 * Checks the text file builtins: the numbered file_text_ family and the older file_ calls, which
 * work on one current file and take no number. Text written to a file is held back and reaches the
 * save area when the file is closed or at shutdown. Opening for reading prefers the save area's
 * copy over the bundle's. Error tests clear the last report first, then look for the expected
 * message in the new one.
 */
#include <gtest/gtest.h>

#include <string>

#include "file_builtins_fixture.h"

namespace {

using filestest::Call;
using filestest::FileBuiltins;
using filestest::Num;
using filestest::Str;
using filestest::Val;
using testsupport::ReadFile;
using testsupport::WriteFile;

using FileText = FileBuiltins;

TEST_F(FileText, WritingTurnsLoneLineFeedsIntoCrLf) {
  // Two lone line feeds, after a and c, gain a CR. The one after b already has it and must not get
  // a second.
  Val name("out.txt"), text("a\nb\r\nc\n");
  Val f(Num("file_text_open_write", {&name}));
  ASSERT_GE(f.v.real, 1);
  Call("file_text_write_string", {&f, &text});
  EXPECT_FALSE(os::FileExists(save + "/out.txt"));  // written whole when closed
  Call("file_text_close", {&f});
  EXPECT_EQ(ReadFile(save + "/out.txt"), "a\r\nb\r\nc\r\n");
}

TEST_F(FileText, RealsAndLineEnds) {
  Val name("n.txt"), x(1.5), big(1e20);
  Val f(Num("file_text_open_write", {&name}));
  Call("file_text_write_real", {&f, &x});
  Call("file_text_writeln", {&f});
  Call("file_text_write_real", {&f, &big});
  Call("file_text_close", {&f});
  // Each real is followed by one blank, which separates numbers written in a row.
  EXPECT_EQ(ReadFile(save + "/n.txt"), "1.5 \r\n1e+20 ");

  Val g(Num("file_text_open_read", {&name}));
  EXPECT_EQ(Num("file_text_read_real", {&g}), 1.5);
  // The first read stopped after 1.5 on line one, so this one has to skip the blank and the line
  // end to reach the next number.
  EXPECT_EQ(Num("file_text_read_real", {&g}), 1e20);
  Call("file_text_close", {&g});
}

TEST_F(FileText, TheThirtySecondOpenFileIsRefused) {
  WriteFile(game + "/r.txt", "x");
  std::vector<double> open;
  // Numbers 1 to 31 are all taken here by files open for writing. Reading shares the same slots,
  // so both kinds of open fail afterwards.
  for (int i = 0; i < 31; ++i) {
    Val name(("f" + std::to_string(i)).c_str());
    open.push_back(Num("file_text_open_write", {&name}));
    ASSERT_EQ(open.back(), i + 1);
  }
  ClearLastError();
  Val more("one_more.txt");
  EXPECT_EQ(Num("file_text_open_write", {&more}), -1);
  EXPECT_NE(LastError().find("Cannot open another file (maximum exceeded)."), std::string::npos);
  ClearLastError();
  Val r("r.txt");
  EXPECT_EQ(Num("file_text_open_read", {&r}), -1);
  EXPECT_NE(LastError().find("Cannot open another file (maximum exceeded)."), std::string::npos);
  Val five(5.0);
  Call("file_text_close", {&five});
  EXPECT_EQ(Num("file_text_open_read", {&r}), 5);  // a closed slot is used again
}

TEST_F(FileText, ReadStringStopsBeforeTheLineEnd) {
  // Three lines with three endings: CR LF, a lone LF and none.
  WriteFile(game + "/lines.txt", "abc\r\ndef\nlast");
  Val name("lines.txt");
  Val f(Num("file_text_open_read", {&name}));
  EXPECT_EQ(Str("file_text_read_string", {&f}), "abc");
  EXPECT_EQ(Num("file_text_eoln", {&f}), 1);
  // The position was still before the CR LF, so readln returns just the line end. It returns the
  // rest of a line with its break included, as "def\n" shows next.
  EXPECT_EQ(Str("file_text_readln", {&f}), "\r\n");
  EXPECT_EQ(Str("file_text_readln", {&f}), "def\n");
  EXPECT_EQ(Num("file_text_eof", {&f}), 0);
  // The last line has no break, so none is added; after it both kinds of read give an empty
  // string.
  EXPECT_EQ(Str("file_text_readln", {&f}), "last");
  EXPECT_EQ(Num("file_text_eof", {&f}), 1);
  EXPECT_EQ(Str("file_text_readln", {&f}), "");
  EXPECT_EQ(Str("file_text_read_string", {&f}), "");
}

TEST_F(FileText, EmptyFileIsAtItsEndAtOnce) {
  WriteFile(save + "/empty.txt", "");
  Val name("empty.txt");
  Val f(Num("file_text_open_read", {&name}));
  ASSERT_GE(f.v.real, 1);
  // The end is reported before any read, so a loop that tests for it first never runs on an empty
  // file.
  EXPECT_EQ(Num("file_text_eof", {&f}), 1);
  EXPECT_EQ(Str("file_text_readln", {&f}), "");
}

TEST_F(FileText, ByteOrderMarkSkippedOnlyForFiles) {
  WriteFile(game + "/bom.txt", "\xEF\xBB\xBFhi");
  Val name("bom.txt");
  Val f(Num("file_text_open_read", {&name}));
  EXPECT_EQ(Str("file_text_read_string", {&f}), "hi");
  // The same three bytes given in a string are ordinary content and must come back in the first
  // line.
  Val text("\xEF\xBB\xBFyo\nnext");
  Val g(Num("file_text_open_from_string", {&text}));
  EXPECT_EQ(Str("file_text_read_string", {&g}), "\xEF\xBB\xBFyo");
  // read_string stops before the line end, so readln has to step over it before the next line can
  // be read. The result is not needed but must be freed.
  RValue skipped = Call("file_text_readln", {&g});
  RValue_Free(&skipped);
  EXPECT_EQ(Str("file_text_read_string", {&g}), "next");
  Val notText(3.0);
  EXPECT_EQ(Num("file_text_open_from_string", {&notText}), -1);
}

TEST_F(FileText, BundleReadSaveWriteAndTheSaveCopyWins) {
  WriteFile(game + "/cfg.txt", "shipped");
  Val name("cfg.txt"), text("mine");
  Val r(Num("file_text_open_read", {&name}));
  EXPECT_EQ(Str("file_text_read_string", {&r}), "shipped");
  Call("file_text_close", {&r});
  Val w(Num("file_text_open_write", {&name}));
  Call("file_text_write_string", {&w, &text});
  Call("file_text_close", {&w});
  EXPECT_EQ(ReadFile(game + "/cfg.txt"), "shipped");
  // The same name now finds the copy written to the save area; the shipped file was left as it
  // was.
  Val r2(Num("file_text_open_read", {&name}));
  EXPECT_EQ(Str("file_text_read_string", {&r2}), "mine");
}

TEST_F(FileText, AppendToABundleFileStartsFromItsContent) {
  WriteFile(game + "/log.txt", "one\r\n");
  Val name("log.txt"), text("two");
  // The bundle is never written to, so the shipped text is carried over into a new file in the
  // save area and "two" is added there.
  Val f(Num("file_text_open_append", {&name}));
  Call("file_text_write_string", {&f, &text});
  Call("file_text_close", {&f});
  EXPECT_EQ(ReadFile(save + "/log.txt"), "one\r\ntwo");
  EXPECT_EQ(ReadFile(game + "/log.txt"), "one\r\n");
}

TEST_F(FileText, WrongModesAreReported) {
  struct Case {
    const char* builtin;
    const char* message;
  } cases[] = {
      {"file_text_read_string", "File is not opened for reading."},
      {"file_text_readln", "File is not opened for reading."},
      {"file_text_eof", "File is not opened for reading."},
      {"file_text_writeln", "File not opened for writing."},
  };
  Val name("m.txt");
  Val w(Num("file_text_open_write", {&name}));
  Val bad(40.0);
  for (const Case& c : cases) {
    ClearLastError();
    // Index 10 is the first character after "file_text_". The reading calls get a file open for
    // writing; file_text_writeln would succeed on that one, so it gets 40, which is not open.
    Call(c.builtin, {c.builtin[10] == 'w' ? &bad : &w});
    EXPECT_NE(LastError().find(c.message), std::string::npos) << c.builtin;
  }
  ClearLastError();
  Val zero(0.0);
  Call("file_text_close", {&zero});
  EXPECT_NE(LastError().find("Trying to close text file that has not been opened."), std::string::npos);
}

TEST_F(FileText, NamesOutsideTheAreasAreRefused) {
  WriteFile(outside + "/secret.txt", "s");
  // Refused in both forms, as a full path and as a relative one climbing out with "..". The
  // content check shows that no open emptied or changed the file.
  Val name((outside + "/secret.txt").c_str());
  EXPECT_EQ(Num("file_text_open_read", {&name}), -1);
  EXPECT_EQ(Num("file_text_open_write", {&name}), -1);
  Val up("../outside/secret.txt");
  EXPECT_EQ(Num("file_text_open_append", {&up}), -1);
  EXPECT_EQ(ReadFile(outside + "/secret.txt"), "s");
}

TEST_F(FileText, OpenFilesAreWrittenAtShutdown) {
  Val name("late.txt"), text("kept");
  Val f(Num("file_text_open_write", {&name}));
  Call("file_text_write_string", {&f, &text});
  // Stands in for shutdown: the file was never closed, yet its text must reach the disk.
  FileBin_CloseAll();
  EXPECT_EQ(ReadFile(save + "/late.txt"), "kept");
}

// ---- the old single-file API ---------------------------------------------------------------

TEST_F(FileText, OldApiWritesAndReadsInTextMode) {
  Val name("old.txt"), s("x y"), x(3.25);
  Call("file_open_write", {&name});
  Call("file_write_string", {&s});
  Call("file_writeln", {});
  Call("file_write_real", {&x});
  Call("file_writeln", {});
  Call("file_close", {});
  // Here a real is padded to 10 characters with 4 decimals, so 3.25 becomes four blanks and
  // "3.2500", unlike the numbered family's "1.5 ".
  EXPECT_EQ(ReadFile(save + "/old.txt"), "x y\r\n    3.2500\r\n");

  Call("file_open_read", {&name});
  EXPECT_EQ(Str("file_read_string", {}), "x y");  // the CR LF is consumed as one line end
  EXPECT_EQ(Num("file_read_real", {}), 3.25);
  // The line end after the number is still unread, so this is not the end yet. The next readln
  // returns it as a single "\n".
  EXPECT_EQ(Num("file_eof", {}), 0);
  EXPECT_EQ(Str("file_readln", {}), "\n");
  EXPECT_EQ(Str("file_readln", {}), "");
  EXPECT_EQ(Num("file_eof", {}), 1);
  Call("file_close", {});
  ClearLastError();
  // After the close there is no current file, so a read reports an error instead of using the old
  // one.
  Call("file_read_string", {});
  EXPECT_NE(LastError().find("File not opened for reading."), std::string::npos);
}

TEST_F(FileText, OldApiGoesThroughTheSandbox) {
  WriteFile(outside + "/x.txt", "outside");
  Val name((outside + "/x.txt").c_str()), s("new");
  // The refused open leaves no current file behind, which the failing read below proves.
  Call("file_open_read", {&name});
  ClearLastError();
  Call("file_read_string", {});
  EXPECT_NE(LastError().find("File not opened for reading."), std::string::npos);
  Call("file_open_write", {&name});
  Call("file_write_string", {&s});  // goes nowhere
  Call("file_close", {});
  EXPECT_EQ(ReadFile(outside + "/x.txt"), "outside");
}

}  // namespace
