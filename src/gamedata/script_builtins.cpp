// The script rows of the resource family: querying scripts and calling one by its index
// with arguments (script_execute).
#include "gamedata/resource_builtins.h"

#include <algorithm>

#include "core/builtins.h"
#include "core/collector.h"
#include "core/error.h"
#include "core/instance.h"
#include "core/resource_builtins.h"
#include "core/script_objects.h"
#include "gamedata/code.h"
#include "gamedata/script.h"

namespace {

int32_t I(RValue* arg, int i) { return VXGI32(arg, i); }

// ---- scripts -------------------------------------------------------------------------------------------
BUILTIN(F_ScriptExists) { resource::Yes(result, Script_Exists(I(arg, 0))); }
BUILTIN(F_ScriptGetName) { resource::Text(result, Script_GetName(I(arg, 0))); }

BUILTIN(F_ScriptGetText) {
  const CScript* s = Script_Data(I(arg, 0));
  resource::Text(result, s ? s->GetText().c_str() : "");
}

// The most arguments a script called by index receives.
constexpr int kMaxScriptArguments = 15;

BUILTIN(F_ScriptExecute) {
  // In a game with script objects a method value is called with the current self.
  if (argc >= 1 && arg[0].Kind() == VALUE_OBJECT && arg[0].obj && g_Collector.enabled() &&
      g_ScriptObjects.isFunction(arg[0].obj)) {
    g_ScriptObjects.call(self, &result, &arg[0], argc - 1, arg + 1);
    return;
  }
  const int32_t index = argc >= 1 ? I(arg, 0) : -1;
  if (!Script_Exists(index)) {
    Error_Report("Trying to execute non-existing script.", false);
    return;
  }
  // Copies of the arguments after the index: the call releases them.
  const int n = std::clamp(argc - 1, 0, kMaxScriptArguments);
  RValue copies[kMaxScriptArguments + 1];
  for (int i = 0; i < n; ++i) RValue_Copy(&copies[i], &arg[i + 1]);
  ScriptArguments args{n, copies};
  RValue value;
  RValue_MakeReal(&value, 0.0);
  // Script_Perform sets argument_count for the call and puts the caller's back.
  const bool ok = Script_Perform(index, self, other, n, &value, &args);
  for (int i = 0; i < n; ++i) RValue_Free(&copies[i]);
  if (!ok) Error_Report(Code_PendingError(), false);
  RValue_Free(&result);
  result = value;
}

}  // namespace

void Script_RegisterBuiltins() {
  Function_Add("script_exists", F_ScriptExists, 1);
  Function_Add("script_get_name", F_ScriptGetName, 1);
  Function_Add("script_get_text", F_ScriptGetText, 1);
  Function_Add("script_execute", F_ScriptExecute, FUNCTION_ARGS_ANY);
}
