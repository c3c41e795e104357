// The container and the passes: what loads, what fails, and how it fails.
#include <gtest/gtest.h>

#include "datafile_fixture.h"
#include "support/test_support.h"

namespace {

using datafile::DataFileWriter;

// Builds small data-file images in memory, damages some of them, and checks how the two loading
// passes answer. Load runs the first pass and returns its error text, or "" on success;
// GameData_SecondPass then reads the chunks of the image that is held, so a test calls Load before
// it. A failure shows up in the returned text, in the detail printed to standard output, and in
// GameData_LastError. The hook counters and the list of seen chunks are globals shared by hooks
// and tests, so a test clears them before use.
std::vector<uint8_t> SmallGame() {
  DataFileWriter w;
  w.gen8().name = "Test";
  w.addCode("gml_Object_o_x_Create_0");
  w.addScript("scr_a", 0);
  w.addGlobalInit(0);
  return w.build();
}

class ContainerTest : public DataFileTest {};

TEST_F(ContainerTest, WrittenFileLoadsThroughBothPasses) {
  ASSERT_EQ(Load(SmallGame()), "");
  EXPECT_TRUE(GameData_Loaded());
  EXPECT_EQ(GameData_Header().name, "Test");
  EXPECT_TRUE(GameData_SecondPass()) << GameData_LastError();
  EXPECT_EQ(Script_Count(), 1);
}

int g_resets = 0;
int g_releases = 0;

// Resets run when a second pass starts; releases when the image goes, and a hook added
// twice runs once.
TEST_F(ContainerTest, ResetAndReleaseHooksRunAtTheirMoments) {
  g_resets = g_releases = 0;
  // The hooks touch only globals, so one that is still registered when the fixture frees the image
  // in TearDown reaches no dead local.
  GameData_AddResetHook([] { ++g_resets; });
  // Both registrations must pass the same address to count as one hook. Two lambdas written out
  // separately would be two different functions.
  static void (*const release)() = [] { ++g_releases; };
  GameData_AddReleaseHook(release);
  GameData_AddReleaseHook(release);
  ASSERT_EQ(Load(SmallGame()), "");
  EXPECT_EQ(g_releases, 1);  // taking a new image frees the last (none here)
  ASSERT_TRUE(GameData_SecondPass()) << GameData_LastError();
  EXPECT_EQ(g_resets, 1);
  GameData_Free();
  EXPECT_EQ(g_releases, 2);
  EXPECT_EQ(g_resets, 1);
}

// A file cut short, padded, or with a FORM size that lies: the size check catches each,
// and nothing stays loaded.
TEST_F(ContainerTest, FormSizeThatDisagreesWithTheLengthFailsTheLoad) {
  // `make` is a plain function pointer, so the lambdas in the table can't capture; each takes its
  // own copy of the image and returns it damaged.
  struct Case {
    const char* what;
    std::vector<uint8_t> (*make)(std::vector<uint8_t>);
  };
  // The FORM size at byte 4 must equal the file length minus 8. Changing its low byte alone is
  // enough even if it wraps: 0x02 minus 4 gives 0xFE, a size 252 too large instead of 4 too small,
  // which is still a mismatch.
  const Case cases[] = {
      {"truncated", [](std::vector<uint8_t> v) { v.resize(v.size() - 5); return v; }},
      {"truncated to the header", [](std::vector<uint8_t> v) { v.resize(12); return v; }},
      {"padded", [](std::vector<uint8_t> v) { v.resize(v.size() + 4, 0); return v; }},
      {"size too large", [](std::vector<uint8_t> v) { v[4] += 1; return v; }},
      {"size too small", [](std::vector<uint8_t> v) { v[4] -= 4; return v; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::internal::CaptureStdout();
    std::string error = Load(c.make(SmallGame()));
    // The capture ends before the checks, so their failure messages reach the real output, and
    // before the next round, since gtest allows one stdout capture at a time.
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(error, "Failed to load the game");
    EXPECT_NE(out.find("does not match the file length"), std::string::npos) << out;
    EXPECT_FALSE(GameData_Loaded());
    EXPECT_FALSE(GameData_SecondPass());
  }
}

TEST_F(ContainerTest, NotAContainerFails) {
  // In turn: no bytes at all, fewer bytes than a tag, a tag wrong in its last letter, and the
  // right letters in reversed byte order.
  const std::vector<std::vector<uint8_t>> inputs = {
      {}, {'F', 'O', 'R'}, {'F', 'O', 'R', 'X', 0, 0, 0, 0}, {'M', 'R', 'O', 'F', 0, 0, 0, 0}};
  for (const auto& in : inputs) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Load(in), "Failed to load the game");
    // The text is dropped, but the call is needed to end the capture before the next round starts
    // one.
    testing::internal::GetCapturedStdout();
  }
  // An empty container is a valid (empty) file.
  EXPECT_EQ(Load({'F', 'O', 'R', 'M', 0, 0, 0, 0}), "");
}

TEST_F(ContainerTest, ChunkRunningPastTheEndFails) {
  std::vector<uint8_t> bytes = SmallGame();
  // Offset 12 follows the 8-byte FORM header and the chunk's 4-byte tag. The FORM size stays
  // right, so the length check passes and the chunk's own bound has to fail. The value is also
  // near the signed limit: added to the body offset 16 it gives 0x80000000, which a signed 32-bit
  // sum can't hold.
  PutU32(bytes, 12, 0x7ffffff0);  // the first chunk's body size
  testing::internal::CaptureStdout();
  EXPECT_EQ(Load(bytes), "Failed to load the game");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("runs past the end"), std::string::npos);
}

TEST_F(ContainerTest, UnknownTagFailsTheSecondPassAfterReadingTheRest) {
  DataFileWriter w;
  w.addScript("scr_after", 0);
  w.addCode("c");
  w.addRawChunk("ZZZZ", {1, 2, 3, 4});
  // The first pass accepts a tag it doesn't know; only the second pass reports it.
  ASSERT_EQ(Load(w.build()), "");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(GameData_SecondPass());
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("unknown Chunk ZZZZ:" + std::to_string(static_cast<int>(ChunkTag("ZZZZ")))),
            std::string::npos) << out;
  EXPECT_EQ(GameData_LastError(), "Failed to load the game");
  EXPECT_EQ(Script_Find("scr_after"), 0);  // the pass went on
}

// Registered readers get their chunks in file order; empty chunks reach no reader.
std::vector<std::string> g_seen;
// Notes tag and body size, such as "SPRT:4", and returns true so that the pass counts the chunk as
// read.
bool RecordChunk(const DataImage& image, const Chunk& c) {
  g_seen.push_back(ChunkTag_Name(c.tag) + ":" + std::to_string(c.size));
  return true;
}
bool FailChunk(const DataImage&, const Chunk& c) { return Chunk_Damaged(c, "test"); }

TEST_F(ContainerTest, ReadersRunInFileOrderAndEmptyChunksAreSkipped) {
  g_seen.clear();
  ChunkLoader_Register(ChunkTag("SPRT"), RecordChunk);
  ChunkLoader_Register(ChunkTag("ROOM"), RecordChunk);
  ChunkLoader_Register(ChunkTag("OBJT"), RecordChunk);
  DataFileWriter w;
  // ROOM is added before SPRT, but the writer puts chunks in its own order, so SPRT comes first in
  // the file and in the expected list.
  w.addRawChunk("ROOM", {9, 9, 9, 9, 9, 9, 9, 9});
  w.addRawChunk("SPRT", {1, 2, 3, 4});
  w.addRawChunk("OBJT", {});
  ASSERT_EQ(Load(w.build()), "");
  EXPECT_TRUE(GameData_SecondPass());
  EXPECT_EQ(g_seen, (std::vector<std::string>{"SPRT:4", "ROOM:8"}));
}

TEST_F(ContainerTest, FailingReaderFailsTheSecondPass) {
  ChunkLoader_Register(ChunkTag("SPRT"), FailChunk);
  DataFileWriter w;
  w.addRawChunk("SPRT", {1, 2, 3, 4});
  // Loading succeeds with the failing reader registered, because registered readers aren't run
  // until the second pass.
  ASSERT_EQ(Load(w.build()), "");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(GameData_SecondPass());
  EXPECT_NE(testing::internal::GetCapturedStdout().find("SPRT chunk is damaged: test"),
            std::string::npos);
}

TEST_F(ContainerTest, StringTableReferencesAreChecked) {
  DataFileWriter w;
  w.gen8().config = w.gen8().name = w.gen8().displayName = "";  // only our two texts
  w.addString("alpha");
  w.addString("beta");
  std::vector<uint8_t> good = w.build();
  ASSERT_EQ(Load(good), "");
  ASSERT_EQ(GameData_StringCount(), 2);
  EXPECT_STREQ(GameData_String(0), "alpha");
  EXPECT_STREQ(GameData_String(1), "beta");
  EXPECT_EQ(GameData_String(2), nullptr);
  EXPECT_EQ(GameData_String(-1), nullptr);

  // Point the first reference past the end of the file, then at its last byte (no NUL).
  std::vector<uint8_t> bad = good;
  // Counted back from the end: 8 bytes of chunk header, 4 for the count, 8 for two references,
  // then each text as a 4-byte length, its letters and a NUL, 10 for "alpha" and 9 for "beta".
  // That puts the tag 39 bytes before the end; the next line confirms it before anything is
  // patched.
  size_t strg = bad.size() - 8 - (4 + 8 + (4 + 6) + (4 + 5));  // STRG is the last chunk
  ASSERT_EQ(std::string(bad.begin() + strg, bad.begin() + strg + 4), "STRG");
  for (uint32_t ref : {static_cast<uint32_t>(bad.size()), static_cast<uint32_t>(bad.size() - 1)}) {
    bad = good;
    bad.back() = 'x';
    // Past the 8-byte chunk header and the 4-byte count lies the first reference.
    PutU32(bad, strg + 12, ref);
    testing::internal::CaptureStdout();
    EXPECT_EQ(Load(bad), "Failed to load the game");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("STRG chunk is damaged"), std::string::npos);
  }
}

TEST_F(ContainerTest, MissingFileGivesTheStartUpMessage) {
  std::string error;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(GameData_Load("/nonexistent/nowhere.win", &error));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("FAILED to load File"), std::string::npos);
  // A missing file gets a message of its own with the path in it, unlike the general text for
  // damaged content.
  EXPECT_EQ(error, "Unable to find game!!: /nonexistent/nowhere.win");
}

TEST_F(ContainerTest, OptionsIniAndDebugSymbolsBesideTheFile) {
  testsupport::TempDir dir;
  DataFileWriter w;
  ASSERT_TRUE(w.writeFile(dir.file("game.win")));
  testsupport::WriteFile(dir.file("options.ini"),
                         "[DEFAULT]\r\nDebug=1\r\nOrientPortraitFlipped=True\r\n"
                         "[Windows]\r\nSleepMargin=-5\r\nVertexBufferMethod=2\r\n");
  // The debug file is found by the game file's base name: game.win leads to game.vxdebug in the
  // same directory.
  DataFileWriter dbg;
  dbg.addRawChunk("DBGI", {1, 0, 0, 0});
  // The first word, 3 in little-endian order, is what instCount reports below.
  dbg.addRawChunk("INST", {3, 0, 0, 0, 7, 7, 7, 7});
  ASSERT_TRUE(dbg.writeFile(dir.file("game.vxdebug")));

  std::string error;
  ASSERT_TRUE(GameData_Load(dir.file("game.win"), &error)) << error;
  const GameOptionsIni& ini = GameData_OptionsIni();
  EXPECT_TRUE(ini.found);
  EXPECT_EQ(ini.debug, 1);
  EXPECT_EQ(ini.orientPortraitFlipped, 1);
  EXPECT_TRUE(ini.hasSleepMargin);
  EXPECT_EQ(ini.sleepMargin, 0);  // negative margins become 0
  EXPECT_EQ(ini.vertexBufferMethod, 2);
  EXPECT_EQ(GameData_WorkingDir(), dir.path() + "/");
  EXPECT_EQ(GameData_DebugTables().instCount, 3u);
  EXPECT_EQ(GameData_DebugTables().dbgi.size, 4u);

  // "-sleepmargin" on the command line: the ini's margin is not read.
  GameLoadOptions options;
  options.sleepMarginGiven = true;
  options.vertexBufferGiven = true;
  // The same directory is loaded again, so this also shows that the margin and buffer method found
  // by the first load don't linger.
  ASSERT_TRUE(GameData_Load(dir.file("game.win"), &error, options)) << error;
  EXPECT_FALSE(GameData_OptionsIni().hasSleepMargin);
  EXPECT_FALSE(GameData_OptionsIni().hasVertexBufferMethod);
}

}  // namespace
