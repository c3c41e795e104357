// The service-table helper: a missing service is reported on the quiet console (a
// developer's note, shown with "-debugoutput") once per name, from any thread, and a builtin row not built yet reports itself by name once and
// answers 0. The core's own contracts: what their entries carry to the layers above.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/ini_text.h"
#include "core/release_mode.h"
#include "core/rvalue.h"
#include "core/service_table.h"
#include "core/stream.h"
#include "core/variables.h"
#include "support/core_contracts.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(ServiceUnsupported, EachNameIsReportedOnceWhateverTheThread) {
  Console_EnableQuiet();  // as "-debugoutput" does
  CaptureStdout();
  // Holds only if nothing has reported this name earlier in the run, so the name must stay unique
  // to this test.
  EXPECT_FALSE(Service_WasReported("test service a"));
  std::vector<std::thread> threads;
  // Eight threads make 800 calls for one name, and the count below still has to be one.
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int k = 0; k < 100; ++k) Service_Unsupported("test service a");
    });
  // Join before the capture ends, or a late thread could print outside the captured text;
  // destroying an unjoined thread would end the program.
  for (std::thread& t : threads) t.join();
  Service_Unsupported("test service b");
  Service_Unsupported("test service b");
  const std::string out = GetCapturedStdout();
  Console_DisableQuiet();
  EXPECT_EQ(1u, Count(out, "test service a: not supported yet\n")) << out;
  EXPECT_EQ(1u, Count(out, "test service b: not supported yet\n")) << out;
  EXPECT_TRUE(Service_WasReported("test service a"));
}

// Sets contract entries for one test and restores all the contracts afterwards.
class CoreContract : public ::testing::Test {
protected:
  // The snapshot is taken before the test body changes an entry, so TearDown can put back the
  // whole set, even after a failed assertion.
  void SetUp() override { saved_ = CoreContracts::Live(); }
  void TearDown() override {
    saved_.Install();
    // Comes after Install, so the change is told to the restored hook and not to the test's own
    // lambda.
    Run_SetReleaseMode(true);
  }
  CoreContracts saved_;
};

// A global, because the hook lambda that fills it has no capture.
std::vector<bool> g_checks;

TEST_F(CoreContract, ReleaseModeStoresTheFlagAndTellsTheShell) {
  g_checks.clear();
  // Start from a copy of the live hooks, so that setting one entry keeps the others.
  ShellHooks s = g_ShellHooks;
  s.checksChanged = [](bool checks) { g_checks.push_back(checks); };
  ShellHooks_Set(s);
  // The flag keeps its sense: false here reads back as checks disabled, and the hook gets that
  // same false.
  Run_SetReleaseMode(false);
  EXPECT_FALSE(Run_ChecksEnabled());
  Run_SetReleaseMode(true);
  EXPECT_TRUE(Run_ChecksEnabled());
  EXPECT_EQ(g_checks, (std::vector<bool>{false, true}));
}

TEST_F(CoreContract, StreamLoadsFilesThroughTheFileRow) {
  FileReads s = g_FileReads;
  s.readFile = [](const char* name, std::vector<uint8_t>& out) {
    if (std::string(name) != "save.dat") return false;
    out = {1, 2, 3, 4, 5};
    return true;
  };
  FileReads_Set(s);
  struct Case {
    const char* name;
    int64_t skip;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"save.dat", 0, {1, 2, 3, 4, 5}},
      {"save.dat", 2, {3, 4, 5}},
      {"save.dat", 5, {}},   // skips everything: empty
      {"save.dat", -1, {}},  // a negative skip reads nothing
      {"missing.dat", 0, {}},
  };
  // The stream starts with a size of 8, yet its capacity afterwards must equal the bytes loaded: 5
  // bytes with a skip of 2 leave 3. A failed load leaves 0, and the position is back at the start
  // each time.
  for (const Case& c : cases) {
    CStream stream(8);
    stream.LoadFromFile(c.name, c.skip);
    const std::vector<uint8_t> got(stream.GetBuffer(), stream.GetBuffer() + stream.GetCapacity());
    EXPECT_EQ(got, c.bytes) << c.name << " skip " << c.skip;
    EXPECT_EQ(stream.GetPosition(), 0);
  }
}

TEST(CoreDefaults, TheCoreAloneHasNoInstancesObjectsOrCollector) {
  EXPECT_EQ(InstanceStorage_Default().slotCount(nullptr), 0);
  EXPECT_EQ(InstanceStorage_Default().findById(100001), nullptr);
  EXPECT_EQ(InstanceStorage_Default().objectIndex(nullptr), -1);
  EXPECT_EQ(ObjectTable_Default().objectName(0), nullptr);
  EXPECT_EQ(SceneNames_Default().roomName(0), nullptr);
  EXPECT_EQ(SpriteLookup_Default().frameCount(0), -1);
  EXPECT_TRUE(LoadedGame_Default().version2());
  EXPECT_TRUE(LoadedGame_Default().nativeCode());
  EXPECT_EQ(LoadedGame_Default().scriptFind("a"), -1);
  EXPECT_EQ(Collector_Default().addObject(nullptr), -1);
  EXPECT_FALSE(Collector_Default().enabled());
  EXPECT_EQ(ScriptObjects_Default().call(nullptr, nullptr, nullptr, 0, nullptr), 1);
  EXPECT_EQ(ExtensionFunctions_Default().findFunction("a"), -1);
  EXPECT_FALSE(DebuggerHooks_Default().handlesError("text"));
  EXPECT_EQ(SkeletonStates_Default().pairTest(nullptr, nullptr), -1);
  // Starts with one byte to show that the default read, though it fails, empties the caller's
  // vector.
  std::vector<uint8_t> bytes{9};
  EXPECT_FALSE(FileReads_Default().readFile("any", bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST(CoreRegistry, TheInstanceMarkGoesWithTheRegistry) {
  // The registry is shared, so rows left in it would shift the mark expected below.
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Add("x", nullptr, nullptr);
  Variable_BuiltIn_Add("y", nullptr, nullptr);
  // The mark is the row count at this moment: 2 for "x" and "y". The row added next does not move
  // it.
  Variable_BuiltIn_MarkInstanceRows();
  Variable_BuiltIn_Add("argument", nullptr, nullptr);
  EXPECT_EQ(Variable_BuiltIn_InstanceMark(), 2);
  Variable_BuiltIn_Free();
  EXPECT_EQ(Variable_BuiltIn_InstanceMark(), 0);  // a new registry has no mark yet
}

TEST(IniTextParse, ParsingAgainReplacesTheContents) {
  IniText ini;
  // The literal is split after the byte order mark because "d" is a hex digit and would otherwise
  // be read as part of the last escape. The mark must not hide the lines after it, and a key ahead
  // of the first section belongs to no section.
  const std::string first = "\xEF\xBB\xBF" "dropped=1\n[a]\nk=1\n[b]\nk=\"two\"\n";
  ini.Parse(first.data(), first.size());
  EXPECT_EQ(ini.ReadInt("a", "k", 0), 1);
  EXPECT_STREQ(ini.ReadString("b", "k", nullptr), "two");
  EXPECT_EQ(ini.FindKey("a", "dropped"), nullptr);
  EXPECT_FALSE(ini.Dirty());
  const std::string second = "[c]\nk=3\n";
  ini.Parse(second.data(), second.size());
  EXPECT_EQ(ini.FindSection("a"), nullptr);
  EXPECT_EQ(ini.ReadInt("c", "k", 0), 3);
  EXPECT_TRUE(ini.WriteString("c", "n", "v"));
  EXPECT_TRUE(ini.Dirty());
  // The text is rebuilt, not echoed: "k=3" came in bare with a plain newline and goes out quoted
  // with CRLF.
  EXPECT_EQ(ini.Text(), "[c]\r\nn=\"v\"\r\nk=\"3\"\r\n");  // newest first
  ini.Parse("no sections", 11);
  EXPECT_EQ(ini.Sections(), nullptr);
}

}  // namespace
