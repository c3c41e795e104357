// Rows of the miscellaneous family whose builtins belong to layers above this one: the
// DLL calls, the GIF recorder, the window's
// handle, device and title. Each reports itself once (Builtin_ReportUnsupported) and
// gives the least answer its callers cope with; the owner puts its own routine in the
// row with Function_Replace after registration, so the family's order and row numbers
// stay as they are. The call-stack row is the interpreter's (VM_RegisterBuiltins replaces
// it), the window rows the main window's (Window_RegisterBuiltins). The clipboard and the
// process priority are answered here.
#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/misc_internal.h"
#include "platform/process.h"
#include "platform/window.h"

// The DLL calls are the extension layer's (DLL_RegisterBuiltins replaces these rows); in
// parts linked without it no library is ever loaded, so every definition fails (-1) and
// every call answers 0, as a call of an unknown definition does.
static BUILTIN(F_ExternalDefine) {
  Builtin_ReportUnsupported();
  RValue_SetReal(&result, -1.0);
}
static BUILTIN(F_ExternalCall) {
  Builtin_ReportUnsupported();
  RValue_SetReal(&result, 0.0);
}
static BUILTIN(F_ExternalFree) { Builtin_ReportUnsupported(); }

// Without the main window (parts linked without the shell) there is no window or device
// handle to hand out and no title to set.
static BUILTIN(F_WindowHandle) {
  Builtin_ReportUnsupported();
  RValue_SetPtr(&result, nullptr);
}
static BUILTIN(F_WindowDevice) {
  Builtin_ReportUnsupported();
  RValue_SetPtr(&result, nullptr);
}
static BUILTIN(F_SetApplicationTitle) { Builtin_ReportUnsupported(); }

// 1 to 3 raise the process's priority, -1 to -3 lower it; anything else is normal.
static BUILTIN(F_SetProgramPriority) { os::SetProgramPriority(VXGI32(arg, 0)); }

// The clipboard's text, UTF-8 both ways.
static BUILTIN(F_ClipboardHasText) { RValue_SetReal(&result, win::ClipboardHasText() ? 1.0 : 0.0); }
static BUILTIN(F_ClipboardSetText) {
  if (argc < 1) {
    RValue_SetReal(&result, 0.0);
    return;
  }
  const char* text = VXGS(arg, 0);
  win::SetClipboardText(text ? text : "");
}
static BUILTIN(F_ClipboardGetText) { RValue_SetString(&result, win::GetClipboardText().c_str()); }

// Without the interpreter (parts linked without it) the call stack is empty.
static BUILTIN(F_DebugGetCallstack) {
  RValue_Free(&result);
  RValue_MakeArray(&result);
}

// The GIF recorder is the drawing layer's (Gif_RegisterBuiltins replaces these rows); in
// parts linked without it recordings cannot be opened, so every call fails.
static BUILTIN(F_GifFails) {
  Builtin_ReportUnsupported();
  RValue_SetReal(&result, -1.0);
}

void Misc_AddExternalFunctions() {
  Function_Add("external_define", F_ExternalDefine, FUNCTION_ARGS_ANY);
  Function_Add("external_call", F_ExternalCall, FUNCTION_ARGS_ANY);
  Function_Add("external_free", F_ExternalFree, 1);
  static const struct {
    const char* define;
    int32_t defineCount;
    const char* call;
    int32_t callCount;
  } kFixed[] = {
      {"external_define0", 3, "external_call0", 1}, {"external_define1", 4, "external_call1", 2},
      {"external_define2", 5, "external_call2", 3}, {"external_define3", 6, "external_call3", 4},
      {"external_define4", 7, "external_call4", 5}, {"external_define5", 3, "external_call5", 6},
      {"external_define6", 3, "external_call6", 7}, {"external_define7", 3, "external_call7", 8},
      {"external_define8", 3, "external_call8", 9},
  };
  for (const auto& row : kFixed) {
    Function_Add(row.define, F_ExternalDefine, row.defineCount);
    Function_Add(row.call, F_ExternalCall, row.callCount);
  }
}

void Misc_AddWindowFunctions() {
  Function_Add("window_handle", F_WindowHandle, 0);
  Function_Add("window_device", F_WindowDevice, 0);
}

void Misc_AddCallStackFunction() { Function_Add("debug_get_callstack", F_DebugGetCallstack, 0); }

void Misc_AddProgramFunctions() {
  Function_Add("set_program_priority", F_SetProgramPriority, 1);
  Function_Add("set_application_title", F_SetApplicationTitle, 1);
}

void Misc_AddGifFunctions() {
  Function_Add("gif_add_surface", F_GifFails, 3);
  Function_Add("gif_save", F_GifFails, 2);
  Function_Add("gif_save_buffer", F_GifFails, 1);
  Function_Add("gif_open", F_GifFails, FUNCTION_ARGS_ANY);
}

void Misc_AddClipboardFunctions() {
  Function_Add("clipboard_has_text", F_ClipboardHasText, 0);
  Function_Add("clipboard_set_text", F_ClipboardSetText, 1);
  Function_Add("clipboard_get_text", F_ClipboardGetText, 0);
}
