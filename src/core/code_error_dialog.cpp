#include "core/code_error_dialog.h"

#include "core/console.h"

namespace {

// Waiting for dialogs: without a window to show it in, the report (already on
// the output console) is noted and the answer is Abort, so nothing ever blocks.
CodeErrorAnswer PrintingStandIn(const char* text, bool allowIgnore) {
  DebugConsole->Output("Code Error dialog: no dialog layer installed, answering Abort\n");
  return CodeError_Abort;
}

CodeErrorDialogFn g_handler = nullptr;

}  // namespace

CodeErrorAnswer Dialog_CodeError(const char* text, bool allowIgnore) {
  return (g_handler ? g_handler : PrintingStandIn)(text ? text : "", allowIgnore);
}

void Dialog_SetCodeErrorHandler(CodeErrorDialogFn handler) { g_handler = handler; }
