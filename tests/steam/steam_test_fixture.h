// Steam started against the fake client library in this process: a game folder and save
// area for the file rows, the fake's controls, the debug and output consoles read back,
// builtin calls by name, and the async events of a Steam stage as text maps.
#pragma once
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/console.h"
#include "core/rvalue.h"
#include "data/ds.h"
#include "data/ds_types.h"
#include "steam/fake/fake_steam.h"
#include "files/async_queue.h"
#include "files/loadsave.h"
#include "platform/os.h"
#include "platform/steam_api.h"
#include "steam/steam.h"
#include "support/builtin_call.h"
#include "support/test_support.h"

namespace steamtest {

// An argument of a builtin call: a number, a text or a 64-bit integer.
struct Arg {
  Arg(double v) { RValue_MakeReal(&value, v); }
  Arg(int v) { RValue_MakeReal(&value, v); }
  Arg(const char* text) { RValue_MakeString(&value, text); }
  static Arg Int64(int64_t v) {
    Arg a(0);
    RValue_MakeInt64(&a.value, v);
    return a;
  }
  RValue value;
};

using Event = std::map<std::string, std::string>;

class SteamTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    static bool registered = false;
    if (!registered) InitSteamFunctions();  // no game loaded: app id 0, Steam stays off
    registered = true;
  }

  void SetUp() override {
    os::SetClock(&clock_);
    root_ = os::RealPath(dir_.path());
    game = root_ + "/game";
    save = root_ + "/save";
    libraryFolder = root_ + "/exe";
    os::MakeDirs(game);
    os::MakeDirs(save);
    os::MakeDirs(libraryFolder);
    LoadSave_Reset();
    LoadSave_SetSaveDirectory(save);
    LoadSave_SetGameDataPath(game + "/data.win");
    oldCwd_ = os::CurrentDir();
    os::SetCurrentDir(game);
    Console_SetDebugOutputFile(root_ + "/debug.txt");
    Console_SetOutputFile(root_ + "/output.txt");
    fake_ = dlopen(FAKE_STEAM_LIBRARY, RTLD_NOW);
    ASSERT_NE(fake_, nullptr) << dlerror();
    Sym(&reset_, "FakeSteam_Reset");
    Sym(&set_, "FakeSteam_Set");
    Sym(&calls_, "FakeSteam_Calls");
    Sym(&post_, "FakeSteam_Post");
    Sym(&release_, "FakeSteam_ReleaseResults");
    Sym(&failNext_, "FakeSteam_FailNextResult");
    reset_();
    Steam_ResetForTests();
    Async_FreeAll();
  }

  void TearDown() override {
    Steam_ResetForTests();
    Async_FreeAll();
    if (fake_) dlclose(fake_);
    Console_SetDebugOutputFile("");
    Console_SetOutputFile("");
    os::SetCurrentDir(oldCwd_);
    LoadSave_Reset();
    os::SetClock(nullptr);
  }

  // Puts the fake beside "the executable" and starts Steam with that app id.
  void StartWith(uint32_t appId = 480) {
    ASSERT_EQ(symlink(FAKE_STEAM_LIBRARY, (libraryFolder + "/libsteam_api.so").c_str()), 0);
    Steam_Start(appId, libraryFolder);
  }
  void Started() {
    StartWith();
    ASSERT_TRUE(Steam_IsInitialised()) << DebugText();
  }
  // Started, with the stats received in a first Steam stage.
  void Ready() {
    Started();
    Steam_Process();
  }

  void Set(const char* key, const char* value) { set_(key, value); }
  std::string Calls() const { return calls_(); }
  size_t CountCalls(const std::string& line) const {
    const std::string all = "\n" + Calls();
    size_t n = 0;
    for (size_t at = all.find("\n" + line + "\n"); at != std::string::npos; at = all.find("\n" + line + "\n", at + 1)) ++n;
    return n;
  }
  template <typename T>
  void Post(int32_t id, const T& message) {
    post_(id, &message, int32_t(sizeof message));
  }
  void ReleaseResults() { release_(); }
  void FailNextResult() { failNext_(); }

  std::string DebugText() const { return testsupport::ReadFile(root_ + "/debug.txt"); }
  std::string OutputText() const { return testsupport::ReadFile(root_ + "/output.txt"); }
  bool Logged(const std::string& text) const { return DebugText().find(text) != std::string::npos; }

  // Calls a builtin; the result's text form ("" for undefined stays "undefined").
  RValue Call(const char* name, std::initializer_list<Arg> args = {}) {
    std::vector<RValue> values;
    for (const Arg& a : args) values.push_back(a.value);
    RValue r = testsupport::CallBuiltin(name, values);
    for (RValue& v : values) RValue_Free(&v);
    return r;
  }
  double Real(const char* name, std::initializer_list<Arg> args = {}) {
    RValue r = Call(name, args);
    const double d = RValue_ToReal(&r);
    RValue_Free(&r);
    return d;
  }
  std::string Text(const char* name, std::initializer_list<Arg> args = {}) {
    RValue r = Call(name, args);
    const char* t = RValue_GetCString(&r);
    std::string s = t ? t : "<not text>";
    RValue_Free(&r);
    return s;
  }

  // Runs the async stage: every Steam event (69) as a text map.
  std::vector<Event> AsyncEvents() {
    events_.clear();
    Async_ProcessRecords(Keep);
    return events_;
  }
  // A frame's Steam stage, then its async stage.
  std::vector<Event> Frame() {
    Steam_Process();
    return AsyncEvents();
  }

  std::string game, save, libraryFolder;

private:
  template <typename Fn>
  void Sym(Fn* slot, const char* name) {
    *slot = reinterpret_cast<Fn>(dlsym(fake_, name));
    ASSERT_NE(*slot, nullptr) << name;
  }
  static void Keep(int32_t number) {
    if (number != 69) return;
    Event e;
    DsMutexLock ds;
    if (CDS_Map* m = DsMap_Get(AsyncEvent_CurrentMap))
      for (CDS_MapEntry* x = m->First(); x; x = m->Next(x))
        e[RValue_ToTempString(&x->key)] = RValue_ToTempString(&x->value);
    events_.push_back(e);
  }

  static inline std::vector<Event> events_;
  testsupport::TempDir dir_;
  os::VirtualClock clock_;
  std::string root_, oldCwd_;
  void* fake_ = nullptr;
  FakeSteam_ResetFn reset_ = nullptr;
  FakeSteam_SetFn set_ = nullptr;
  FakeSteam_CallsFn calls_ = nullptr;
  FakeSteam_PostFn post_ = nullptr;
  FakeSteam_ReleaseResultsFn release_ = nullptr;
  FakeSteam_FailNextResultFn failNext_ = nullptr;
};

}  // namespace steamtest
