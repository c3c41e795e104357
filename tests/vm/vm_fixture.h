// Shared set-up of the interpreter tests: code written in assembly goes into a real data
// file (the writer), the file is loaded as the runner loads it, and units run through the
// interpreter. Globals and one test instance live in the fixture behind the instance rows.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../core/error_capture.h"
#include "core/builtins.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/memory.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/variables.h"
#include "datafile/assembler.h"
#include "datafile/writer.h"
#include "gamedata/chunk_reader.h"
#include "gamedata/code.h"
#include "gamedata/code_table.h"
#include "shell/entry.h"
#include "gamedata/game_data.h"
#include "gamedata/script.h"
#include "support/core_contracts.h"
#include "vm/vm.h"
#include "vm/vm_internal.h"

// One code unit of a test file; a non-empty script name also makes it a script (scripts
// are numbered in the order given, so the first is function id 100000).
// The least stack room below a vm_room() call's arguments since the last take (bytes).
int64_t VMTest_TakeLeastRoom();

struct TestUnit {
  TestUnit(std::string n, std::string t, std::string s = "", uint16_t l = 4, uint16_t a = 0)
      : name(std::move(n)), text(std::move(t)), script(std::move(s)), locals(l), arguments(a) {}
  std::string name;
  std::string text;
  std::string script;
  uint16_t locals;
  uint16_t arguments;
};

// fib(argument 0) by recursive calls of itself, script id 100000.
extern const char* const kVMFibScript;

// A stand-in instance: a plain object with an 8-slot array, which the interpreter reads
// directly and the instance rows hand out.
struct FakeInstance : VXObjectBase {
  FakeInstance() : VXObjectBase(8, VALUE_UNSET) {
    slots = static_cast<RValue*>(VX_ALLOC(sizeof(RValue) * 8));
    for (int i = 0; i < 8; ++i) RValue_MakeUnset(&slots[i]);
  }
  CInstance* AsInstance() { return Instance_SelfOf(this); }
};

class VMTest : public ::testing::Test {
protected:
  static constexpr int kGlobals = 8;

  void SetUp() override {
    Reset();
    saved_ = CoreContracts::Live();
    current_ = this;
    for (RValue& g : globals_) RValue_MakeUnset(&g);
    CoreContracts h = saved_;
    h.instances.slotCount = [](CInstance* i) { return i ? 8 : 0; };
    h.instances.slotArray = [](CInstance* i) { return i ? reinterpret_cast<FakeInstance*>(i)->slots : nullptr; };
    h.instances.globalCount = [] { return kGlobals; };
    h.instances.globalSlot = [](int32_t slot) { return &current_->globals_[slot]; };
    h.Install();
    Variable_Global_Init();
    RegisterBuiltins();
  }

  void TearDown() override {
    // Code units do not free what the pre-decode built; the tests do.
    for (auto& u : units_) VM_ReleaseDecode(u->code);
    units_.clear();
    for (int i = 0; i < Script_Count(); ++i)
      if (CScript* s = Script_Data(i); s && s->code) VM_ReleaseDecode(s->code->code);
    saved_.Install();
    for (RValue& g : globals_) RValue_Free(&g);
    Reset();
    current_ = nullptr;
  }

  static void Reset() {
    Script_Free();
    GameData_Free();
    Code_TableFree();
    ChunkLoader_Clear();
    Function_Free();
    Variable_BuiltIn_Free();
    g_CodeRun.nativeCode = false;
    g_CodeRun.gameCodeTable = nullptr;
    g_CodeRun.execution = true;
  }

  // Test builtins, registered before any code is assembled so names resolve to ids.
  static void RegisterBuiltins();

  // Assembles and loads the units; false (with a test failure) when anything is refused.
  ::testing::AssertionResult Load(const std::vector<TestUnit>& units) {
    for (auto& u : units_) VM_ReleaseDecode(u->code);
    units_.clear();
    datafile::DataFileWriter w;
    datafile::Assembler a = datafile::AssemblerFor(w);
    a.functions = [](const std::string& name) {
      int32_t id = -1;
      return Function_Find(name.c_str(), &id) ? id : -1;
    };
    int scriptIndex = 0;
    std::vector<std::pair<std::string, int>> scripts;
    for (const TestUnit& u : units) {
      std::vector<uint8_t> code;
      std::string error;
      if (!a.Assemble(u.text, &code, &error)) return ::testing::AssertionFailure() << u.name << ": " << error;
      const int index = w.addCode(u.name, code, u.locals, u.arguments);
      if (!u.script.empty()) scripts.emplace_back(u.script, index);
      ++scriptIndex;
    }
    for (auto& s : scripts) w.addScript(s.first, static_cast<uint32_t>(s.second));
    std::string error;
    if (!GameData_LoadImage(w.build(), "", &error)) return ::testing::AssertionFailure() << "load: " << error;
    if (!GameData_SecondPass()) return ::testing::AssertionFailure() << "second pass: " << GameData_LastError();
    if (!Script_Prepare()) return ::testing::AssertionFailure() << "scripts refused";
    for (size_t i = 0; i < units.size(); ++i) units_.emplace_back(new CCode(static_cast<int32_t>(i), 0));
    return ::testing::AssertionSuccess();
  }

  // Loads one unit and runs it; the value it leaves.
  RValue RunText(const std::string& text, CInstance* self = nullptr) {
    RValue r;
    RValue_MakeUnset(&r);
    EXPECT_TRUE(Load({TestUnit("gml_Script_test", text)}));
    if (!units_.empty()) VM_ExecuteCode(units_[0].get(), self, self, &r);
    return r;
  }

  CCode* Unit(size_t i) { return units_[i].get(); }

  static double Real(const RValue& v) { return v.real; }
  static std::string Text(const RValue& v) {
    const char* t = RValue_GetCString(&v);
    return t ? t : "";
  }

  RValue globals_[kGlobals];
  std::vector<std::unique_ptr<CCode>> units_;
  static inline VMTest* current_ = nullptr;
  CoreContracts saved_;
};
