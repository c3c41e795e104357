/*
 * Checks the console layer by what it leaves behind: folded newlines, the text of the output and
 * debug log files, captured standard output and standard error, and the text an error stream
 * collects. The consoles, their log files and the platform log sinks are shared by the whole
 * process, so a test sets them up, writes, changes the settings back and only then compares. The
 * last tests cover the thread and mutex wrappers, with a worker that counts until it is asked to
 * stop.
 */
#include <gtest/gtest.h>

#include "core/console.h"
#include "core/threads.h"
#include "platform/os.h"
#include "support/test_support.h"

namespace {

TEST(Console, FoldsCrLfPairsButKeepsDoubleCr) {
  // A CR and an LF next to each other become one LF in either order, while two equal characters
  // are no pair. In "\r\n\r\n" the scan must go on behind a pair it has folded; pairing the middle
  // "\n\r" as well would lose a line.
  struct Case { const char* in; const char* out; } cases[] = {
      {"a\r\nb", "a\nb"}, {"a\n\rb", "a\nb"}, {"a\r\rb", "a\r\rb"}, {"a\n\nb", "a\n\nb"},
      {"\r\n\r\n", "\n\n"}, {"end\r", "end\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Console_FoldNewlines(c.in), c.out) << c.in;
}

TEST(Console, OutputFileGetsEveryLineAndLongLinesAreCut) {
  testsupport::TempDir dir;
  std::string log = dir.file("out.log");
  Console_SetOutputFile(log);
  OutputConsole->Output("first %d\n", 1);
  OutputConsole->Output("%s", std::string(5000, 'x').c_str());
  Console_SetOutputFile("");
  std::string text = testsupport::ReadFile(log);
  // Stops the test on a mismatch, because the subtraction below would wrap around for a text
  // shorter than these 8 characters.
  ASSERT_EQ(text.substr(0, 8), "first 1\n");
  // The 5000 characters are cut to 4095, and no newline is added after the cut.
  EXPECT_EQ(text.size() - 8, 4095u);
}

TEST(Console, QuietLinesAreDroppedUntilEnabled) {
  testsupport::TempDir dir;
  std::string log = dir.file("dbg.log");
  Console_SetDebugOutputFile(log);
  Console_DisableQuiet();  // whatever an earlier test of this program left
  QuietConsole->Output("hidden\n");
  Console_EnableQuiet();
  QuietConsole->Output("shown\n");
  DebugConsole->Output("debug\n");
  Console_SetDebugOutputFile("");
  Console_DisableQuiet();
  // The full comparison shows that the hidden line was dropped for good, not held back until quiet
  // output was enabled.
  EXPECT_EQ(testsupport::ReadFile(log), "shown\ndebug\n");
}

TEST(Console, PlatformDiagnosticsReachTheDebugConsoleOncePlugged) {
  testsupport::TempDir dir;
  std::string log = dir.file("platform.log");
  Console_SetDebugOutputFile(log);
  testing::internal::CaptureStderr();
  os::Log("before %d\n", 1);  // standard error until plugged
  Console_PlugPlatformLog();
  os::Log("GPU: using the %s device\n", "null");
  os::SetLogSink(nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  Console_SetDebugOutputFile("");
  EXPECT_NE(err.find("before 1\n"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(log), "GPU: using the null device\n");
}

// A player's terminal (standard output) shows the game's lines and the faults; the
// runner's diagnostics reach it only while shown. Every line still reaches its log file.
TEST(Console, DiagnosticConsolesReachTheTerminalOnlyWhileShown) {
  // `debugFile` tells which of the two logs must hold the line, `alwaysShown` whether the terminal
  // gets it even with diagnostics hidden.
  struct Case { tagIConsole* console; const char* name; bool debugFile; bool alwaysShown; } cases[] = {
      {DebugConsole, "debug", true, false},
      {WarningConsole, "warning", true, true},
      {OutputConsole, "output", false, true},
      {NoticeConsole, "notice", false, false},
  };
  for (bool shown : {false, true}) {
    testsupport::TempDir dir;
    Console_SetOutputFile(dir.file("out.log"));
    Console_SetDebugOutputFile(dir.file("dbg.log"));
    Console_ShowDiagnostics(shown);
    testing::internal::CaptureStdout();
    for (const Case& c : cases) c.console->Output("%s line\n", c.name);
    const std::string terminal = testing::internal::GetCapturedStdout();
    // Put back in both rounds, since the hidden setting would otherwise reach later tests.
    Console_ShowDiagnostics(true);
    Console_SetOutputFile("");
    Console_SetDebugOutputFile("");
    const std::string outFile = testsupport::ReadFile(dir.file("out.log"));
    const std::string dbgFile = testsupport::ReadFile(dir.file("dbg.log"));
    for (const Case& c : cases) {
      const std::string line = std::string(c.name) + " line\n";
      // With shown=false the debug line must be missing (false || false) and the warning line
      // present (true || false).
      EXPECT_EQ(terminal.find(line) != std::string::npos, c.alwaysShown || shown) << c.name << " shown=" << shown;
      EXPECT_NE((c.debugFile ? dbgFile : outFile).find(line), std::string::npos) << c.name << " shown=" << shown;
      EXPECT_EQ((c.debugFile ? outFile : dbgFile).find(line), std::string::npos) << c.name;
    }
  }
}

TEST(Console, PlatformFaultsStayOnTheTerminalWhileDiagnosticsAreHidden) {
  Console_PlugPlatformLog();
  Console_ShowDiagnostics(false);
  testing::internal::CaptureStdout();
  os::Log("Window: using the %s driver\n", "offscreen");
  os::LogFault("Window: no driver started\n");
  const std::string terminal = testing::internal::GetCapturedStdout();
  Console_ShowDiagnostics(true);
  os::SetLogSink(nullptr);
  os::SetFaultLogSink(nullptr);
  // Equality, not a search: the ordinary driver line must be absent and the fault must appear
  // exactly once.
  EXPECT_EQ(terminal, "Window: no driver started\n");
}

TEST(Console, ErrStreamGrowsWithoutLosingPieces) {
  TErrStreamConsole c;
  std::string piece(10 * 1024, 'p');
  // 20 pieces of 10240 bytes make 204800, which is 200 * 1024. A piece is far longer than the 4095
  // characters at which the output console cuts, yet goes in whole.
  for (int i = 0; i < 20; ++i) c.Output("%s", piece.c_str());
  EXPECT_EQ(c.Text().size(), 200u * 1024);
  EXPECT_GE(c.Capacity(), c.Text().size());
}

// Counts before it looks at the stop request again, so once the loop is entered the counter is at
// least 1.
int32_t CountUntilStopped(Thread* t) {
  int* n = static_cast<int*>(t->data);
  while (!t->stopRequested) { ++*n; Thread_Sleep(1); }
  return 0;
}

TEST(Thread, StartsAtAnyPriorityAndStopsOnRequest) {
  int count = 0;
  Thread t;
  ASSERT_TRUE(t.Start(CountUntilStopped, &count, "Worker", 7));
  while (count == 0) Thread_Sleep(1);
  // The worker writes through a pointer to the local `count`, so it has to be stopped before this
  // function returns.
  t.Stop();
  EXPECT_FALSE(t.running);
  EXPECT_GT(count, 0);
}

TEST(Mutex, IsReentrantForItsHolder) {
  Mutex m("TestMutex");
  EXPECT_TRUE(m.Lock());
  // A mutex that is not recursive would block here on its own holder. Each Lock needs its own
  // Unlock.
  EXPECT_TRUE(m.Lock());
  EXPECT_EQ(m.Unlock(), 0);
  EXPECT_EQ(m.Unlock(), 0);
}

}  // namespace
