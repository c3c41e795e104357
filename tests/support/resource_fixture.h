// Resource builtin tests: a game data file from the writer (sprites on texture pages,
// objects, rooms, paths, timelines, scripts bound to native test functions) read by both
// chunk passes on the headless device, the resource families bound as start-up binds them,
// and their rows called by name as game code calls them. Runtime errors are recorded and
// debug console lines captured.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/resource_builtins.h"
#include "core/builtins.h"
#include "core/constant.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/rvalue.h"
#include "core/shell_hooks.h"
#include "datafile/chunk_objt.h"
#include "datafile/chunk_room.h"
#include "draw/resource_builtins.h"
#include "files/loadsave.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "gamedata/resource_builtins.h"
#include "gamedata/script.h"
#include "scene/event.h"
#include "scene/object.h"
#include "scene/pending.h"
#include "scene/resource_builtins.h"
#include "scene/room.h"
#include "shell/chunk_loaders.h"
#include "support/test_support.h"
#include "visual/resource_builtins.h"
#include "visual/sprite_fixture.h"

namespace restest {

// Binds every resource family as start-up does (each from its own folder).
inline void BindResourceFamilies() {
  Sprite_RegisterBuiltins();
  Background_RegisterBuiltins();
  TextureResidency_RegisterBuiltins();
  Sound_RegisterBuiltins();
  Font_RegisterBuiltins();
  Script_RegisterBuiltins();
  Path_RegisterBuiltins();
  Timeline_RegisterBuiltins();
  Object_RegisterBuiltins();
  Room_RegisterBuiltins();
  Asset_RegisterBuiltins();
}

inline RValue Num(double d) {
  RValue v;
  RValue_MakeReal(&v, d);
  return v;
}

inline RValue Str(const char* text) {
  RValue v;
  RValue_MakeString(&v, text);
  return v;
}

// Runtime errors recorded instead of shown; none of them ends the process.
struct ErrorLog {
  static inline int aborts = 0;
  static void OnExit(int) { ++aborts; }
  static void OnAbort() { ++aborts; }
  ErrorLog() {
    Error_ResetState();
    g_Error.headless = true;
    ShellHooks s = g_ShellHooks;
    s.exitProcess = OnExit;
    s.requestAbort = OnAbort;
    ShellHooks_Set(s);
  }
  ~ErrorLog() {
    ShellHooks s = g_ShellHooks;
    s.exitProcess = ShellHooks_Default().exitProcess;
    s.requestAbort = ShellHooks_Default().requestAbort;
    ShellHooks_Set(s);
    Error_ResetState();
  }
  // The message of the last error, without the box the runtime error report puts round
  // it (the rule lines and the event and object it happened in).
  std::string Last() const {
    std::string text = Error_LastText() ? Error_LastText() : "";
    const size_t start = text.find("\n\n\n");
    if (start == std::string::npos) return text;
    const size_t end = text.find("\n#", start + 3);
    return text.substr(start + 3, end == std::string::npos ? std::string::npos : end - start - 3);
  }
  void Clear() const { Error_ResetState(); }
};

class ResourceTest : public SpriteTest {
protected:
  void SetUp() override {
    SpriteTest::SetUp();
    Runner_RegisterChunkLoaders();
    LoadSave_Reset();
    LoadSave_SetSaveDirectory(save.path() + "/");
  }

  void TearDown() override {
    Room_SetCurrent(nullptr, -1);
    Instances_FreeAll();
    Pending_Clear();
    Objects_Free();
    EventLists_Free();
    Rooms_Free();  // the rooms and the cameras their views made
    Script_Free();
    Code_TableFree();
    Function_Free();
    Code_Constant_Free();
    LoadSave_Reset();
    g_CodeRun.nativeCode = false;
    g_CodeRun.gameCodeTable = nullptr;
    SpriteTest::TearDown();
  }

  // A native script row; answers its script index. Add these before any other code.
  int Script(const std::string& name, TNativeScript fn) {
    rows_.push_back(GameCodeRow(nullptr, fn));
    names_.push_back(name);
    return writer.addScript(name, static_cast<uint32_t>(writer.addCode("gml_Script_" + name)));
  }
  int Object(const std::string& name, int32_t parent = -1, std::vector<int32_t> events = {}, int32_t sprite = -1) {
    datafile::ObjectRecord r;
    r.name = name;
    r.parent = parent;
    r.spriteWord = static_cast<uint32_t>(sprite);
    for (int32_t type : events) {
      rows_.push_back(GameCodeRow(nullptr, static_cast<TNativeCode>([](CInstance*, CInstance*) {})));
      names_.push_back(name + "_" + std::to_string(type));
      r.events.push_back({type, 0, writer.addCode(names_.back())});
    }
    return datafile::AddObject(writer, r);
  }

  // Reads the file, prepares what start-up prepares, and binds the families.
  void LoadGame() {
    for (size_t i = 0; i < rows_.size(); ++i) rows_[i].name = names_[i].c_str();
    table_.functionCount = static_cast<int32_t>(rows_.size());
    table_.functions = rows_.data();
    table_.globalCount = table_.instanceCount = 1;
    table_.variables = kNoVariables;
    table_.stackTraceHead = &g_StackTraceHead;
    g_CodeRun.nativeCode = true;
    g_CodeRun.gameCodeTable = &table_;
    ASSERT_EQ("", LoadSprites());
    std::string error;
    ASSERT_TRUE(Script_Prepare(nullptr, &error)) << error;
    Object_Prepare();
    Function_Free();
    BindResourceFamilies();
  }

  // Calls row `name` of the family with copies of `args`; the caller releases the result.
  // Found by row, so "script_execute" is the family's own row whatever the game's code.
  static RValue Call(const char* name, std::vector<RValue> args = {}) {
    RValue result;
    RValue_MakeUndefined(&result);
    for (int32_t id = 0; id < Function_Count(); ++id) {
      const char* rowName = nullptr;
      BuiltinFunction fn = nullptr;
      int32_t count = 0;
      Function_GetRow(id, &rowName, &fn, &count);
      if (std::string(rowName) != name) continue;
      std::vector<RValue*> pointers;
      for (RValue& a : args) pointers.push_back(&a);
      Function_CallBuiltin(nullptr, nullptr, result, int(args.size()), id, pointers.data());
      for (RValue& a : args) RValue_Free(&a);
      return result;
    }
    ADD_FAILURE() << name << " is not registered";
    for (RValue& a : args) RValue_Free(&a);
    return result;
  }
  static double CallReal(const char* name, std::vector<RValue> args = {}) {
    RValue r = Call(name, std::move(args));
    EXPECT_EQ(r.Kind(), VALUE_NUMBER) << name;
    const double d = r.Kind() == VALUE_NUMBER ? r.real : -99999.0;
    RValue_Free(&r);
    return d;
  }
  static std::string CallText(const char* name, std::vector<RValue> args = {}) {
    RValue r = Call(name, std::move(args));
    const char* t = RValue_GetCString(&r);
    std::string s = t ? t : "<not a string>";
    RValue_Free(&r);
    return s;
  }

  testsupport::TempDir save;
  ErrorLog errors;

private:
  static inline GameVarRef* const kNoVariables[] = {nullptr};
  std::vector<GameCodeRow> rows_;
  std::vector<std::string> names_;
  GameCodeTable table_;
};

// Everything the debug console writes while it lives.
class ConsoleCapture {
public:
  ConsoleCapture() { testing::internal::CaptureStdout(); }
  std::string Text() {
    if (!done_) text_ = testing::internal::GetCapturedStdout();
    done_ = true;
    return text_;
  }
  ~ConsoleCapture() { Text(); }

private:
  bool done_ = false;
  std::string text_;
};

}  // namespace restest
