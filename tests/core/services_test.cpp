// The service-table helper: a missing service is reported on the quiet console (a
// developer's note, shown with "-debugoutput") once per name, from any thread, and a builtin row not built yet reports itself by name once and
// answers 0. The core's own table: what its rows carry to the layers above.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/builtins.h"
#include "core/console.h"
#include "core/core_services.h"
#include "core/ini_text.h"
#include "core/release_mode.h"
#include "core/rvalue.h"
#include "core/service_table.h"
#include "core/stream.h"
#include "core/variables.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

size_t Count(const std::string& text, const std::string& line) {
  size_t n = 0;
  for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++n;
  return n;
}

TEST(ServiceUnsupported, EachNameIsReportedOnceWhateverTheThread) {
  Console_EnableQuiet();  // as "-debugoutput" does
  CaptureStdout();
  EXPECT_FALSE(Service_WasReported("test service a"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([] {
      for (int k = 0; k < 100; ++k) Service_Unsupported("test service a");
    });
  for (std::thread& t : threads) t.join();
  Service_Unsupported("test service b");
  Service_Unsupported("test service b");
  const std::string out = GetCapturedStdout();
  EXPECT_EQ(1u, Count(out, "test service a: not supported yet\n")) << out;
  EXPECT_EQ(1u, Count(out, "test service b: not supported yet\n")) << out;
  EXPECT_TRUE(Service_WasReported("test service a"));
}

// Installs a table for one test and restores the previous one.
class CoreTable : public ::testing::Test {
protected:
  void SetUp() override { saved_ = Core_GetServices(); }
  void TearDown() override {
    Core_SetServices(saved_);
    Run_SetReleaseMode(true);
  }
  CoreServices saved_;
};

std::vector<bool> g_checks;

TEST_F(CoreTable, ReleaseModeStoresTheFlagAndTellsTheShell) {
  g_checks.clear();
  CoreServices s = Core_GetServices();
  s.shell.checksChanged = [](bool checks) { g_checks.push_back(checks); };
  Core_SetServices(s);
  Run_SetReleaseMode(false);
  EXPECT_FALSE(Run_ChecksEnabled());
  Run_SetReleaseMode(true);
  EXPECT_TRUE(Run_ChecksEnabled());
  EXPECT_EQ(g_checks, (std::vector<bool>{false, true}));
}

TEST_F(CoreTable, StreamLoadsFilesThroughTheFileRow) {
  CoreServices s = Core_GetServices();
  s.files.readFile = [](const char* name, std::vector<uint8_t>& out) {
    if (std::string(name) != "save.dat") return false;
    out = {1, 2, 3, 4, 5};
    return true;
  };
  Core_SetServices(s);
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
  for (const Case& c : cases) {
    CStream stream(8);
    stream.LoadFromFile(c.name, c.skip);
    const std::vector<uint8_t> got(stream.GetBuffer(), stream.GetBuffer() + stream.GetCapacity());
    EXPECT_EQ(got, c.bytes) << c.name << " skip " << c.skip;
    EXPECT_EQ(stream.GetPosition(), 0);
  }
}

TEST(CoreDefaults, TheCoreAloneHasNoInstancesObjectsOrCollector) {
  const CoreServices& d = CoreServices_Default();
  EXPECT_EQ(d.instances.slotCount(nullptr), 0);
  EXPECT_EQ(d.instances.findById(100001), nullptr);
  EXPECT_EQ(d.instances.objectIndex(nullptr), -1);
  EXPECT_EQ(d.objects.objectName(0), nullptr);
  EXPECT_EQ(d.sprites.frameCount(0), -1);
  EXPECT_TRUE(d.game.version2());
  EXPECT_TRUE(d.game.nativeCode());
  EXPECT_EQ(d.game.scriptFind("a"), -1);
  EXPECT_EQ(d.collector.addObject(nullptr), -1);
  EXPECT_EQ(d.scriptObjects.call(nullptr, nullptr, nullptr, 0, nullptr), 1);
  std::vector<uint8_t> bytes{9};
  EXPECT_FALSE(d.files.readFile("any", bytes));
  EXPECT_TRUE(bytes.empty());
}

TEST(CoreRegistry, TheInstanceMarkGoesWithTheRegistry) {
  Variable_BuiltIn_Free();
  Variable_BuiltIn_Add("x", nullptr, nullptr);
  Variable_BuiltIn_Add("y", nullptr, nullptr);
  Variable_BuiltIn_MarkInstanceRows();
  Variable_BuiltIn_Add("argument", nullptr, nullptr);
  EXPECT_EQ(Variable_BuiltIn_InstanceMark(), 2);
  Variable_BuiltIn_Free();
  EXPECT_EQ(Variable_BuiltIn_InstanceMark(), 0);  // a new registry has no mark yet
}

TEST(IniTextParse, ParsingAgainReplacesTheContents) {
  IniText ini;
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
  EXPECT_EQ(ini.Text(), "[c]\r\nk=\"3\"\r\nn=\"v\"\r\n");
  ini.Parse("no sections", 11);
  EXPECT_EQ(ini.Sections(), nullptr);
}

}  // namespace
