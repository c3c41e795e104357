// The whole builtin registration of a run: rows a lower family holds for a higher layer (the
// window and display rows of the graphic and platform families, the DLL, GIF, window and
// call-stack rows of the misc family, the secure-map rows of the data structures) all get
// their owner's function, so no row of a full runner answers "not supported yet".
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/builtins.h"
#include "data/ds.h"
#include "data/misc.h"
#include "scene/camera.h"
#include "shell/builtin_families.h"
#include "support/core_contracts.h"

namespace {

std::map<std::string, BuiltinFunction> Rows() {
  std::map<std::string, BuiltinFunction> rows;
  for (int32_t id = 0; id < Function_Count(); ++id) {
    const char* name = nullptr;
    BuiltinFunction fn = nullptr;
    int32_t count = 0;
    Function_GetRow(id, &name, &fn, &count);
    if (name) rows[name] = fn;
  }
  return rows;
}

TEST(BuiltinRegistration, AFullRegistrationLeavesNoRowToItsStandIn) {
  const CoreContracts core = CoreContracts::Live();
  // What the lower families register alone, before their owners take the rows over.
  Function_Free();
  InitMiscFunctions();
  InitDSFunctions();
  const std::map<std::string, BuiltinFunction> standIns = Rows();
  Function_Free();

  InitCameraFunctions();
  InitTWLFunctions();
  const std::map<std::string, BuiltinFunction> rows = Rows();
  EXPECT_GT(rows.size(), 2000u);
  for (const auto& [name, fn] : rows) EXPECT_NE(fn, F_Unsupported) << name;
  for (const char* taken : {"external_define", "external_call", "external_free", "external_define3", "window_handle",
                            "window_device", "set_application_title", "gif_open", "gif_add_surface", "gif_save",
                            "gif_save_buffer", "debug_get_callstack", "ds_map_secure_save", "ds_map_secure_load"}) {
    ASSERT_TRUE(standIns.count(taken)) << taken;
    ASSERT_TRUE(rows.count(taken)) << taken;
    EXPECT_NE(rows.at(taken), standIns.at(taken)) << taken;
  }
  Function_Free();
  core.Install();
}

}  // namespace
