// Extension packages as a game ships them, in the plain runner headless: the data file
// names a library in the game folder; its initialisation function runs as the game starts
// and its finalisation function as it ends, game code calls its functions by name with
// reals and texts, and a file named by a path that leaves the folder is refused at load.
#include <string>

#include "bytecode_game.h"
#include "datafile/chunk_extn.h"
#include "datafile/chunk_objt.h"

namespace {

using bytecode_e2e::BytecodeGame;
using bytecode_e2e::LinesInOrder;
using namespace bytecode_e2e::text;

constexpr int kReal = 2;
constexpr int kText = 1;

datafile::ExtensionFunctionRecord Fn(const std::string& name, int id, const std::string& external,
                                     std::vector<int32_t> kinds, int returnKind, int callKind = 12) {
  datafile::ExtensionFunctionRecord f;
  f.name = name;
  f.id = id;
  f.externalName = external;
  f.argumentKinds = std::move(kinds);
  f.returnKind = returnKind;
  f.callKind = callKind;
  return f;
}

// One object whose Create event runs `code` and ends the game; the run's result.
e2e::RunResult RunWith(BytecodeGame& g, const std::string& code) {
  datafile::ObjectRecord o;
  o.name = "o_caller";
  o.events.push_back({datafile::kEvCreate, 0, g.Code("gml_Object_o_caller_Create_0", code + Drop(CallWith("game_end", {I(0)})))});
  g.AddRoomWith(datafile::AddObject(g.w, o));
  return g.Run();
}

TEST(ExtensionE2E, APackageLibraryStartsEndsAndIsCalledWithRealsAndTexts) {
  BytecodeGame g;
  g.AddFile("external_sample.so", testsupport::ReadFile(EXTERNAL_SAMPLE_LIBRARY));
  datafile::ExtensionPackageRecord p;
  p.name = "sample_package";
  datafile::ExtensionFileRecord file;
  file.name = "external_sample.so";
  file.initFunction = "sample_init";
  file.finalFunction = "sample_final";
  file.functions = {
      Fn("ext_add3", 0, "sample_add3", {kReal, kReal, kReal}, kReal),
      Fn("ext_join", 1, "sample_join", {kText, kReal, kText}, kText),
      Fn("ext_length", 2, "sample_length_times", {kText, kReal}, kReal, 11),
      Fn("sample_init", 3, "sample_init", {}, kReal),
      Fn("sample_final", 4, "sample_final", {}, kReal),
      Fn("ext_missing", 5, "sample_no_such_export", {kReal}, kReal),
  };
  p.files.push_back(file);
  datafile::AddExtensionPackage(g.w, p);

  std::string t;
  t += Show(CallWith("ext_add3", {I(1), I(2), I(4)}));
  t += Show(CallWith("ext_join", {S("left"), I(7), S("right")}));
  t += Show(CallWith("ext_length", {S("abcd"), I(3)}));
  t += Show(CallWith("ext_missing", {I(1)}));
  const e2e::RunResult r = RunWith(g, t);
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_TRUE(LinesInOrder(r.output, {"7", "left#7#right", "12", "0"})) << r.output;
  EXPECT_EQ("init\nfinal\n", testsupport::ReadFile(g.File("sample_log.txt"))) << r.output;
}

TEST(ExtensionE2E, AFileNamedByAPathOutOfTheGameFolderIsRefusedAtLoad) {
  BytecodeGame g;
  g.AddFile("external_sample.so", testsupport::ReadFile(EXTERNAL_SAMPLE_LIBRARY));
  datafile::ExtensionPackageRecord p;
  p.name = "escaping";
  datafile::ExtensionFileRecord file;
  file.name = "../external_sample.so";
  file.initFunction = "sample_init";
  file.functions = {Fn("ext_add3", 0, "sample_add3", {kReal, kReal, kReal}, kReal),
                    Fn("sample_init", 1, "sample_init", {}, kReal)};
  p.files.push_back(file);
  datafile::AddExtensionPackage(g.w, p);

  const e2e::RunResult r = RunWith(g, Show(CallWith("ext_add3", {I(1), I(2), I(4)})));
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_EQ(0, r.exitCode) << r.output;
  EXPECT_TRUE(r.Contains("Extension file \"../external_sample.so\" refused")) << r.output;
  // Nothing of it runs: its function answers 0 and its initialisation never came.
  EXPECT_TRUE(LinesInOrder(r.output, {"0"})) << r.output;
  EXPECT_EQ("", testsupport::ReadFile(g.File("sample_log.txt")));
}

TEST(ExtensionE2E, AnInitialisationFunctionThatIsNowhereStopsTheGame) {
  BytecodeGame g;
  datafile::ExtensionPackageRecord p;
  p.name = "broken";
  datafile::ExtensionFileRecord file;
  file.name = "external_sample.so";
  file.initFunction = "no_such_init";
  p.files.push_back(file);
  datafile::AddExtensionPackage(g.w, p);

  const e2e::RunResult r = RunWith(g, Show(S("entered the room")));
  ASSERT_TRUE(r.started) << r.output;
  EXPECT_TRUE(r.Contains("Could not locate initialization function no_such_init")) << r.output;
  EXPECT_FALSE(r.Contains("entered the room")) << r.output;
}

}  // namespace
