// The miscellaneous family's process and clipboard rows: the process's priority and the
// clipboard's text, both answered by the platform layer directly.
#include "core/builtins.h"
#include "core/rvalue.h"
#include "data/misc_internal.h"
#include "platform/process.h"
#include "platform/window.h"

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

void Misc_AddProgramFunctions() { Function_Add("set_program_priority", F_SetProgramPriority, 1); }

void Misc_AddClipboardFunctions() {
  Function_Add("clipboard_has_text", F_ClipboardHasText, 0);
  Function_Add("clipboard_set_text", F_ClipboardSetText, 1);
  Function_Add("clipboard_get_text", F_ClipboardGetText, 0);
}
