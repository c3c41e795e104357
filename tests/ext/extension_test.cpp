// Extension packages read from the EXTN chunk: what the reader keeps, how functions are
// found and called by id, which packages and files are left out, and the initialisation
// and finalisation runs with their failures.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/error.h"
#include "core/rvalue.h"
#include "core/shell_hooks.h"
#include "datafile/chunk_extn.h"
#include "ext/dll.h"
#include "ext/extension.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "support/chunk_image.h"
#include "support/test_support.h"

namespace {

using datafile::ExtensionFileRecord;
using datafile::ExtensionFunctionRecord;
using datafile::ExtensionPackageRecord;

constexpr const char* kLibrary = "external_sample.so";
// Kind codes of extension records. They are not the type codes of external_define, where a real is
// 0.
constexpr int kReal = 2;
constexpr int kText = 1;

ExtensionFunctionRecord Fn(const std::string& name, int id, const std::string& external, std::vector<int32_t> kinds,
                           int returnKind = kReal) {
  ExtensionFunctionRecord f;
  f.name = name;
  f.id = id;
  f.externalName = external;
  f.argumentKinds = std::move(kinds);
  f.returnKind = returnKind;
  return f;
}

ExtensionPackageRecord Package(const std::string& name, const std::string& file,
                               std::vector<ExtensionFunctionRecord> functions, const std::string& init = "",
                               const std::string& final = "") {
  ExtensionPackageRecord p;
  p.name = name;
  ExtensionFileRecord f;
  f.name = file;
  f.initFunction = init;
  f.finalFunction = final;
  f.functions = std::move(functions);
  p.files.push_back(f);
  return p;
}

class Extensions : public ::testing::Test {
protected:
  // Both ways out of the process become empty functions, so a failing initialisation comes back as
  // a return value the tests can check.
  static void SetUpTestSuite() {
    g_Error.headless = true;
    ShellHooks services = g_ShellHooks;
    services.exitProcess = [](int) {};
    services.requestAbort = [] {};
    ShellHooks_Set(services);
  }
  void SetUp() override {
    game = dir.file("game");
    os::MakeDirs(game);
    testsupport::WriteFile(game + "/" + kLibrary, testsupport::ReadFile(EXTERNAL_SAMPLE_LIBRARY));
    LoadSave_Reset();
    LoadSave_SetGameDataPath(game + "/data.win");
    Error_ResetState();
    Extension_Free();
  }
  // Packages go before the libraries that their functions were defined in, and both go before the
  // temporary folder does.
  void TearDown() override {
    Extension_Free();
    DLL_FreeAll();
    LoadSave_Reset();
    Error_ResetState();
  }
  // Reads the packages through the chunk reader; false when it refused the chunk.
  bool Load(const std::vector<ExtensionPackageRecord>& packages) {
    datafile::DataFileWriter w;
    for (const ExtensionPackageRecord& p : packages) datafile::AddExtensionPackage(w, p);
    // The chunk is kept in the fixture and not in a local, because a test may change its bytes and
    // have the same chunk read again.
    if (!testsupport::FindChunk(w.build(), "EXTN", &loaded)) return false;
    return Extension_Load(loaded.image, loaded.chunk);
  }
  static double Call(int32_t id, std::vector<double> numbers, bool* called = nullptr) {
    std::vector<RValue> args(numbers.size());
    for (size_t i = 0; i < numbers.size(); ++i) RValue_MakeReal(&args[i], numbers[i]);
    RValue result;
    // Presets -1 so that a call that never happened can be told from one that was taken but could
    // not be served: the first leaves -1 and reports false, the second writes 0 and reports true.
    RValue_MakeReal(&result, -1);
    const bool ok = Extension_Call(id, int(args.size()), args.data(), &result);
    if (called) *called = ok;
    return result.real;
  }
  static std::string LastError() { return Error_LastText() ? Error_LastText() : ""; }

  testsupport::TempDir dir;
  std::string game;
  testsupport::LoadedChunk loaded;
};

TEST_F(Extensions, TheReaderKeepsSlotsFilesFunctionsAndAtMostSixteenKinds) {
  ExtensionPackageRecord empty;
  // An absent package still takes up its slot and reads back as a null pointer, so anyone walking
  // the packages has to check for null.
  empty.present = false;
  std::vector<int32_t> twenty(20, kReal);
  twenty[0] = kText;
  ExtensionPackageRecord p = Package("tools", kLibrary, {Fn("ext_many", 3, "sample_many", twenty, kText)}, "on_start",
                                     "on_end");
  p.secondText = "second";
  ASSERT_TRUE(Load({empty, p}));

  const auto& packages = Extension_Packages();
  ASSERT_EQ(packages.size(), 2u);
  EXPECT_EQ(packages[0], nullptr);
  ASSERT_NE(packages[1], nullptr);
  EXPECT_EQ(packages[1]->name, "tools");
  EXPECT_EQ(packages[1]->secondText, "second");
  ASSERT_EQ(packages[1]->files.size(), 1u);
  const CExtensionFile& file = *packages[1]->files[0];
  EXPECT_EQ(file.name, kLibrary);
  EXPECT_EQ(file.initFunction, "on_start");
  EXPECT_EQ(file.finalFunction, "on_end");
  ASSERT_EQ(file.functions.size(), 1u);
  const CExtensionFunction& f = *file.functions[0];
  EXPECT_EQ(f.name, "ext_many");
  EXPECT_EQ(f.externalName, "sample_many");
  EXPECT_EQ(f.id, 3);
  // The count stays at the declared 20 although no more than sixteen kinds are kept. Code that
  // loops over the kinds must therefore stop at 16 and not at argumentCount; index 15 is the last
  // one to read.
  EXPECT_EQ(f.argumentCount, 20);
  EXPECT_EQ(f.argumentKinds[0], kText);
  EXPECT_EQ(f.argumentKinds[15], kReal);
  EXPECT_EQ(f.returnKind, kText);
}

TEST_F(Extensions, AChunkWhoseRecordsLeaveTheFileIsRefused) {
  ASSERT_TRUE(Load({Package("tools", kLibrary, {Fn("ext_add3", 0, "sample_add3", {kReal, kReal, kReal})})}));
  // The package count claims more slots than the chunk holds; then a slot points past the file.
  std::vector<uint8_t>& bytes = loaded.bytes;
  // The chunk body starts with a four-byte package count, followed by one four-byte file offset
  // per slot. A count of 1000000 would need about 4 MB of offsets, far more than this chunk has.
  // The second change makes the count fit again but sends the single slot 16 bytes past the end of
  // the file.
  const uint32_t body = loaded.chunk.offset;
  const uint32_t count = 1000000;
  std::memcpy(&bytes[body], &count, 4);
  EXPECT_FALSE(Extension_Load(loaded.image, loaded.chunk));
  const uint32_t one = 1, outside = uint32_t(bytes.size()) + 16;
  std::memcpy(&bytes[body], &one, 4);
  std::memcpy(&bytes[body + 4], &outside, 4);
  EXPECT_FALSE(Extension_Load(loaded.image, loaded.chunk));
  // The packages of the successful load at the start are gone too: a refused chunk leaves an empty
  // list, not the earlier one.
  EXPECT_TRUE(Extension_Packages().empty());
}

TEST_F(Extensions, FunctionsAreFoundInSlotOrderAndTheRunnersOwnPackageIsDropped) {
  ASSERT_TRUE(Load({Package("VexaGames", kLibrary, {Fn("ext_add3", 9, "sample_add3", {kReal, kReal, kReal})}),
                    Package("first", kLibrary, {Fn("ext_add3", 4, "sample_add3", {kReal, kReal, kReal}),
                                                Fn("ext_unnumbered", -1, "sample_add3", {kReal})}),
                    Package("second", kLibrary, {Fn("ext_add3", 5, "sample_add3", {kReal, kReal, kReal})})}));
  EXPECT_EQ(Extension_Find("ext_add3"), 9);  // before preparation the first slot still counts
  ASSERT_TRUE(Extension_Prepare());
  // With the first package dropped, the name now leads to id 4, the earlier of the two that
  // remain. Names are matched with their case, so EXT_ADD3 is not found. A function with id -1
  // gives the same answer as an unknown name.
  struct Case {
    const char* name;
    int32_t id;
  } cases[] = {{"ext_add3", 4}, {"ext_unnumbered", -1}, {"EXT_ADD3", -1}, {"", -1}};
  for (const Case& c : cases) EXPECT_EQ(Extension_Find(c.name), c.id) << c.name;
  EXPECT_EQ(Call(4, {1, 2, 4}), 7);
  // The name leads only to id 4, yet the second package's function of the same name can still be
  // called by its own id.
  EXPECT_EQ(Call(5, {1, 2, 4}), 7);
  // Ids of the dropped package, ids without a function and ids past the highest are not called.
  for (int32_t id : {9, 3, -1, 10}) {
    bool called = true;
    EXPECT_EQ(Call(id, {1, 2, 4}, &called), -1) << id;
    EXPECT_FALSE(called) << id;
  }
}

TEST_F(Extensions, FunctionsTheLibraryCannotServeAnswerZero) {
  const std::vector<int32_t> twenty(20, kReal);
  // Three ways to fail: id 0 declares 20 arguments, more than a library call can take; id 1 names
  // a symbol the library does not export; id 3 belongs to a library file that does not exist.
  // Preparation succeeds all the same.
  ASSERT_TRUE(Load({Package("tools", kLibrary,
                            {Fn("ext_many", 0, "sample_count16", twenty), Fn("ext_absent", 1, "sample_absent", {}),
                             Fn("ext_join", 2, "sample_join", {kText, kReal, kText}, kText)}),
                    Package("elsewhere", "absent.so", {Fn("ext_gone", 3, "sample_add3", {kReal, kReal, kReal})})}));
  ASSERT_TRUE(Extension_Prepare());
  for (int32_t id : {0, 1, 3}) {
    bool called = false;
    // Passes as many arguments as the function declares (20, none or 3), so the zero does not come
    // from a wrong count.
    EXPECT_EQ(Call(id, std::vector<double>(id == 0 ? 20 : id == 1 ? 0 : 3, 1.0), &called), 0) << id;
    EXPECT_TRUE(called) << id;
  }
  // Id 2 shares its file with the two failing functions and still works, so one bad entry does not
  // disable its neighbours.
  std::vector<RValue> args(3);
  RValue_MakeString(&args[0], "a");
  RValue_MakeReal(&args[1], 2);
  RValue_MakeString(&args[2], "b");
  RValue result;
  ASSERT_TRUE(Extension_Call(2, 3, args.data(), &result));
  EXPECT_STREQ(RValue_GetCString(&result), "a#2#b");
  RValue_Free(&result);
  for (RValue& a : args) RValue_Free(&a);
}

TEST_F(Extensions, AFileNamedByAPathIsRefusedAndNothingOfItRuns) {
  for (const char* name : {"../external_sample.so", "sub/external_sample.so", "/tmp/external_sample.so", ".."}) {
    Extension_Free();
    // The refusal is printed while the chunk is being read, so the capture has to surround the
    // load.
    testing::internal::CaptureStdout();
    ASSERT_TRUE(Load({Package("tools", name, {Fn("ext_add3", 0, "sample_add3", {kReal, kReal, kReal})},
                              "no_such_init")}));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find(std::string("Extension file \"") + name + "\" refused"), std::string::npos) << console;
    ASSERT_TRUE(Extension_Prepare());
    // The function stays known under its id and answers 0; an unknown id would have left -1.
    EXPECT_EQ(Call(0, {1, 2, 4}), 0) << name;
    // Its initialisation is not looked for, so its absence stops nothing.
    EXPECT_TRUE(Extension_Initialize()) << name;
  }
}

TEST_F(Extensions, InitialisationAndFinalisationRunOrStopWithTheirMessage) {
  const std::string log = dir.file("sample_log.txt");
  struct Case {
    const char* init;
    const char* final;
    bool ok;
    const char* message;
  } cases[] = {
      {"ext_init", "ext_final", true, ""},
      {"", "", true, ""},
      {"no_such_init", "ext_final", false, "Could not locate initialization function no_such_init"},
      {"ext_init", "no_such_final", false, "Could not locate finalization function no_such_final"},
      // The lookup stays inside the file's own package.
      {"other_init", "ext_final", false, "Could not locate initialization function other_init"},
  };
  // The library logs into the current folder.
  char cwd[PATH_MAX];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // sample_init and sample_final open the log by a relative name, so the current folder decides
  // where it lands.
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  for (const Case& c : cases) {
    Extension_Free();
    Error_ResetState();
    // The library appends to its log, so lines of the previous row would otherwise add to this
    // one.
    std::remove(log.c_str());
    ASSERT_TRUE(Load({Package("tools", kLibrary,
                              {Fn("ext_init", 0, "sample_init", {}), Fn("ext_final", 1, "sample_final", {})}, c.init,
                              c.final),
                      Package("other", kLibrary, {Fn("other_init", 2, "sample_init", {})})}));
    ASSERT_TRUE(Extension_Prepare());
    const bool started = Extension_Initialize();
    // Finalisation is tried only after a successful start. In the row with no_such_final the start
    // succeeds and the end fails, so ok is false although "init" was logged.
    const bool ended = started && Extension_Finalize();
    EXPECT_EQ(started && ended, c.ok) << c.init << " " << c.final;
    // Rows that succeed have an empty message, which find locates in any text at position 0.
    EXPECT_NE(LastError().find(c.message), std::string::npos) << LastError();
    // Builds the log from what should have run: "init" needs a start that succeeded and a function
    // named for it, "final" the same for the end. The row without names expects an empty log.
    std::string expected = started && *c.init ? "init\n" : "";
    if (ended && *c.final) expected += "final\n";
    EXPECT_EQ(testsupport::ReadFile(log), expected) << c.init << " " << c.final;
  }
  // Leaves the temporary folder before the fixture goes away.
  ASSERT_EQ(chdir(cwd), 0);
}

TEST_F(Extensions, WithoutAChunkNothingIsCalledAndStartAndEndSucceed) {
  // No test data is loaded here; the state is what Extension_Free left in SetUp.
  ASSERT_TRUE(Extension_Prepare());
  bool called = true;
  EXPECT_EQ(Call(0, {}, &called), -1);
  EXPECT_FALSE(called);
  EXPECT_TRUE(Extension_Initialize());
  EXPECT_TRUE(Extension_Finalize());
}

}  // namespace
