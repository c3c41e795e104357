// Shared set-up of the script-object tests: a fresh variable-name registry, the runtime's
// entries in the core's contracts, and the collector switched on without a game data file.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "core/rvalue.h"
#include "core/variables.h"
#include "scriptobj/gc.h"
#include "scriptobj/js_object.h"
#include "support/core_contracts.h"

class ScriptObjTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = CoreContracts::Live();
    Code_Variable_Free();
    Code_Variable_Init(0, 4);
    ScriptObjects_Install();
    GC_SetForcedOn(true);
    GC_SetMultithreaded(false);
  }

  void TearDown() override {
    GC_FreeAll();
    GC_Shutdown();
    GC_SetForcedOn(false);
    GC_SetMultithreaded(true);
    saved_.Install();
    Code_Variable_Free();
  }

  // A plain object with number members name -> value, all attributes set.
  static VXObjectBase* Struct(std::initializer_list<std::pair<const char*, double>> members) {
    VXObjectBase* o = JS_NewPlainObject();
    for (const auto& m : members) o->AddMemberReal(m.first, m.second, PROP_ALL);
    return o;
  }

  static std::string Text(const RValue& v) {
    const char* t = RValue_GetCString(&v);
    return t ? t : "";
  }

  static double Number(VXObjectBase* o, const char* name) {
    RValue v;
    JS_Get(o, &v, name);
    const double d = v.Kind() == VALUE_NUMBER ? v.real : -12345.0;
    RValue_Free(&v);
    return d;
  }

  CoreContracts saved_;
};
