/*
 * Checks how a command line is split into tokens and how those tokens become global settings.
 * Splitting is tested on its own; the parse tests pass ready token lists, with the program's name
 * first, and then read g_Options, g_RunState and the timing, network and console state that
 * options also change. Because all of that outlives a parse, a shared fixture clears or restores
 * most of it around each test. Token order matters throughout: an option takes the tokens after it
 * as its values, and some options depend on what earlier ones have set.
 */
#include "shell/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/console.h"
#include "net/net.h"
#include "shell/main_loop.h"
#include "shell/run_loop.h"
#include "support/test_support.h"

namespace {

using Tokens = std::vector<std::string>;

struct SplitCase {
  std::string line;
  Tokens tokens;
};
class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, TokensFollowBlanksAndQuotes) {
  EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().tokens);
}

// A quote may open in the middle of a token: it joins text across blanks and the quote marks
// vanish. Control characters such as 0x01 separate tokens like a blank, while bytes above ASCII
// belong to the token. The "b" is a separate literal because \x1fb would be read as one escape.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSplit,
    ::testing::Values(SplitCase{"game.exe -game a.win", {"game.exe", "-game", "a.win"}},
                      SplitCase{"  \t-game   \"two words.win\"  ", {"-game", "two words.win"}},
                      SplitCase{"pre\"fix quoted\"post next", {"prefix quotedpost", "next"}},
                      SplitCase{"a\x01\x1f" "b", {"a", "b"}},
                      SplitCase{"caf\xc3\xa9 \xe2\x82\xac", {"caf\xc3\xa9", "\xe2\x82\xac"}},
                      SplitCase{"", {}}));

class CommandLineParse : public ::testing::Test {
protected:
  void SetUp() override {
    g_Options = CommandLineOptions{};
    g_RunState.gameFile.clear();
    g_RunState.exitFile.clear();
    // The sleep margin lives outside g_Options, so resetting the options would not bring it back.
    margin_ = g_FrameTiming.sleepMargin;
  }
  void TearDown() override {
    g_FrameTiming.sleepMargin = margin_;
    // The consoles are global too; a file set by one test would otherwise still be in force in the
    // next.
    Console_SetOutputFile("");
    Console_SetDebugOutputFile("");
    g_Options = CommandLineOptions{};
  }
  int margin_ = 10;
};

TEST_F(CommandLineParse, OptionsAndTheirValues) {
  // Most options are bare switches, but -game, -exit and -record take one value and -profiledump
  // takes two, the file and the frame count. A wrong count for one of them would shift each option
  // after it.
  ParseCommandLine({"exe", "-game", "g.win", "-exit", "home.win", "-trace", "-vmtrace", "-ext", "-noerrors",
                    "-oldexec", "-noaudio", "-inawindow", "-record", "rec.bin", "-steam", "-networkdebug",
                    "-profiledump", "prof.txt", "250", "-sleepmargin", "3", "-novb", "-manualvsync",
                    "-nodirectinput", "-dir", "-game", "-vxdebugpath", "x", "-software", "-audiodebug"});
  const CommandLineOptions& o = g_Options;
  EXPECT_EQ(g_RunState.gameFile, "g.win");
  EXPECT_EQ(g_RunState.exitFile, "home.win");
  EXPECT_TRUE(o.trace && o.vmTrace && o.noExternalCalls && o.noErrors && o.noAudio && o.inAWindow);
  // This switch works backwards: the setting is true after a bare parse, and -oldexec turns it
  // off.
  EXPECT_FALSE(o.oldExec);
  EXPECT_TRUE(o.recording);
  EXPECT_EQ(o.recordFile, "rec.bin");
  EXPECT_TRUE(o.steam && o.networkDebug && o.noDirectInput && o.manualVSync && o.vertexBufferMethodGiven);
  EXPECT_EQ(o.profileDumpFile, "prof.txt");
  EXPECT_EQ(o.profileDumpFrames, 250);
  EXPECT_EQ(g_FrameTiming.sleepMargin, 3);
  EXPECT_TRUE(o.sleepMarginGiven);
  // "-dir" swallowed the "-game" after it as its value.
  EXPECT_EQ(g_RunState.gameFile, "g.win");
  EXPECT_EQ(o.overlayFlags, 0x10);
  // The stored arguments are the whole list, with the program's name and the options' values
  // included.
  EXPECT_EQ(CommandLine_Arguments().size(), 30u);
  EXPECT_EQ(CommandLine_Arguments()[0], "exe");
}

TEST_F(CommandLineParse, NetMaxMessageSetsTheNetworkSizeLimit) {
  ParseCommandLine({"exe", "-netmaxmessage", "1048576"});
  EXPECT_EQ(Network_MaxMessageSize(), 1048576);
  // Zero does not mean a limit of no bytes: it gives 16 MiB, 16777216.
  ParseCommandLine({"exe", "-netmaxmessage", "0"});
  EXPECT_EQ(Network_MaxMessageSize(), int64_t(16) << 20);
}

struct DebugCase {
  std::string defaultGame;  // as if "data.win" were found beside the executable
  Tokens tokens;
  bool takesEffect;
};
// Adds the parameter through WithParamInterface because CommandLineParse already derives from
// Test; TestWithParam would bring in that base a second time.
class CommandLineDebug : public CommandLineParse, public ::testing::WithParamInterface<DebugCase> {};

TEST_P(CommandLineDebug, DebugOnlyBeforeAGameIsKnown) {
  // Set after SetUp has cleared it, so a default game counts as known before the first token is
  // read.
  g_RunState.gameFile = GetParam().defaultGame;
  ParseCommandLine(GetParam().tokens);
  EXPECT_EQ(g_Options.debug, GetParam().takesEffect);
  EXPECT_EQ(g_Options.overlayFlags, GetParam().takesEffect ? 2 : 0);
  EXPECT_EQ(g_Options.physicsDebugReports, GetParam().takesEffect);
}

INSTANTIATE_TEST_SUITE_P(Orders, CommandLineDebug,
                         ::testing::Values(DebugCase{"", {"exe", "-debug", "-game", "a.win"}, true},
                                           DebugCase{"", {"exe", "-game", "a.win", "-debug"}, false},
                                           DebugCase{"/bin/data.win", {"exe", "-debug"}, false}));

// The first parse changes the settings and the second, with no options, must undo them, so oldExec
// returns to true.
TEST_F(CommandLineParse, EachParseStartsFromTheResetSettings) {
  ParseCommandLine({"exe", "-ext", "-noaudio", "-oldexec", "-inawindow", "-trace", "-playback", "p.bin"});
  ParseCommandLine({"exe"});
  EXPECT_FALSE(g_Options.noExternalCalls);
  EXPECT_FALSE(g_Options.noAudio);
  EXPECT_TRUE(g_Options.oldExec);
  EXPECT_FALSE(g_Options.inAWindow);
  EXPECT_FALSE(g_Options.playback);
  EXPECT_TRUE(g_Options.trace) << "tracing is not among the settings a parse resets";
}

struct LaunchCase {
  std::string token;
  std::string args;
};
class CommandLineLaunch : public CommandLineParse, public ::testing::WithParamInterface<LaunchCase> {};

// The prefix is removed along with a "//" after it and a slash at the end, but a slash inside the
// arguments stays, as in "a/b".
TEST_P(CommandLineLaunch, TwPlayerTokenCarriesTheLaunchArguments) {
  ParseCommandLine({"exe", GetParam().token});
  EXPECT_EQ(g_Options.launchArgs, GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(Tokens, CommandLineLaunch,
                         ::testing::Values(LaunchCase{"twplayer:level=3", "level=3"},
                                           LaunchCase{"twplayer://level=3/", "level=3"},
                                           LaunchCase{"twplayer:", ""}, LaunchCase{"twplayer://a/b", "a/b"}));

// The token is replaced by an empty one instead of being removed, so -game takes the empty value
// and not the "-exit" behind it. A token of exactly kMaxCommandToken characters is still accepted.
TEST_F(CommandLineParse, OverLongTokenIsRefusedInPlace) {
  std::string huge(kMaxCommandToken + 1, 'x');
  ParseCommandLine({"exe", "-game", huge, "-exit", "back.win"});
  EXPECT_EQ(g_RunState.gameFile, "") << "the refused value is not taken";
  EXPECT_EQ(g_RunState.exitFile, "back.win") << "later options keep their places";
  EXPECT_EQ(CommandLine_Arguments()[2], "");
  std::string longest(kMaxCommandToken, 'y');
  ParseCommandLine({"exe", "-game", longest});
  EXPECT_EQ(g_RunState.gameFile, longest);
}

TEST_F(CommandLineParse, OutputOptionsSendTheConsolesToFiles) {
  testsupport::TempDir dir;
  std::string out = dir.file("out.log"), dbg = dir.file("debug.log");
  ParseCommandLine({"exe", "-output", out, "-debugoutput", dbg});
  OutputConsole->Output("to the output file\n");
  DebugConsole->Output("to the debug file\n");
  QuietConsole->Output("quiet no longer\n");
  EXPECT_EQ(testsupport::ReadFile(out), "to the output file\n");
  std::string debugText = testsupport::ReadFile(dbg);
  EXPECT_NE(debugText.find("to the debug file\n"), std::string::npos);
  // The quiet console writes to the same file as the debug console once -debugoutput is given.
  EXPECT_NE(debugText.find("quiet no longer\n"), std::string::npos);
  EXPECT_EQ(debugText.find("to the output file"), std::string::npos);
}

// Here -debug works even after a game is known, although it then no longer turns on debug mode
// itself. Naming a debug output file is enough too.
TEST_F(CommandLineParse, DebugOptionsShowTheRunnersDiagnostics) {
  testsupport::TempDir dir;
  const struct { Tokens line; bool shown; } cases[] = {
      {{"exe", "-game", "g.win"}, false},
      {{"exe", "-debug"}, true},
      {{"exe", "-game", "g.win", "-debug"}, true},
      {{"exe", "-debugoutput", dir.file("debug.log")}, true},
  };
  for (const auto& c : cases) {
    // Switched off before each case, so that a true result comes from this parse and not from the
    // one before.
    Console_ShowDiagnostics(false);
    g_RunState.gameFile.clear();
    ParseCommandLine(c.line);
    EXPECT_EQ(Console_DiagnosticsShown(), c.shown) << c.line.back();
  }
  // Leaves diagnostics on for the tests that follow.
  Console_ShowDiagnostics(true);
}

}  // namespace
