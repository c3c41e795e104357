#include "core/dialog_hooks.h"

#include "core/console.h"
#include "platform/dialogs.h"

namespace {

constexpr DialogHooks kDefault = {
    // Without the dialogs (parts linked without them) the report, already on the
    // output console, is noted and the answer is Abort, so nothing ever blocks.
    .codeError =
        [](const char*, bool) {
          DebugConsole->Output("Code Error dialog: no dialog layer installed, answering Abort\n");
          return CodeError_Abort;
        },
    .message = [](const char* text) { Dialog_Message(text); },
};

}  // namespace

DialogHooks g_DialogHooks = kDefault;

const DialogHooks& DialogHooks_Default() { return kDefault; }
void DialogHooks_Set(const DialogHooks& hooks) { g_DialogHooks = hooks; }

CodeErrorAnswer Dialog_CodeError(const char* text, bool allowIgnore) {
  return g_DialogHooks.codeError(text ? text : "", allowIgnore);
}
